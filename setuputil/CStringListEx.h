// The list of texts that the library hands around (names found in a directory or under a
// registry key, names to leave alone, the lines of a text file), with one cursor: walk, step
// back, remove the element under the cursor, and search forward from the cursor for an
// element containing a text, stopping early at one containing a stop text.
#pragma once

#include "framework/afxwin.h"
#include "setuputil/CErrorInfo.h"

class CStringListEx : public CStringList {
public:
    CStringListEx();
    ~CStringListEx();

    // Removes every element; the cursor goes to the end.
    void Clear();
    // Also puts the cursor at the end, so that it never names a removed element.
    void RemoveAll();
    // Cursor to the first element (to the end for an empty list).
    void ResetCursor();
    // strOut receives the element under the cursor, and the cursor moves on. Only when
    // IsAtEnd() is FALSE.
    using CStringList::GetNext;
    void GetNext(CString& strOut);
    BOOL IsAtEnd() const;
    // At the end: to the last element; otherwise to the preceding one (the end before the
    // first).
    void StepBack();
    // Removes the element under the cursor; the cursor moves to the one that followed it.
    // Only when the cursor is on an element.
    void RemoveCurrent();
    // From the cursor on, the first element that contains strItem, comparing with a to z
    // folded; the cursor is left on it. An element containing a non-empty strStop first ends
    // the search with 106, the end of the list with 107 (cursor on the last element).
    BOOL Find(const CString& strItem, const CString& strStop);

    CErrorInfo m_errorInfo;

private:
    POSITION m_posCursor;
};
