#include "uninstall/CUninstallDlg.h"

CUninstallDlg::CUninstallDlg(CWnd* pParent) : CDialog(CUninstallDlg::IDD, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CUninstallDlg::~CUninstallDlg() {}

void CUninstallDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

BEGIN_MESSAGE_MAP(CUninstallDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

BOOL CUninstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void CUninstallDlg::SetStatusText(UINT nTextId) {
    CString strText;
    strText.LoadString(nTextId);
    SetDlgItemText(IDC_STATUS_TEXT, strText);
    UpdateWindow();
    FlushDrawing();
    Sleep(1000);
}

void CUninstallDlg::FlushDrawing() {
    if (m_hWnd == NULL) {
        return;
    }
    // A paint still waiting for the dialog is done now; the look that then finds none waiting
    // is where Wine hands the window's drawing to the display. Other messages stay queued.
    MSG msg;
    while (::PeekMessageA(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        ::DispatchMessageA(&msg);
    }
    // Windows NT batches GDI calls per thread until they are flushed.
    ::GdiFlush();
}

void CUninstallDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Minimised: the client area shows the program's icon, centred.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect rect;
    GetClientRect(&rect);
    int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CUninstallDlg::OnQueryDragIcon() {
    return m_hIcon;
}
