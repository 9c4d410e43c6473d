// Inside the test kit: what one MessageBoxAnswerer knows, shared by both builds' watchers.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "message_box_answerer.h"

namespace win32test {

struct MessageBoxAnswerer::State {
    std::chrono::milliseconds patience{5000};
    mutable std::mutex mutex;
    std::map<std::string, std::deque<int>> expected;
    std::map<std::string, int> always;
    std::vector<SeenBox> boxes;
    std::vector<bool> box_complete;  // the box's call has returned (Windows build)
    std::vector<std::string> problems;

    // The answer for a box with this caption and these buttons; false when no expectation
    // covers it (then `answer` is the answer of a user closing the box). Call with the lock.
    bool choose_answer(const std::string& caption, UINT style, int* answer);
};

// The answer a box gives when the user closes it: Cancel where there is one, OK for a lone
// OK button, else its default button.
int closing_answer(UINT style);

// A text with its line ends and quotes made visible, for reports.
std::string quoted(const std::string& text);

}  // namespace win32test
