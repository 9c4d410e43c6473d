// Message boxes of the simulated machine beyond what real Win32 shows a test: the transcript,
// boxes that cannot be shown, the test's ways of answering, the box as a window.
#include <gtest/gtest.h>

#include "win32/sim/sim_core.h"
#include "win32/sim/user/user_control.h"
#include "win32/win32.h"
#include "tests/win32/fault_check.h"

namespace {

using Lines = std::vector<std::string>;

class MessageBoxSimTest : public ::testing::Test {
protected:
    MessageBoxSimTest() { win32sim_test::ForgetEarlierFaults(); }
    void SetUp() override { win32sim::reset(); }
    void TearDown() override {
        win32sim_test::ExpectEveryFaultStruck();
        win32sim::reset();
    }
    static HWND owner_window(const char* title) {
        return win32sim::create_top_level_window(GetCurrentProcessId(), GetCurrentThreadId(), title,
                                                 "OwnerClass", nullptr);
    }
};

TEST_F(MessageBoxSimTest, EachBoxIsOneTranscriptLine) {
    HWND owner = owner_window("  VELDOR Uninstall");
    UpdateWindow(owner);
    win32sim::clear_transcript();
    win32sim::queue_message_box_answer(IDOK);
    win32sim::queue_message_box_answer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(owner, "Unable to close the VELDOR programs", "VELDOR Uninstall Error",
                          MB_OK | MB_ICONSTOP),
              IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "The directory C:\\VELDOR failed to be removed.\n\n",
                          "File Management Prompt Error!", 0x40015),
              IDCANCEL);
    EXPECT_EQ(win32sim::transcript(),
              (Lines{"MessageBoxA owner=\"  VELDOR Uninstall\" caption=\"VELDOR Uninstall "
                     "Error\" text=\"Unable to close the VELDOR programs\" style=0x10 -> IDOK",
                     "MessageBoxA owner=none caption=\"File Management Prompt Error!\" "
                     "text=\"The directory C:\\VELDOR failed to be removed.\\n\\n\" "
                     "style=0x40015 -> IDCANCEL"}));
    ASSERT_EQ(win32sim::message_boxes().size(), 2u);
    const win32sim::MessageBoxSeen& first = win32sim::message_boxes()[0];
    EXPECT_EQ(first.owner, owner);
    EXPECT_EQ(first.owner_title, "  VELDOR Uninstall");
    EXPECT_EQ(first.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_TRUE(first.answered_by_test);
}

TEST_F(MessageBoxSimTest, ABoxThatCannotBeShownAnswersZero) {
    win32sim::add_fault({"MessageBoxA", "Registry Error!", 0, false, ERROR_NOT_ENOUGH_MEMORY});
    win32sim::queue_message_box_answer(IDRETRY);
    SetLastError(0);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "Registry Error!", MB_RETRYCANCEL), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(win32sim::transcript().back(),
              "MessageBoxA owner=none caption=\"Registry Error!\" text=\"t\" style=0x5 -> 0 "
              "(not shown)");
    // The fault struck once; the queued answer is still there for the next box.
    EXPECT_EQ(MessageBoxA(nullptr, "t", "Registry Error!", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(win32sim::message_boxes().size(), 2u);
    EXPECT_EQ(win32sim::message_boxes()[0].answer, 0);
}

TEST_F(MessageBoxSimTest, AnInvalidOwnerShowsNothing) {
    HWND owner = owner_window("Gone");
    DestroyWindow(owner);
    EXPECT_EQ(MessageBoxA(owner, "t", "c", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageBoxSimTest, TheHandlerSeesTheBoxAsAWindowAboveItsDisabledOwner) {
    HWND owner = owner_window("  VELDOR Uninstall");
    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND other = owner_window("Remove Programs From Your Computer");
    bool checked = false;
    win32sim::set_message_box_handler([&](const win32sim::MessageBoxSeen& seen) {
        EXPECT_EQ(FindWindowA("#32770", "VELDOR Uninstall Error"), seen.box);
        char text[128];
        EXPECT_EQ(GetDlgItemTextA(seen.box, 0xFFFF, text, sizeof text), 23u);
        EXPECT_STREQ(text, "Unable to remove files ");
        EXPECT_NE(GetDlgItem(seen.box, IDOK), nullptr);
        EXPECT_EQ(GetDlgItem(seen.box, IDCANCEL), nullptr);
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_EQ(GetWindow(seen.box, GW_OWNER), owner);
        // An owned box goes with its topmost owner, above it and above ordinary windows.
        EXPECT_EQ(win32sim::z_order(), (std::vector<HWND>{seen.box, owner, other}));
        checked = true;
        return IDOK;
    });
    EXPECT_EQ(MessageBoxA(owner, "Unable to remove files ", "VELDOR Uninstall Error",
                          MB_OK | MB_ICONSTOP),
              IDOK);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
}

TEST_F(MessageBoxSimTest, MbTopmostPutsAnUnownedBoxInTheTopmostBand) {
    HWND topmost = owner_window("Progress");
    SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    win32sim::set_message_box_handler([&](const win32sim::MessageBoxSeen& seen) {
        EXPECT_TRUE(win32sim::is_topmost(seen.box));
        EXPECT_EQ(win32sim::z_order().front(), seen.box);
        return IDRETRY;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "File Management Prompt Error!", 0x40015), IDRETRY);
}

TEST_F(MessageBoxSimTest, AButtonPressedOnTheBoxIsItsAnswer) {
    win32sim::set_message_box_handler([](const win32sim::MessageBoxSeen& seen) {
        // As the Windows build's test kit does it: post the button's command.
        PostMessageA(seen.box, WM_COMMAND, MAKEWPARAM(IDRETRY, BN_CLICKED), 0);
        return 0;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
    win32sim::set_message_box_handler([](const win32sim::MessageBoxSeen& seen) {
        SendMessageA(GetDlgItem(seen.box, IDNO), BM_CLICK, 0, 0);
        return 0;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNOCANCEL), IDNO);
    EXPECT_TRUE(win32sim::message_boxes()[1].answered_by_test);
}

TEST_F(MessageBoxSimTest, ABoxNobodyAnswersIsClosedAsAUserWould) {
    struct Case {
        UINT style;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON1, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MessageBoxA(nullptr, "t", "Unattended", c.style), c.answer);
        EXPECT_FALSE(win32sim::message_boxes().back().answered_by_test);
        const std::string& line = win32sim::transcript().back();
        EXPECT_NE(line.find("(closed, no answer given)"), std::string::npos) << line;
    }
}

TEST_F(MessageBoxSimTest, QueuedAnswersComeBeforeTheHandler) {
    int asked = 0;
    win32sim::set_message_box_handler([&](const win32sim::MessageBoxSeen&) {
        ++asked;
        return IDNO;
    });
    win32sim::queue_message_box_answer(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "1", "c", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "2", "c", MB_YESNO), IDNO);
    EXPECT_EQ(asked, 1);
}

TEST_F(MessageBoxSimTest, WhileABoxIsOpenTheThreadsWindowsArePainted) {
    HWND owner = owner_window("  VELDOR Uninstall");
    UpdateWindow(owner);
    InvalidateRect(owner, nullptr, TRUE);
    win32sim::clear_transcript();
    win32sim::queue_message_box_answer(IDOK);
    MessageBoxA(owner, "t", "c", MB_OK);
    ASSERT_EQ(win32sim::transcript().size(), 2u);
    EXPECT_EQ(win32sim::transcript()[0], "paint \"  VELDOR Uninstall\"");
    EXPECT_EQ(win32sim::paint_count(owner), 2);
}

}  // namespace
