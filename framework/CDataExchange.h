// CDataExchange: one transfer between a dialog's controls and its members (UpdateData).
// DDX_Text moves a CString member to or from a control's text.
#pragma once

#include "framework/CString.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    // The control nIDC of the dialog; NULL (and the exchange marked failed) when missing.
    HWND PrepareCtrl(int nIDC);
    // Marks the exchange failed; UpdateData then answers FALSE.
    void Fail() { m_bFailed = TRUE; }

    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    BOOL m_bFailed;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
