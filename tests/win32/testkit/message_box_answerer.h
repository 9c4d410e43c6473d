// Answers the message boxes that code under test shows, in both builds: natively through the
// simulated machine's controls, under Wine by a watcher thread that finds each box by its
// caption (FindWindowA("#32770", caption)), reads its text (control 0xFFFF) and presses the
// button. Use one answerer at a time, on the thread that shows the boxes:
//
//     win32test::MessageBoxAnswerer answerer;
//     answerer.expect("File Management Prompt Error!", IDRETRY);
//     answerer.expect("File Management Prompt Error!", IDCANCEL);
//     ... code that shows two boxes ...
//     ASSERT_EQ(answerer.boxes().size(), 2u);
//     EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
//
// A box for which no answer is expected is closed (Cancel, or OK where it is the only
// button) and listed among the problems, so that a test never hangs on a box.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "win32/win32.h"

namespace win32test {

// One box the code under test showed.
struct SeenBox {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    UINT style = 0;         // the MessageBoxA style, exactly as passed
    int answer = 0;         // what MessageBoxA answered
    bool expected = false;  // an expectation answered it
};

class MessageBoxAnswerer {
public:
    // `patience` bounds how long (real time, under Wine) the answerer waits for a box it has
    // been told is open to appear before it reports a problem and closes what it can.
    explicit MessageBoxAnswerer(std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // The next box with this caption is answered with `answer` (IDOK, IDRETRY, IDCANCEL ...).
    // Expectations for one caption are used in the order given.
    void expect(const std::string& caption, int answer);
    // Every further box with this caption, after the single expectations for it, is answered
    // with `answer`.
    void expect_always(const std::string& caption, int answer);

    // Every box seen so far, in order.
    std::vector<SeenBox> boxes() const;
    // Boxes nobody expected, boxes that could not be answered, expectations left unused.
    std::vector<std::string> problems() const;
    // problems() as one text for a test's failure message, with the boxes seen.
    std::string report() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace win32test
