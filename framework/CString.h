// CString: a byte string in the system's code page with value semantics. Copies are
// independent; a null text pointer counts as the empty string; the text is always ended by a
// zero byte, so the string converts to a C string (LPCTSTR) at any time.
#pragma once

#include <cstdarg>
#include <vector>

#include "framework/AfxDefs.h"

class CString {
public:
    CString();
    CString(const CString& stringSrc);
    CString(LPCTSTR lpsz);               // NULL gives the empty string
    CString(LPCTSTR lpch, int nLength);  // the first nLength bytes (NULL or < 0: none)
    CString(TCHAR ch, int nRepeat = 1);  // nRepeat copies of ch (< 0: none)
    ~CString() = default;

    const CString& operator=(const CString& stringSrc);
    const CString& operator=(LPCTSTR lpsz);
    const CString& operator=(TCHAR ch);

    // Size and characters. Out-of-range positions read as '\0' and are not written.
    int GetLength() const { return m_nDataLength; }
    BOOL IsEmpty() const { return m_nDataLength == 0; }
    void Empty();
    TCHAR GetAt(int nIndex) const;
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, TCHAR ch);
    operator LPCTSTR() const { return m_buffer.data(); }

    // Comparison as C strings, byte by byte (unsigned); results are -1, 0 or 1.
    // CompareNoCase folds only A to Z onto a to z.
    int Compare(LPCTSTR lpsz) const;
    int CompareNoCase(LPCTSTR lpsz) const;

    // Pieces. Counts and positions are clamped to the string.
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;

    // Searches answer the zero-based position, or -1 when there is no match.
    int Find(TCHAR ch, int nStart = 0) const;
    int Find(LPCTSTR lpszSub, int nStart = 0) const;
    int ReverseFind(TCHAR ch) const;

    // White space is the "C" locale's: blank, \t, \n, \v, \f, \r.
    void TrimLeft();
    void TrimRight();
    // Only a to z (MakeUpper) or A to Z (MakeLower) change; other bytes stay.
    void MakeUpper();
    void MakeLower();

    // printf-style formatting into this string, of any length. Pass strings as LPCTSTR.
    void Format(LPCTSTR lpszFormat, ...);
    // The same with a format loaded from the string table.
    void Format(UINT nFormatID, ...);
    // Loads text nID of the program's string table, of any length; FALSE (and an empty
    // string) when there is no such text or it is empty.
    BOOL LoadString(UINT nID);

    // Direct access to the bytes. GetBuffer gives room for at least nMinBufLength bytes plus
    // the ending zero, holding the current text; ReleaseBuffer sets the new length (-1: up to
    // the first zero byte within the room). GetBufferSetLength sets the length at once.
    LPTSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);

    const CString& operator+=(const CString& string);
    const CString& operator+=(LPCTSTR lpsz);
    const CString& operator+=(TCHAR ch);

private:
    void AssignBytes(LPCTSTR lpch, int nLength);
    void AppendBytes(LPCTSTR lpch, int nLength);
    int Capacity() const { return static_cast<int>(m_buffer.size()) - 1; }
    void FormatArgs(LPCTSTR lpszFormat, va_list args);

    // m_buffer holds the text, its ending zero and any spare room a GetBuffer asked for.
    std::vector<TCHAR> m_buffer;
    int m_nDataLength;
};

CString operator+(const CString& string1, const CString& string2);
CString operator+(const CString& string, LPCTSTR lpsz);
CString operator+(LPCTSTR lpsz, const CString& string);
CString operator+(const CString& string, TCHAR ch);
CString operator+(TCHAR ch, const CString& string);

bool operator==(const CString& s1, const CString& s2);
bool operator==(const CString& s1, LPCTSTR s2);
bool operator==(LPCTSTR s1, const CString& s2);
bool operator!=(const CString& s1, const CString& s2);
bool operator!=(const CString& s1, LPCTSTR s2);
bool operator!=(LPCTSTR s1, const CString& s2);
bool operator<(const CString& s1, const CString& s2);
bool operator<(const CString& s1, LPCTSTR s2);
bool operator<(LPCTSTR s1, const CString& s2);
bool operator>(const CString& s1, const CString& s2);
bool operator>(const CString& s1, LPCTSTR s2);
bool operator>(LPCTSTR s1, const CString& s2);
bool operator<=(const CString& s1, const CString& s2);
bool operator<=(const CString& s1, LPCTSTR s2);
bool operator<=(LPCTSTR s1, const CString& s2);
bool operator>=(const CString& s1, const CString& s2);
bool operator>=(const CString& s1, LPCTSTR s2);
bool operator>=(LPCTSTR s1, const CString& s2);
