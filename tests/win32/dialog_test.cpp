// Modeless dialogs from the module's templates, as the progress window is made: creation,
// WM_INITDIALOG, items, icons, topmost, repaints and the dialog procedure's results. The same
// tests run against the simulated machine and real Win32.
#include <gtest/gtest.h>

#include <string>

#include "user_test_res.h"
#include "user_test_support.h"

namespace {

using user_test::count_of;
using user_test::first_of;
using user_test::received;

// What the dialog procedure of a test does besides logging.
struct Behaviour {
    HICON drag_icon = nullptr;
    LONG_PTR user_message_result = 0;
};
Behaviour& behaviour() {
    static Behaviour b;
    return b;
}

INT_PTR CALLBACK logging_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    received().push_back({dialog, message, wparam, lparam});
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lparam);
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(behaviour().drag_icon);
        case WM_USER + 1:
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, behaviour().user_message_result);
            return TRUE;
        default:
            return FALSE;
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        received().clear();
        behaviour() = Behaviour();
    }
    void TearDown() override {
        if (IsWindow(dialog_))
            DestroyWindow(dialog_);
    }
    HWND create(int id, LPARAM param = 0) {
        dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr,
                                     logging_dialog_proc, param);
        return dialog_;
    }
    static std::string text_of(HWND window) {
        char buffer[256];
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }
    static std::string class_of(HWND window) {
        char buffer[64];
        GetClassNameA(window, buffer, sizeof buffer);
        return buffer;
    }
    HWND dialog_ = nullptr;
};

TEST_F(DialogTest, IsBuiltFromTheExtendedTemplate) {
    HWND dialog = create(IDD_USER_TEST_EX, 0x5A5A);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(class_of(dialog), "#32770");
    EXPECT_EQ(text_of(dialog), "  Test Progress");
    const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
    const DWORD wanted =
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(FindWindowA("#32770", "  Test Progress"), dialog);

    HWND status = GetDlgItem(dialog, IDC_USER_TEST_STATUS);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(GetParent(status), dialog);
    EXPECT_EQ(GetDlgCtrlID(status), IDC_USER_TEST_STATUS);
    EXPECT_EQ(class_of(status), "Static");
    EXPECT_EQ(text_of(status), "Static");
    const DWORD item_style = static_cast<DWORD>(GetWindowLongA(status, GWL_STYLE));
    EXPECT_EQ(item_style & (WS_CHILD | WS_VISIBLE | WS_GROUP), WS_CHILD | WS_VISIBLE | WS_GROUP);
    EXPECT_EQ(item_style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
    EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
}

TEST_F(DialogTest, TheProcedureGetsTheFontThenOneInitDialogWithTheParameter) {
    HWND dialog = create(IDD_USER_TEST_EX, 0x5A5A);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(count_of(dialog, WM_INITDIALOG), 1);
    const int init = first_of(dialog, WM_INITDIALOG);
    EXPECT_EQ(received()[static_cast<size_t>(init)].lparam, 0x5A5A);
    ASSERT_GE(first_of(dialog, WM_SETFONT), 0);
    EXPECT_LT(first_of(dialog, WM_SETFONT), init);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 0x5A5A);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC),
              reinterpret_cast<LONG_PTR>(&logging_dialog_proc));
    EXPECT_NE(SendMessageA(dialog, WM_GETFONT, 0, 0), 0);
}

TEST_F(DialogTest, AMissingTemplateCreatesNothing) {
    EXPECT_EQ(create(903), nullptr);
    EXPECT_TRUE(received().empty());
}

TEST_F(DialogTest, ItemTextsAreSetAndRead) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_USER_TEST_STATUS, "Removing registry items . . . "));
    char buffer[64];
    EXPECT_EQ(GetDlgItemTextA(dialog, IDC_USER_TEST_STATUS, buffer, sizeof buffer), 30u);
    EXPECT_STREQ(buffer, "Removing registry items . . . ");
    EXPECT_EQ(GetDlgItemTextA(dialog, IDC_USER_TEST_STATUS, buffer, 9), 8u);
    EXPECT_STREQ(buffer, "Removing");
    EXPECT_FALSE(SetDlgItemTextA(dialog, 4711, "nowhere"));
    buffer[0] = '#';
    EXPECT_EQ(GetDlgItemTextA(dialog, 4711, buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(DialogTest, KeepsItsLargeAndSmallIcons) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_USER_TEST));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
}

TEST_F(DialogTest, BecomesTopmostWithoutMovingOrSizing) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    RECT before;
    GetWindowRect(dialog, &before);
    EXPECT_TRUE(SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT after;
    GetWindowRect(dialog, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(DialogTest, UpdateWindowPaintsAtOnceOnlyWhatNeedsPainting) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    // Freshly shown, the dialog has never been painted.
    EXPECT_TRUE(UpdateWindow(dialog));
    EXPECT_EQ(count_of(dialog, WM_PAINT), 1);
    EXPECT_TRUE(UpdateWindow(dialog));
    EXPECT_EQ(count_of(dialog, WM_PAINT), 1);
    EXPECT_TRUE(InvalidateRect(dialog, nullptr, TRUE));
    EXPECT_TRUE(UpdateWindow(dialog));
    EXPECT_EQ(count_of(dialog, WM_PAINT), 2);
}

TEST_F(DialogTest, ResultsOfTheProcedureReachTheSender) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    // WM_QUERYDRAGICON answers what the procedure returns; other messages DWLP_MSGRESULT.
    behaviour().drag_icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_USER_TEST));
    EXPECT_EQ(SendMessageA(dialog, WM_QUERYDRAGICON, 0, 0),
              reinterpret_cast<LRESULT>(behaviour().drag_icon));
    behaviour().user_message_result = 42;
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 1, 0, 0), 42);
}

TEST_F(DialogTest, AClickOnAButtonReachesTheProcedureAsACommand) {
    HWND dialog = create(IDD_USER_TEST_PLAIN);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(dialog), "Plain Test Dialog");
    EXPECT_FALSE(IsWindowVisible(dialog));  // its template has no WS_VISIBLE
    HWND button = GetDlgItem(dialog, IDC_USER_TEST_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(class_of(button), "Button");
    EXPECT_EQ(text_of(button), "Press");
    ShowWindow(dialog, SW_SHOWNORMAL);
    SendMessageA(button, BM_CLICK, 0, 0);
    ASSERT_EQ(count_of(dialog, WM_COMMAND), 1);
    const user_test::Received& command =
        received()[static_cast<size_t>(first_of(dialog, WM_COMMAND))];
    EXPECT_EQ(LOWORD(command.wparam), IDC_USER_TEST_BUTTON);
    EXPECT_EQ(HIWORD(command.wparam), BN_CLICKED);
    EXPECT_EQ(command.lparam, reinterpret_cast<LPARAM>(button));
}

TEST_F(DialogTest, DestroyingItTellsTheProcedureAndFreesTheTitle) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_EQ(count_of(dialog, WM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(FindWindowA("#32770", "  Test Progress"), nullptr);
}

TEST_F(DialogTest, WhenMinimisedItIsIconic) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(dialog));
    ShowWindow(dialog, SW_RESTORE);
    EXPECT_FALSE(IsIconic(dialog));
}

}  // namespace

namespace {

int g_static_paints = 0;
WNDPROC g_static_proc = nullptr;

LRESULT CALLBACK counting_static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT)
        ++g_static_paints;
    return CallWindowProcA(g_static_proc, window, message, wparam, lparam);
}

TEST_F(DialogTest, AStaticControlDrawsANewTextItselfWithoutWaitingForPaint) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    HWND status = GetDlgItem(dialog, IDC_USER_TEST_STATUS);
    g_static_paints = 0;
    g_static_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&counting_static_proc)));
    ASSERT_NE(g_static_proc, nullptr);
    UpdateWindow(dialog);
    const int first = g_static_paints;
    EXPECT_GE(first, 1);
    const int dialog_paints = count_of(dialog, WM_PAINT);
    SetDlgItemTextA(dialog, IDC_USER_TEST_STATUS, "Removing VELDOR files . . .");
    UpdateWindow(dialog);
    EXPECT_EQ(g_static_paints, first);
    // Nothing else changed: the dialog itself is not painted again either.
    EXPECT_EQ(count_of(dialog, WM_PAINT), dialog_paints);
}

TEST_F(DialogTest, WmCloseBecomesACancelCommandAndLeavesTheDialog) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageA(dialog, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(count_of(dialog, WM_COMMAND), 0);
    user_test::pump();
    ASSERT_EQ(count_of(dialog, WM_COMMAND), 1);
    EXPECT_EQ(LOWORD(received()[static_cast<size_t>(first_of(dialog, WM_COMMAND))].wparam),
              IDCANCEL);
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(DialogTest, AMinimisedDialogHasAnEmptyClientArea) {
    HWND dialog = create(IDD_USER_TEST_EX);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_MINIMIZE);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right - client.left, 0);
    EXPECT_EQ(client.bottom - client.top, 0);
    ShowWindow(dialog, SW_RESTORE);
    GetClientRect(dialog, &client);
    EXPECT_GT(client.right, 0);
}

}  // namespace
