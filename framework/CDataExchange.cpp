/*
 * Carries one dialog transfer, in which each DDX_Text call finds its control and copies text in
 * the direction fixed at construction, and one missing control marks the whole exchange failed.
 */
#include "framework/CDataExchange.h"

#include "framework/CWnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_bFailed(FALSE) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (hWndCtrl == NULL) {
        Fail();
    }
    return hWndCtrl;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    // PrepareCtrl has already recorded the failure; value stays as it was.
    if (hWndCtrl == NULL) {
        return;
    }
    CWnd* pCtrl = CWnd::FromHandle(hWndCtrl);
    if (pDX->m_bSaveAndValidate) {
        pCtrl->GetWindowText(value);
    } else {
        pCtrl->SetWindowText(value);
    }
}
