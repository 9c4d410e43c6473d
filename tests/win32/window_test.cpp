// Top-level windows as the uninstaller meets them: found by exact title, closed by WM_CLOSE,
// raised by BringWindowToTop; and the window calls the framework builds on. The same tests
// run against the simulated machine and real Win32.
#include <gtest/gtest.h>

#include <cstring>

#include "user_test_support.h"

namespace {

using user_test::count_of;
using user_test::first_of;

TEST(FindWindowA, FindsATopLevelWindowByItsExactTitleOnly) {
    user_test::Windows windows;
    HWND window = windows.make("Confirm File Deletion");
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* cls;
        const char* title;
        bool found;
    };
    const Case cases[] = {
        {nullptr, "Confirm File Deletion", true},
        {user_test::kClassName, "Confirm File Deletion", true},
        {nullptr, "Confirm File Deletio", false},
        {nullptr, "Confirm File Deletion ", false},
        {nullptr, " Confirm File Deletion", false},
        {"#32770", "Confirm File Deletion", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls ? c.cls : "(no class)") + " / [" + c.title + "]");
        EXPECT_EQ(FindWindowA(c.cls, c.title) == window, c.found);
    }
}

TEST(FindWindowA, ComparesTitlesWithoutRegardToCase) {
    user_test::Windows windows;
    HWND window = windows.make("Remove Programs From Your Computer");
    EXPECT_EQ(FindWindowA(nullptr, "REMOVE PROGRAMS FROM YOUR COMPUTER"), window);
}

TEST(FindWindowA, FindsHiddenWindowsButNotDestroyedOnes) {
    user_test::Windows windows;
    HWND hidden = windows.make("Tarnic", WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(FindWindowA(nullptr, "Tarnic"), hidden);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(DestroyWindow(hidden));
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_EQ(FindWindowA(nullptr, "Tarnic"), nullptr);
}

TEST(SendMessageA, WmCloseIsHandledBeforeTheCallReturnsAndDestroysTheWindow) {
    user_test::Windows windows;
    HWND window = windows.make("VELDOR Professional");
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(count_of(window, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(window));
    // The default handling destroyed it: WM_DESTROY, then WM_NCDESTROY.
    ASSERT_GE(first_of(window, WM_DESTROY), 0);
    EXPECT_GT(first_of(window, WM_NCDESTROY), first_of(window, WM_DESTROY));
    EXPECT_GT(first_of(window, WM_DESTROY), first_of(window, WM_CLOSE));
}

TEST(SendMessageA, ToAWindowThatIsGoneAnswersZero) {
    user_test::Windows windows;
    HWND window = windows.make("Gone");
    DestroyWindow(window);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(PostMessageA, WmCloseWaitsInTheQueueUntilDispatched) {
    user_test::Windows windows;
    HWND window = windows.make("ZAV for Windows 95");
    EXPECT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(count_of(window, WM_CLOSE), 0);
    EXPECT_TRUE(IsWindow(window));
    user_test::pump();
    EXPECT_EQ(count_of(window, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST(BringWindowToTop, PutsAWindowAboveTheOthers) {
    user_test::Windows windows;
    HWND first = windows.make("First window");
    HWND second = windows.make("Second window");
    ASSERT_TRUE(user_test::is_above(second, first));
    EXPECT_TRUE(BringWindowToTop(first));
    EXPECT_TRUE(user_test::is_above(first, second));
    EXPECT_TRUE(BringWindowToTop(second));
    EXPECT_TRUE(user_test::is_above(second, first));
}

TEST(BringWindowToTop, FailsForAWindowThatIsGone) {
    user_test::Windows windows;
    HWND window = windows.make("Short-lived");
    DestroyWindow(window);
    EXPECT_FALSE(BringWindowToTop(window));
}

TEST(SetWindowPos, HwndTopmostKeepsAWindowAboveOrdinaryOnesWithoutMovingIt) {
    user_test::Windows windows;
    HWND progress = windows.make("Progress");
    HWND other = windows.make("Other program");
    RECT before;
    GetWindowRect(progress, &before);
    EXPECT_TRUE(SetWindowPos(progress, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_NE(GetWindowLongA(progress, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindowLongA(other, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT after;
    GetWindowRect(progress, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    BringWindowToTop(other);
    EXPECT_TRUE(user_test::is_above(progress, other));
}

TEST(GetWindowTextA, CopiesAtMostOneLessThanTheBufferAndAZero) {
    user_test::Windows windows;
    HWND window = windows.make("Tarnic");
    struct Case {
        int size;
        int answer;
        const char* text;
    };
    const Case cases[] = {{64, 6, "Tarnic"}, {7, 6, "Tarnic"}, {6, 5, "Tarni"}, {1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetWindowTextA(window, buffer, c.size), c.answer);
        EXPECT_STREQ(buffer, c.text);
    }
    EXPECT_EQ(GetWindowTextLengthA(window), 6);
    EXPECT_TRUE(SetWindowTextA(window, "Renamed"));
    char buffer[64];
    EXPECT_EQ(GetWindowTextA(window, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Renamed");
    EXPECT_EQ(FindWindowA(nullptr, "Renamed"), window);
    EXPECT_EQ(FindWindowA(nullptr, "Tarnic"), nullptr);
}

TEST(GetWindowThreadProcessId, NamesTheCreatingThreadAndProcess) {
    user_test::Windows windows;
    HWND window = windows.make("Mine");
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(window, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
}

TEST(GetParent, AnswersTheOwnerOfAPopupOnly) {
    user_test::Windows windows;
    HWND owner = windows.make("Owner");
    HWND popup = windows.make("Popup", WS_POPUP | WS_CAPTION, owner);
    HWND overlapped = windows.make("Owned overlapped", WS_OVERLAPPEDWINDOW, owner);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetParent(overlapped), nullptr);
    EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owner), nullptr);
    // Owned windows stay above their owner.
    BringWindowToTop(owner);
    EXPECT_TRUE(user_test::is_above(popup, owner));
}

TEST(SetWindowLongPtrA, KeepsUserDataAndAnswersThePreviousValue) {
    user_test::Windows windows;
    HWND window = windows.make("Data");
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 0x12345678), 0);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 7), 0x12345678);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 7);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(&user_test::logging_proc));
}

TEST(ShowWindow, MinimisesAndRestores) {
    user_test::Windows windows;
    HWND window = windows.make("Iconic");
    EXPECT_FALSE(IsIconic(window));
    EXPECT_NE(ShowWindow(window, SW_MINIMIZE), 0);  // it was visible
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_NE(ShowWindow(window, SW_HIDE), 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(ShowWindow(window, SW_SHOWNORMAL), 0);  // it was hidden
}

TEST(MoveWindow, SetsTheWindowRectangle) {
    user_test::Windows windows;
    HWND window = windows.make("Moved");
    EXPECT_TRUE(MoveWindow(window, 10, 20, 200, 100, TRUE));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 210);
    EXPECT_EQ(r.bottom, 120);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_GT(client.right, 150);
    EXPECT_LT(client.right, 200);
    EXPECT_GT(client.bottom, 50);
    EXPECT_LT(client.bottom, 100);
}

TEST(GetSystemMetrics, GivesTheIconSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

}  // namespace

namespace {

TEST(PeekMessageA, PostedMessagesComeBeforePaintAndPaintStaysUntilValidated) {
    user_test::Windows windows;
    HWND window = windows.make("Queue");
    UpdateWindow(window);
    InvalidateRect(window, nullptr, TRUE);
    PostMessageA(window, WM_USER + 7, 1, 2);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // WM_PAINT is generated again until the window is painted.
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&msg);
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
}

}  // namespace
