// The string type of paths, directory names, registry key paths and program names: a CString
// that has no white space at either end once built or assigned from text, with the few path
// operations the uninstaller needs. The backslash is the only separator.
#pragma once

#include "framework/afxwin.h"

class CStringEx : public CString {
public:
    CStringEx();
    CStringEx(const char* psz);
    CStringEx(const CString& str);
    CStringEx(const CStringEx& str) = default;

    CStringEx& operator=(const char* psz);
    CStringEx& operator=(const CString& str);
    CStringEx& operator=(const CStringEx& str) = default;

    // This value and the name joined by exactly one backslash; this value stays as it is.
    CStringEx Join(const CString& strName) const;
    // The part after the last backslash, or the whole value when there is none.
    void GetFileName(CStringEx& strOut) const;
    // The part up to and including the last backslash, or empty when there is none.
    void GetDirectory(CStringEx& strOut) const;
    // Removes every backslash at the end of the value.
    void StripTrailingBackslashes();

private:
    void Trim();
    BOOL EndsWithBackslash() const;
};
