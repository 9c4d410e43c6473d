// The word reader that every PC uses, driven by a keyboard that has only what was typed so far:
// a read past that is one a real keyboard would wait on.
#include "pc/console_word.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Keyboard {
    std::string typed;
    size_t at = 0;
    int put_back = -2;
    int waits = 0;  // reads made when nothing more had been typed

    int next() {
        if (put_back != -2) {
            const int c = put_back;
            put_back = -2;
            return c;
        }
        if (at == typed.size()) {
            ++waits;
            return -1;
        }
        return static_cast<unsigned char>(typed[at++]);
    }
    int read_word(char* buffer, size_t size, pc::line_end_state& line_end) {
        return pc::read_word(
            buffer, size, line_end, [this] { return next(); }, [this](int c) { put_back = c; });
    }
};

TEST(ConsoleWordTest, EnterAloneEndsTheWordWithoutWaitingForMore) {
    for (const char* typed : {"D:\\T.SAV\r", "  \r\nD:\\T.SAV\r"}) {
        SCOPED_TRACE(typed);
        Keyboard keyboard{typed};
        pc::line_end_state line_end;
        char word[32];
        EXPECT_EQ(keyboard.read_word(word, sizeof word, line_end), 8);
        EXPECT_STREQ(word, "D:\\T.SAV");
        EXPECT_EQ(keyboard.waits, 0);
        EXPECT_TRUE(line_end.after_cr);

        // The key typed after the question answers it.
        keyboard.typed += "y";
        EXPECT_EQ(pc::read_key_after_word(line_end, [&] { return keyboard.next(); }), 'y');
        EXPECT_FALSE(line_end.after_cr);
        EXPECT_EQ(keyboard.waits, 0);
    }
}

TEST(ConsoleWordTest, OnlyTheLfRightBehindTheCrIsDropped) {
    struct Case {
        const char* typed;
        int key;
    };
    for (const Case& c : {Case{"A\r\nY", 'Y'}, Case{"A\rY", 'Y'}, Case{"A\r\n\nY", '\n'},
                          Case{"A\nY", 'Y'}, Case{"A Y", ' '}}) {
        SCOPED_TRACE(c.typed);
        Keyboard keyboard{c.typed};
        pc::line_end_state line_end;
        char word[8];
        keyboard.read_word(word, sizeof word, line_end);
        EXPECT_EQ(pc::read_key_after_word(line_end, [&] { return keyboard.next(); }), c.key);
    }
}

}  // namespace
