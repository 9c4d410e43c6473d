#include "TestDialog.h"

TestDialog::TestDialog(CWnd* pParent) : CDialog(IDD_FW_DIALOG, pParent) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_FW_ICON));
}

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

BOOL TestDialog::OnInitDialog() {
    ++m_nInitCalls;
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void TestDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FW_EDIT, m_strEdit);
}

void TestDialog::OnCancel() {
    ++m_nCancels;
    if (m_bDestroyOnCancel) {
        DestroyWindow();
    } else {
        CDialog::OnCancel();
    }
}

void TestDialog::OnPaint() {
    if (!IsIconic()) {
        ++m_nPaints;
        CDialog::OnPaint();
        return;
    }
    ++m_nIconicPaints;
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR TestDialog::OnQueryDragIcon() {
    return m_hIcon;
}
