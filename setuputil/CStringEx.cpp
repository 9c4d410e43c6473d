#include "setuputil/CStringEx.h"

CStringEx::CStringEx() {}

CStringEx::CStringEx(const char* psz) : CString(psz != NULL ? psz : "") {
    Trim();
}

CStringEx::CStringEx(const CString& str) : CString(str) {
    Trim();
}

CStringEx& CStringEx::operator=(const char* psz) {
    CString::operator=(psz != NULL ? psz : "");
    Trim();
    return *this;
}

CStringEx& CStringEx::operator=(const CString& str) {
    CString::operator=(str);
    Trim();
    return *this;
}

void CStringEx::Trim() {
    TrimLeft();
    TrimRight();
}

BOOL CStringEx::EndsWithBackslash() const {
    return !IsEmpty() && GetAt(GetLength() - 1) == '\\';
}

CStringEx CStringEx::Join(const CString& strName) const {
    // Each shortening step trims again, so white space just inside a removed backslash goes
    // with it.
    CStringEx strHead(*this);
    while (strHead.EndsWithBackslash()) {
        strHead = strHead.Left(strHead.GetLength() - 1);
    }
    CStringEx strTail(strName);
    while (!strTail.IsEmpty() && strTail.GetAt(0) == '\\') {
        strTail = strTail.Mid(1);
    }
    return CStringEx(strHead + "\\" + strTail);
}

void CStringEx::GetFileName(CStringEx& strOut) const {
    int nPos = ReverseFind('\\');
    if (nPos < 0) {
        strOut = *this;
        return;
    }
    strOut = Right(GetLength() - nPos - 1);
}

void CStringEx::GetDirectory(CStringEx& strOut) const {
    CStringEx strName;
    GetFileName(strName);
    strOut = Left(GetLength() - strName.GetLength());
}

void CStringEx::StripTrailingBackslashes() {
    while (EndsWithBackslash()) {
        *this = Left(GetLength() - 1);
    }
}
