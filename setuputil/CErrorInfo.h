// The error record that every setup utility object carries: the code of the last failure
// (0 = none, otherwise a message id of the string table), one argument text for the
// message's "%s", and the title of the class's error box.
#pragma once

#include "framework/afxwin.h"

class CErrorInfo {
public:
    CErrorInfo();

    // Overwrites code and argument; the title stays.
    void SetError(const int& nCode, const CString& strArg);
    // Hands out code and argument and clears them (code 0, empty argument).
    void TakeError(int& nCode, CString& strArg);
    // The box title becomes the string-table text with this id (empty when there is none).
    void LoadTitle(UINT nTitleId);
    // Shows the Retry/Cancel box for a code and its argument. TRUE: the user asks to try
    // again. FALSE: the user cancelled, or the box could not be shown at all; either way
    // code 124 is recorded with an empty argument.
    BOOL ShowErrorBox(const int& nCode, const CString& strArg);

    int m_nErrorCode;
    CString m_strErrorArg;
    CString m_strTitle;
};
