// The progress window on the simulated machine: its repaints and pauses, and the icon it
// draws when minimised.
#include "uninstall_test_support.h"

#include <algorithm>

#include "uninstall/CUninstallDlg.h"

namespace {

using uninstall_test::count_lines;
using uninstall_test::transcript_text;

class ProgressDialogSimTest : public uninstall_test::UninstallTest {};

TEST_F(ProgressDialogSimTest, EachStatusTextIsRepaintedAtOnceAndStaysASecond) {
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    HWND window = dlg.GetSafeHwnd();
    EXPECT_TRUE(win32sim::is_topmost(window));

    for (UINT id : {IDS_STATUS_CLOSING_PROGRAMS, IDS_STATUS_REMOVING_REGISTRY}) {
        int paints = win32sim::paint_count(window);
        uint64_t start = win32sim::now_ms();
        dlg.SetStatusText(id);
        // Nothing dispatches messages meanwhile: the repaint is the window's own.
        EXPECT_GT(win32sim::paint_count(window), paints);
        EXPECT_EQ(win32sim::now_ms() - start, 1000u);
    }
    EXPECT_EQ(count_lines("Sleep 1000"), 2) << transcript_text();
}

TEST_F(ProgressDialogSimTest, WithoutAWindowTheStatusTextStillPauses) {
    CUninstallDlg dlg(NULL);  // never created
    dlg.SetStatusText(IDS_STATUS_REMOVING_FILES);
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

    RECT client;
    GetClientRect(window, &client);
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    const std::vector<std::string>& gdi = win32sim::gdi_log();
    EXPECT_NE(std::find(gdi.begin(), gdi.end(),
                        "DrawIcon " + std::to_string(x) + "," + std::to_string(y) + " icon=128"),
              gdi.end())
        << ::testing::PrintToString(gdi);

    win32sim::IconInfo info;
    ASSERT_TRUE(win32sim::icon_info(app().LoadIcon(IDR_MAINFRAME), &info));
    EXPECT_EQ(info.resource_id, IDR_MAINFRAME);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.colors, 16);
}

}  // namespace
