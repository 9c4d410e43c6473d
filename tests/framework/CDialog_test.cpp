// CDialog on the tests' template: modeless creation, OnInitDialog and data exchange, the
// message map's WM_PAINT and WM_QUERYDRAGICON, the default processing of unmapped messages,
// centring, IDCANCEL, and the window's end with its object.
#include <gtest/gtest.h>

#include "TestDialog.h"

namespace {

// A map of its own for IDOK; everything else through TestDialog's and CDialog's maps.
class ChainedDialog : public TestDialog {
public:
    int m_nOkPresses = 0;

protected:
    // Does not call CDialog's OnOK, so a press is counted and the dialog stays visible.
    afx_msg void OnOkPressed() { ++m_nOkPresses; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChainedDialog, TestDialog)
ON_COMMAND(IDOK, OnOkPressed)
END_MESSAGE_MAP()

// Exchanges with a control the template does not have.
class MissingControlDialog : public CDialog {
public:
    MissingControlDialog() : CDialog(IDD_FW_DIALOG) {}
    // Starts at -1, which is neither TRUE nor FALSE, so finding FALSE later also proves that
    // OnInitDialog ran.
    BOOL m_bInitResult = -1;
    CString m_strValue;

protected:
    // The single = is an assignment: the base class's result is stored for the test and returned
    // unchanged.
    BOOL OnInitDialog() override { return m_bInitResult = CDialog::OnInitDialog(); }
    // No control of the template has the id 4711, so this exchange fails whichever way the data
    // goes.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 4711, m_strValue); }
};

std::string DlgItemText(HWND hDlg, int id) {
    // The buffer is zeroed, so a failed call yields an empty string. Text of more than 255
    // characters would be cut.
    char text[256] = {};
    GetDlgItemTextA(hDlg, id, text, sizeof(text));
    return text;
}

bool IsVisible(HWND hWnd) {
    // Reads the window's own style bit. IsWindowVisible would also take the parents' visibility
    // into account.
    return (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST(CDialogTest, CreateRunsOnInitDialogOnceAndFillsTheControls) {
    TestDialog dlg;
    // Has to be set before Create, because the exchange made during OnInitDialog copies it into
    // the edit control.
    dlg.m_strEdit = "from the member";
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    const HWND hDlg = dlg.GetSafeHwnd();
    ASSERT_NE(hDlg, nullptr);
    // Both lookups must give back this very object. A temporary CWnd wrapped around the same
    // handle would not have the derived class's members.
    EXPECT_EQ(CWnd::FromHandlePermanent(hDlg), &dlg);
    EXPECT_EQ(CWnd::FromHandle(hDlg), &dlg);
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_TRUE(IsVisible(hDlg));  // the template has WS_VISIBLE
    EXPECT_EQ(DlgItemText(hDlg, IDC_FW_STATUS), "Static");
    EXPECT_EQ(DlgItemText(hDlg, IDC_FW_EDIT), "from the member");
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Framework test");
}

TEST(CDialogTest, UpdateDataMovesTextBothWays) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    // Changes only the control; m_strEdit follows when UpdateData(TRUE) copies control to member.
    // UpdateData(FALSE) below copies the other way.
    dlg.SetDlgItemText(IDC_FW_EDIT, "typed by the user");
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_strEdit, "typed by the user");
    dlg.m_strEdit = "set by the program";
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    CString text;
    // The return value is the text's length: "set by the program" has 18 characters.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_FW_EDIT, text), 18);
    EXPECT_EQ(text, "set by the program");

    CWnd* pStatus = dlg.GetDlgItem(IDC_FW_STATUS);
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetSafeHwnd(), GetDlgItem(dlg.m_hWnd, IDC_FW_STATUS));
    pStatus->SetWindowText("status");
    EXPECT_EQ(DlgItemText(dlg.m_hWnd, IDC_FW_STATUS), "status");
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
}

TEST(CDialogTest, PaintReachesOnPaintAndTheIconicBranchDrawsTheIcon) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    // Flushes the paint still pending from creation. Without this step and the reset of the
    // counter, the count of 1 below could include that earlier paint.
    dlg.UpdateWindow();
    dlg.m_nPaints = 0;
    dlg.Invalidate();
    dlg.UpdateWindow();
    EXPECT_EQ(dlg.m_nPaints, 1);
    EXPECT_EQ(dlg.m_nIconicPaints, 0);
    // The default painting the handler asked for validated the window.
    MSG msg;
    // Windows reports WM_PAINT for as long as a window has an update region, so finding none shows
    // that the region was validated.
    EXPECT_FALSE(PeekMessageA(&msg, dlg.m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));

    dlg.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(dlg.IsIconic());
    // Sent directly, so the handler runs at once and does not depend on the minimised window
    // having something to repaint.
    dlg.SendMessage(WM_PAINT);
    EXPECT_EQ(dlg.m_nIconicPaints, 1);
}

TEST(CDialogTest, QueryDragIconAnswersTheHandlersIcon) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    ASSERT_NE(dlg.m_hIcon, nullptr);
    EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg.m_hIcon));
    // SetIcon in OnInitDialog made it the window's icon, large and small.
    EXPECT_EQ(dlg.SendMessage(WM_GETICON, ICON_BIG), reinterpret_cast<LRESULT>(dlg.m_hIcon));
    EXPECT_EQ(dlg.SendMessage(WM_GETICON, ICON_SMALL), reinterpret_cast<LRESULT>(dlg.m_hIcon));
}

TEST(CDialogTest, ADialogWithoutHandlersGetsTheDefaultProcessing) {
    CDialog dlg(IDD_FW_DIALOG);
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    // A null rectangle marks the whole client area. With no handler in a derived class, the
    // default processing must validate it, or the peek below would still find a WM_PAINT.
    InvalidateRect(dlg.m_hWnd, NULL, TRUE);
    dlg.UpdateWindow();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, dlg.m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_TRUE(dlg.OnInitDialog());
}

TEST(CDialogTest, ADialogWithoutParentIsCentredOnTheScreen) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    RECT rect;
    ASSERT_TRUE(GetWindowRect(dlg.m_hWnd, &rect));
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    // The tolerance of 1 absorbs integer division. On a screen 1024 wide, a dialog from 361 to 662
    // has its centre at 1023 / 2 = 511, against 1024 / 2 = 512.
    EXPECT_NEAR((rect.left + rect.right) / 2, cx / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, cy / 2, 1);
    // A window as wide as the screen or wider would also pass the centre checks, but its left edge
    // would not be above 0.
    EXPECT_GT(rect.left, 0);
}

TEST(CDialogTest, CancelHidesTheModelessDialogThroughTheBaseMap) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    // WM_COMMAND carries the control's id in the low word of wParam and the notification code in
    // the high word, so this stands for a click on Cancel.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(dlg.m_nCancels, 1);
    EXPECT_FALSE(IsVisible(dlg.m_hWnd));
    EXPECT_NE(dlg.m_hWnd, nullptr);  // hidden, not destroyed
}

TEST(CDialogTest, DestroyingTheWindowDetachesItAndTheObjectTakesItsWindowAlong) {
    // Declared before the dialogs, so it is destroyed after them and is still there while their
    // windows are torn down.
    CWinApp app;
    HWND hDlg = NULL;
    {
        TestDialog dlg;
        ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
        hDlg = dlg.m_hWnd;
        // Shows that the handle is live. The same call failing after the block then means that the
        // window is gone, not merely detached from its object.
        ASSERT_TRUE(SetWindowTextA(hDlg, "alive"));
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(hDlg), nullptr);
    EXPECT_FALSE(SetWindowTextA(hDlg, "gone"));

    TestDialog main;
    app.m_pMainWnd = &main;
    ASSERT_TRUE(main.Create(IDD_FW_DIALOG));
    // Kept aside because DestroyWindow clears m_hWnd, and the handle is needed afterwards to look
    // it up in the permanent map.
    hDlg = main.m_hWnd;
    EXPECT_TRUE(main.DestroyWindow());
    EXPECT_EQ(main.m_hWnd, nullptr);
    EXPECT_EQ(main.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hDlg), nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);  // the application forgot its main window
    // The object no longer has a window, so a second call reports FALSE.
    EXPECT_FALSE(main.DestroyWindow());
    // Outside a message loop nothing asks the thread to quit.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(CDialogTest, MessagesFallThroughToTheBaseClassesMaps) {
    ChainedDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(dlg.m_nOkPresses, 1);      // the derived map comes first
    EXPECT_TRUE(IsVisible(dlg.m_hWnd));  // so CDialog's OnOK did not run
    // ChainedDialog's map has no entry for this message, so the search goes on to the next map and
    // ends at the handler that answers m_hIcon.
    EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg.m_hIcon));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(dlg.m_nCancels, 1);
    // A notification other than a click is not the command.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 5), 0);
    // Still 1 from the click above: the code 5 in the high word kept ON_COMMAND from matching,
    // although the id was IDOK.
    EXPECT_EQ(dlg.m_nOkPresses, 1);
}

TEST(CDialogTest, AnExchangeWithAMissingControlFails) {
    MissingControlDialog dlg;
    // The window is created even though its initial exchange fails; the failure shows only in the
    // result of OnInitDialog.
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    EXPECT_EQ(dlg.m_bInitResult, FALSE);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_FALSE(dlg.UpdateData(FALSE));
}

TEST(CDialogTest, CreateFromAMissingTemplateFails) {
    CDialog dlg;
    EXPECT_FALSE(dlg.Create(4242));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(CDialogTest, SetWindowPosMakesTheDialogTopmost) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_DIALOG));
    // The two flags make Windows ignore the four zeros, so only the place in the window order
    // changes. Without them the dialog would move to the corner and shrink.
    EXPECT_TRUE(dlg.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_NE(GetWindowLongPtrA(dlg.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_TRUE(dlg.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindowLongPtrA(dlg.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

}  // namespace
