// MessageBoxA as the uninstaller uses it, answered by the test kit: caption, text, style,
// owner and answer, in both builds.
#include <gtest/gtest.h>

#include "message_box_answerer.h"
#include "user_test_support.h"

namespace {

// Calls MessageBoxA while a MessageBoxAnswerer stands ready to answer, then compares the returned
// button and the recorded boxes with what was passed in. The expected caption and answer are
// registered first, because MessageBoxA does not return until its box is closed. Afterwards
// boxes() tells what was shown, and problems() tells of boxes nobody expected and expectations
// nobody used. Every test makes its own answerer, so nothing registered in one test reaches the
// next.
TEST(MessageBoxA, AnswersWhatTheUserPressesAndShowsExactlyWhatItWasGiven) {
    struct Case {
        const char* caption;
        const char* text;
        UINT style;
        int answer;
    };
    // The third row's style is the second row's written as a number: 0x5 for retry and cancel,
    // 0x10 for the stop icon, 0x40000 for topmost.
    const Case cases[] = {
        {"VELDOR Uninstall Error", "Unable to close the VELDOR programs", MB_OK | MB_ICONSTOP,
         IDOK},
        {"File Management Prompt Error!", "The file C:\\VELDOR\\ZAV95.EXE failed to be deleted.",
         MB_RETRYCANCEL | MB_ICONSTOP | MB_TOPMOST, IDRETRY},
        {"File Management Prompt Error!", "The maximum number of recurrsions has been reached.\n\n",
         0x40015, IDCANCEL},
        {"Question", "Go on?", MB_YESNO | MB_ICONQUESTION, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh answerer for each row keeps the record at one box, so index 0 is the box of this
        // row.
        win32test::MessageBoxAnswerer answerer;
        answerer.expect(c.caption, c.answer);
        EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, c.style), c.answer);
        const std::vector<win32test::SeenBox> boxes = answerer.boxes();
        // This stops the test when no box was recorded, as boxes[0] is read below.
        ASSERT_EQ(boxes.size(), 1u) << answerer.report();
        EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].style, c.style);
        EXPECT_EQ(boxes[0].answer, c.answer);
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_TRUE(boxes[0].expected);
    }
}

TEST(MessageBoxA, ABoxWithAnOwnerLeavesTheOwnerUsableAfterwards) {
    user_test::Windows windows;
    HWND owner = windows.make("  VELDOR Uninstall");
    win32test::MessageBoxAnswerer answerer;
    answerer.expect("VELDOR Uninstall Error", IDOK);
    EXPECT_EQ(MessageBoxA(owner, "Unable to remove some of the VELDOR files ",
                          "VELDOR Uninstall Error", MB_OK | MB_ICONSTOP),
              IDOK);
    ASSERT_EQ(answerer.boxes().size(), 1u) << answerer.report();
    EXPECT_EQ(answerer.boxes()[0].owner, owner);
    EXPECT_EQ(answerer.boxes()[0].text, "Unable to remove some of the VELDOR files ");
    // A modal box disables its owner while it is open, so the owner must be enabled again once the
    // call returns.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindow(owner));
    // "#32770" is the window class of dialogs, so a null answer means the box itself is gone.
    EXPECT_EQ(FindWindowA("#32770", "VELDOR Uninstall Error"), nullptr);
}

TEST(MessageBoxA, ExpectationsForOneCaptionAreUsedInOrder) {
    win32test::MessageBoxAnswerer answerer;
    answerer.expect("File Management Prompt Error!", IDRETRY);
    answerer.expect("File Management Prompt Error!", IDRETRY);
    // The caption is the same three times, so only the order of registration can tell the cancel
    // from the two retries.
    answerer.expect("File Management Prompt Error!", IDCANCEL);
    int answers[3];
    for (int& answer : answers) {
        answer = MessageBoxA(nullptr, "The directory C:\\VELDOR failed to be removed.",
                             "File Management Prompt Error!", 0x40015);
    }
    EXPECT_EQ(answers[0], IDRETRY);
    EXPECT_EQ(answers[1], IDRETRY);
    EXPECT_EQ(answers[2], IDCANCEL);
    EXPECT_EQ(answerer.boxes().size(), 3u) << answerer.report();
    EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
}

// An unexpected box must not block the run, so the answerer closes it and the call returns what
// closing gives: IDCANCEL where there is a cancel button, IDOK where OK is the only one. It is
// still recorded, with expected false, and counts as one problem.
TEST(MessageBoxA, AnUnexpectedBoxIsClosedAsAUserWouldAndReported) {
    struct Case {
        UINT style;
        int closed_with;
    };
    const Case cases[] = {{MB_OK, IDOK}, {MB_RETRYCANCEL, IDCANCEL}, {MB_OKCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        win32test::MessageBoxAnswerer answerer;
        EXPECT_EQ(MessageBoxA(nullptr, "Nobody expects me", "Surprise", c.style), c.closed_with);
        ASSERT_EQ(answerer.boxes().size(), 1u) << answerer.report();
        EXPECT_FALSE(answerer.boxes()[0].expected);
        EXPECT_EQ(answerer.problems().size(), 1u) << answerer.report();
    }
}

TEST(MessageBoxA, AnExpectationNeverUsedIsAProblem) {
    win32test::MessageBoxAnswerer answerer;
    answerer.expect("Execute Error!", IDOK);
    // An unused expectation counts from the moment problems() is asked, which is why the other
    // tests ask only after their last box.
    EXPECT_EQ(answerer.problems().size(), 1u);
    EXPECT_TRUE(answerer.boxes().empty());
}

TEST(MessageBoxA, ANullCaptionShowsError) {
    win32test::MessageBoxAnswerer answerer;
    answerer.expect("Error", IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_OK), IDOK);
    ASSERT_EQ(answerer.boxes().size(), 1u) << answerer.report();
    // The record holds the caption as shown, not the null that was passed.
    EXPECT_EQ(answerer.boxes()[0].caption, "Error");
    EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
}

// A single expectation is used up before the standing one: the first box gets IDCANCEL, the second
// and third get IDRETRY.
TEST(MessageBoxA, ExpectAlwaysAnswersEveryFurtherBox) {
    win32test::MessageBoxAnswerer answerer;
    answerer.expect("Again", IDCANCEL);
    answerer.expect_always("Again", IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "1", "Again", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "2", "Again", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "3", "Again", MB_RETRYCANCEL), IDRETRY);
    EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
}

}  // namespace
