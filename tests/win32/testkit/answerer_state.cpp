#include "answerer_state.h"

#include <cstdio>
#include <sstream>

#include "win32/sim/transcript_text.h"

namespace win32test {

bool MessageBoxAnswerer::State::choose_answer(const std::string& caption, UINT style, int* answer) {
    auto queued = expected.find(caption);
    if (queued != expected.end() && !queued->second.empty()) {
        *answer = queued->second.front();
        queued->second.pop_front();
        return true;
    }
    auto every = always.find(caption);
    if (every != always.end()) {
        *answer = every->second;
        return true;
    }
    *answer = closing_answer(style);
    return false;
}

int closing_answer(UINT style) {
    static const int kButtons[7][3] = {{IDOK, 0, 0},
                                       {IDOK, IDCANCEL, 0},
                                       {IDABORT, IDRETRY, IDIGNORE},
                                       {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, 0},
                                       {IDRETRY, IDCANCEL, 0},
                                       {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
    UINT type = style & MB_TYPEMASK;
    if (type > 6)
        type = 0;
    const int* buttons = kButtons[type];
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] == IDCANCEL)
            return IDCANCEL;
    }
    if (type == 0)
        return IDOK;
    unsigned index = (style & MB_DEFMASK) >> 8;
    if (index > 2 || buttons[index] == 0)
        index = 0;
    return buttons[index];
}

std::string quoted(const std::string& text) {
    return win32sim::quote_transcript_text(text);
}

void MessageBoxAnswerer::expect(const std::string& caption, int answer) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->expected[caption].push_back(answer);
}

void MessageBoxAnswerer::expect_always(const std::string& caption, int answer) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->always[caption] = answer;
}

std::vector<SeenBox> MessageBoxAnswerer::boxes() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->boxes;
}

std::vector<std::string> MessageBoxAnswerer::problems() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<std::string> all = state_->problems;
    for (const auto& entry : state_->expected) {
        if (!entry.second.empty()) {
            all.push_back(std::to_string(entry.second.size()) + " expected box(es) " +
                          quoted(entry.first) + " never shown");
        }
    }
    return all;
}

std::string MessageBoxAnswerer::report() const {
    std::ostringstream out;
    for (const std::string& problem : problems())
        out << "problem: " << problem << "\n";
    for (const SeenBox& box : boxes()) {
        char style[16];
        std::snprintf(style, sizeof style, "0x%X", box.style);
        out << "box " << quoted(box.caption) << " " << quoted(box.text) << " style=" << style
            << " answer=" << box.answer << (box.expected ? "" : " (unexpected)") << "\n";
    }
    return out.str();
}

}  // namespace win32test
