/*
 * Runs modeless dialogs on top of CWnd's message map. Create hands the object's address to the
 * system, and DialogProc gets it back at WM_INITDIALOG, attaches the window and calls
 * OnInitDialog. Later messages find the object through its window handle and go to OnWndMsg.
 * Member data goes out to the controls in OnInitDialog and comes back in OnOK, both through
 * UpdateData and the virtual DoDataExchange.
 */
#include "framework/CDialog.h"

#include "framework/CWinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_nIDHelp(0), m_pParentWnd(NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    // By now the derived parts are gone, so messages sent during the destruction reach CDialog's
    // own virtual methods and not a derived class's overrides.
    if (m_hWnd != NULL) {
        DestroyWindow();
    }
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    HWND hWndParent = pParentWnd != NULL ? pParentWnd->m_hWnd : NULL;
    HWND hWnd =
        ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDTemplate), hWndParent,
                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (hWnd == NULL) {
        // A window that went during its creation has been detached already.
        m_hWnd = NULL;
        return FALSE;
    }
    // DialogProc set m_hWnd during the call above; the comparison makes sure that this object
    // still holds the new window.
    return m_hWnd == hWnd;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CDialog::OnInitDialog() {
    // This becomes the result of WM_INITDIALOG: TRUE lets the system give the focus to the first
    // control, FALSE leaves the focus alone.
    return UpdateData(FALSE) ? TRUE : FALSE;
}

void CDialog::OnOK() {
    // If a control is missing, the dialog stays open.
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Keyboard navigation among the controls.
    if (m_hWnd == NULL || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) {
        return FALSE;
    }
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::CenterOnScreen() {
    RECT rect;
    if (!::GetWindowRect(m_hWnd, &rect)) {
        return;
    }
    const int cx = rect.right - rect.left;
    const int cy = rect.bottom - rect.top;
    // For a screen 1024 wide and a dialog 300 wide this gives (1024 - 300) / 2 = 362. A dialog
    // larger than the screen gets a negative position.
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CDialog* pDlg = reinterpret_cast<CDialog*>(lParam);
        // Must come before OnInitDialog, whose data transfer looks up controls through m_hWnd.
        pDlg->AttachPermanent(hWnd);
        RECT rectBefore;
        const BOOL bHadRect = ::GetWindowRect(hWnd, &rectBefore);
        const BOOL bResult = pDlg->OnInitDialog();
        // Centre a top-level dialog that OnInitDialog neither moved nor showed.
        RECT rectAfter;
        const LONG_PTR style = ::GetWindowLongPtrA(hWnd, GWL_STYLE);
        // OnInitDialog may have destroyed the window, so the handle is checked first. Only the top
        // left corner counts as a move; a dialog that was just resized is still centred, by its
        // new size.
        if (pDlg->m_hWnd == hWnd && pDlg->m_pParentWnd == NULL && bHadRect &&
            ::GetWindowRect(hWnd, &rectAfter) && rectAfter.left == rectBefore.left &&
            rectAfter.top == rectBefore.top && (style & (WS_VISIBLE | WS_CHILD)) == 0) {
            pDlg->CenterOnScreen();
        }
        return bResult;
    }

    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    CDialog* pDlg = static_cast<CDialog*>(pWnd);
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, arrive with no object attached and
    // are left to the system.
    if (pDlg == NULL) {
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        pDlg->OnNcDestroy();  // the object may be gone afterwards
        return FALSE;
    }
    LRESULT lResult = 0;
    if (!pDlg->OnWndMsg(message, wParam, lParam, &lResult)) {
        return FALSE;
    }
    // These messages answer through the procedure's result; the rest through DWLP_MSGRESULT.
    switch (message) {
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return static_cast<INT_PTR>(lResult);
        // TRUE tells the dialog manager that the message was handled, so it skips its default
        // action and returns the stored result to the sender.
        default:
            ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
            return TRUE;
    }
}
