// The progress window on the simulated machine: its repaints and pauses, and the icon it
// draws when minimised.
#include "uninstall_test_support.h"

#include <algorithm>

#include "uninstall/CUninstallDlg.h"

namespace {

using uninstall_test::transcript_text;

class ProgressDialogSimTest : public uninstall_test::UninstallTest {};

TEST_F(ProgressDialogSimTest, CreationMakesItTopmostAndEachStatusTextIsRepaintedAtOnce) {
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    EXPECT_TRUE(win32sim::is_topmost(dlg.GetSafeHwnd()));
    EXPECT_EQ(win32sim::product_transcript(), (std::vector<std::string>{
                                                  "window \"  VELDOR Uninstall\" created",
                                                  "SetWindowPos \"  VELDOR Uninstall\" topmost",
                                              }));

    // Nothing dispatches messages meanwhile: each text reaches the screen through the window's
    // own repaint, before the pause.
    win32sim::clear_transcript();
    dlg.SetStatusText(IDS_STATUS_CLOSING_PROGRAMS);
    dlg.SetStatusText(IDS_STATUS_REMOVING_REGISTRY);
    EXPECT_EQ(win32sim::product_transcript(),
              (std::vector<std::string>{
                  "paint \"  VELDOR Uninstall\"",
                  "paint \"  VELDOR Uninstall\" 1001 \"Closing down the VELDOR programs . . . \"",
                  "Sleep 1000",
                  "paint \"  VELDOR Uninstall\" 1001 \"Removing registry items . . . \"",
                  "Sleep 1000",
              }))
        << transcript_text();
    EXPECT_EQ(win32sim::now_ms(), 2000u);
}

// After each repaint the drawing is handed to the screen: the status text is drawn, and the
// last GDI call of the change is the flush.
TEST_F(ProgressDialogSimTest, EachRepaintIsFlushedToTheScreen) {
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    const std::pair<UINT, const char*> statuses[] = {
        {IDS_STATUS_CLOSING_PROGRAMS, "Closing down the VELDOR programs . . . "},
        {IDS_STATUS_REMOVING_FILES, "Removing VELDOR files . . ."},
    };
    for (const auto& [id, text] : statuses) {
        SCOPED_TRACE(text);
        const size_t before = win32sim::gdi_log().size();
        dlg.SetStatusText(id);
        const std::vector<std::string>& gdi = win32sim::gdi_log();
        ASSERT_GT(gdi.size(), before + 1);
        EXPECT_EQ(gdi.back(), "GdiFlush");
        EXPECT_TRUE(std::any_of(
            gdi.begin() + static_cast<std::ptrdiff_t>(before), gdi.end() - 1,
            [&](const std::string& call) { return call.find(text) != std::string::npos; }))
            << "the status text was not drawn before the flush";
    }
}

// Only the dialog's paints are taken from the queue: every other message stays where it was.
TEST_F(ProgressDialogSimTest, TheFlushLeavesOtherMessagesQueued) {
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    ASSERT_TRUE(PostMessageA(dlg.GetSafeHwnd(), WM_USER + 7, 1, 2));
    dlg.SetStatusText(IDS_STATUS_REMOVING_REGISTRY);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, dlg.GetSafeHwnd(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
    EXPECT_EQ(msg.wParam, 1u);
}

TEST_F(ProgressDialogSimTest, WithoutAWindowTheStatusTextStillPauses) {
    CUninstallDlg dlg(NULL);  // never created
    dlg.SetStatusText(IDS_STATUS_REMOVING_FILES);
    EXPECT_EQ(win32sim::product_transcript(), std::vector<std::string>{"Sleep 1000"});
    EXPECT_EQ(win32sim::now_ms(), 1000u);
}

TEST_F(ProgressDialogSimTest, MinimisedWindowDrawsTheIconInTheMiddle) {
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    HWND window = dlg.GetSafeHwnd();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    InvalidateRect(window, NULL, TRUE);
    UpdateWindow(window);

    // Both divisions truncate toward zero, also for a client area smaller than the icon.
    RECT client;
    GetClientRect(window, &client);
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    const std::vector<std::string>& gdi = win32sim::gdi_log();
    auto draw = std::find(gdi.begin(), gdi.end(),
                          "DrawIcon \"  VELDOR Uninstall\" " + std::to_string(x) + "," +
                              std::to_string(y) + " icon=#128");
    ASSERT_NE(draw, gdi.end()) << ::testing::PrintToString(gdi);
    // The background is erased as an icon's before the icon is drawn.
    EXPECT_NE(std::find(gdi.begin(), draw, "erase icon background \"  VELDOR Uninstall\""), draw);

    win32sim::IconInfo info;
    ASSERT_TRUE(win32sim::icon_info(app().LoadIcon(IDR_MAINFRAME), &info));
    EXPECT_EQ(info.resource_id, IDR_MAINFRAME);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.colors, 16);
}

TEST_F(ProgressDialogSimTest, ANormalWindowIsPaintedAsADialog) {
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    InvalidateRect(dlg.GetSafeHwnd(), NULL, TRUE);
    UpdateWindow(dlg.GetSafeHwnd());
    for (const std::string& call : win32sim::gdi_log()) {
        EXPECT_EQ(call.find("DrawIcon"), std::string::npos) << call;
    }
}

}  // namespace
