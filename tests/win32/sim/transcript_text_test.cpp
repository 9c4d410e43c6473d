// The transcript's one way of writing a text: every line, from either side of the machine,
// writes its names so that each reads back as one field, whatever the name holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/fault_check.h"
#include "tests/win32/kernel_conformance.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/transcript_text.h"
#include "win32/sim/user/user_control.h"

namespace {

using Fields = std::vector<std::string>;

// A transcript line as its fields: words up to a blank, and quoted texts read back whole.
Fields fields_of(const std::string& line) {
    Fields fields;
    size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        std::string text;
        if (line[pos] == '"') {
            if (!win32sim::read_transcript_text(line, &pos, &text)) {
                ADD_FAILURE() << "a quoted text that does not end: " << line.substr(pos);
                return fields;
            }
        } else {
            const size_t blank = line.find(' ', pos);
            const size_t end = blank == std::string::npos ? line.size() : blank;
            text = line.substr(pos, end - pos);
            pos = end;
        }
        fields.push_back(text);
    }
    return fields;
}

// Names that an escape or a closing quote could cut short or change.
const std::vector<std::string> kHardNames = {
    "plain",
    "",
    "a \"quoted\" name",
    "\"",
    "C:\\",
    "C:\\DIR\\FILE",
    "ends in \\",
    "\\\"",
    "\\\\server\\share",
    "lower \\new \\tab \\x41 \\r",
    "line\nend\rtab\tbell\x07"
    "del\x7F",
    std::string("zero\0byte", 9),
    "\\x7",
    "high \xE9\xFF",
};

TEST(TranscriptTextTest, EveryTextReadsBackAsItWasWritten) {
    for (const std::string& name : kHardNames) {
        const std::string quoted = win32sim::quote_transcript_text(name);
        std::string back;
        size_t pos = 0;
        ASSERT_TRUE(win32sim::read_transcript_text(quoted, &pos, &back)) << quoted;
        EXPECT_EQ(back, name) << quoted;
        EXPECT_EQ(pos, quoted.size()) << quoted;
        EXPECT_EQ(fields_of("call " + quoted + " 5"), (Fields{"call", name, "5"})) << quoted;
    }
}

TEST(TranscriptTextTest, PathsKeepTheirBackslashesUnlessOneCouldBeReadAsAnEscape) {
    EXPECT_EQ(win32sim::quote_transcript_text("C:\\VELDOR\\DATA"), "\"C:\\VELDOR\\DATA\"");
    EXPECT_EQ(win32sim::quote_transcript_text("C:\\"), "\"C:\\\\\"");
    EXPECT_EQ(win32sim::quote_transcript_text("C:\\new"), "\"C:\\\\new\"");
    EXPECT_EQ(win32sim::quote_transcript_text("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
    EXPECT_EQ(win32sim::quote_transcript_text("\x01"), "\"\\x01\"");
}

TEST(TranscriptTextTest, AQuotedTextThatDoesNotEndIsNotReadBack) {
    for (const char* line : {"\"open", "\"ends in an escape\\\"", "\"\\x4", "plain"}) {
        std::string text = "unchanged";
        size_t pos = 0;
        EXPECT_FALSE(win32sim::read_transcript_text(line, &pos, &text)) << line;
        EXPECT_EQ(pos, 0u) << line;
        EXPECT_EQ(text, "unchanged") << line;
    }
}

using TranscriptLineTest = conformance::KernelTest;

// A registry value may be named by any text, so a kernel line can hold every hard name.
TEST_F(TranscriptLineTest, AKernelLineKeepsEachNameOneField) {
    const std::string key = "Software\\Maker\\Odd \"Key\"";
    for (const std::string& name : kHardNames) {
        if (name.find('\0') != std::string::npos) {
            continue;  // an LPCSTR ends there
        }
        win32sim::set_string(HKEY_CURRENT_USER, key, name, "x");
        HKEY opened = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &opened));
        win32sim::clear_transcript();
        EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(opened, name.c_str()));
        RegCloseKey(opened);
        ASSERT_EQ(win32sim::transcript().size(), 1u);
        const Fields fields = fields_of(win32sim::transcript()[0]);
        ASSERT_EQ(fields.size(), 3u) << win32sim::transcript()[0];
        EXPECT_EQ(fields[0], "RegDeleteValueA");
        EXPECT_EQ(fields[1], "HKEY_CURRENT_USER\\" + key);
        EXPECT_EQ(fields[2], name);
    }
}

TEST_F(TranscriptLineTest, AUserLineKeepsEachTitleOneField) {
    for (const std::string& title : kHardNames) {
        if (title.find('\0') != std::string::npos) {
            continue;
        }
        win32sim::clear_transcript();
        HWND window = CreateWindowExA(0, "Static", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        DestroyWindow(window);
        ASSERT_FALSE(win32sim::transcript().empty());
        EXPECT_EQ(fields_of(win32sim::transcript().back()), (Fields{"window", title, "destroyed"}));
    }
}

}  // namespace
