// The hosted PC's console on pipes: progress lines and prompts held back, words and keys from
// one stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/host/host_machine.h"
#include "pc/pc.h"

namespace {

// Puts a pipe in the place of one standard stream for the life of the object.
class PipedStream {
public:
    explicit PipedStream(int stream) : stream_(stream) {
        saved_ = ::dup(stream);
        if (::pipe(ends_) == 0) {
            ::dup2(stream == STDIN_FILENO ? ends_[0] : ends_[1], stream);
        }
    }
    ~PipedStream() {
        restore();
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, stream_);
            ::close(saved_);
            saved_ = -1;
        }
    }
    // What was written to the stream so far (output streams).
    std::string drain() {
        std::string text;
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        char buffer[256];
        ssize_t n;
        while ((n = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    // Feeds the stream and ends it (input streams).
    void feed(const std::string& text) {
        if (::write(ends_[1], text.data(), text.size()) < 0) {
            return;
        }
        ::close(ends_[1]);
        ends_[1] = -1;
    }

private:
    int stream_;
    int saved_ = -1;
    int ends_[2] = {-1, -1};
};

TEST(HostConsoleTest, AProgressLineWaitsForTheNextWriteOrTheEnd) {
    PipedStream out(STDOUT_FILENO);
    pc::host::flush_console();
    pc::console_write("12%\r", 4);
    const std::string held = out.drain();
    pc::console_write("done\n", 5);
    const std::string after_line = out.drain();
    pc::console_write("99%\r", 4);
    pc::host::flush_console();
    const std::string at_end = out.drain();
    out.restore();
    EXPECT_EQ(held, "");
    EXPECT_EQ(after_line, "12%\rdone\n");
    EXPECT_EQ(at_end, "99%\r");
}

TEST(HostConsoleTest, APipeGetsEveryProgressLine) {
    PipedStream out(STDOUT_FILENO);
    pc::host::start_console();  // standard output is now a pipe
    pc::host::flush_console();
    for (const char* line : {"Head:  0\r", "Head:  1\r", "Head:  2\r"}) {
        pc::console_write(line, 9);
    }
    pc::host::flush_console();
    const std::string written = out.drain();
    out.restore();
    EXPECT_EQ(written, "Head:  0\rHead:  1\rHead:  2\r");
}

// Progress lines come faster than a tenth of a second can hold them: at most 16 KiB of them are
// held, then written, whole lines only.
TEST(HostConsoleTest, APipeIsWrittenTheProgressLinesOnceTheyAreMany) {
    PipedStream out(STDOUT_FILENO);
    pc::host::start_console();
    pc::host::flush_console();
    std::string all;
    char line[16];
    for (int i = 0; i < 2000; ++i) {
        const int length = std::snprintf(line, sizeof line, "Head: %4d\r", i);
        pc::console_write(line, static_cast<size_t>(length));
        all.append(line, static_cast<size_t>(length));
    }
    const std::string written = out.drain();
    pc::host::flush_console();
    const std::string rest = out.drain();
    out.restore();
    EXPECT_GE(written.size() + (16 << 10) + 11, all.size())
        << "no more than 16 KiB and a line held";
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\r');
    EXPECT_EQ(written + rest, all);
}

// Standard output on a pseudo-terminal of the given width for the life of the object.
class TerminalStream {
public:
    explicit TerminalStream(unsigned short columns) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return;
        }
        struct winsize size = {};
        size.ws_row = 24;
        size.ws_col = columns;
        ::ioctl(master_, TIOCSWINSZ, &size);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        pc::host::start_console();
    }
    ~TerminalStream() {
        restore();
        ::close(slave_);
        ::close(master_);
    }
    bool ok() const { return slave_ >= 0; }
    void restore() {
        if (saved_ >= 0) {
            pc::host::flush_console();
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
            pc::host::start_console();  // standard output is no terminal again
        }
    }
    // What reached the terminal so far.
    std::string drain() {
        std::string text;
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        char buffer[256];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    int saved_ = -1;
};

// On a terminal the screen is all that counts: a held progress line that the next one covers
// whole is dropped; one that the next cannot cover, or that began after other text on its
// line, is kept.
TEST(HostConsoleTest, ATerminalGetsOnlyTheProgressLinesThatShow) {
    struct Case {
        const char* what;
        unsigned short columns;
        std::vector<std::string> writes;
        std::string shown;
    };
    const Case cases[] = {
        {"each covers the one before",
         80,
         {"Head:  0\r", "Head:  1\r", "Head: 12\r"},
         "Head: 12\r"},
        {"a shorter line does not cover a longer one",
         80,
         {"Head: 100\r", "Head: 0\r"},
         "Head: 100\rHead: 0\r"},
        {"a line after a prompt on its line stays", 80, {"Name: ", "x\r", "yy\r"}, "Name: x\ryy\r"},
        {"text after a progress line keeps it",
         80,
         {"12%\r", "done", "13%\r", "14%\r"},
         "12%\rdone13%\r14%\r"},
        {"a line as wide as the terminal stays",
         9,
         {"Head:  0\r", "Head:  1\r"},
         "Head:  0\rHead:  1\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalStream terminal(c.columns);
        ASSERT_TRUE(terminal.ok());
        for (const std::string& w : c.writes) {
            pc::console_write(w.data(), w.size());
        }
        pc::host::flush_console();
        const std::string shown = terminal.drain();
        terminal.restore();
        EXPECT_EQ(shown, c.shown);
    }
}

// A prompt (text that ends no line) is shown when its answer is awaited, and not before: on
// a terminal that is after the key read has switched the echo off.
TEST(HostConsoleTest, APromptWaitsForTheReadOfItsAnswer) {
    PipedStream out(STDOUT_FILENO);
    PipedStream in(STDIN_FILENO);
    in.feed("yname\n");
    pc::host::flush_console();
    const char* prompt = "Sure? ";
    pc::console_write(prompt, 6);
    const std::string before_key = out.drain();
    const int key = pc::console_read_key();
    const std::string at_key = out.drain();
    pc::console_write("Name: ", 6);
    const std::string before_word = out.drain();
    char word[16];
    pc::console_read_word(word, sizeof word);
    const std::string at_word = out.drain();
    pc::console_write("a", 1);
    pc::console_write("b\n", 2);
    const std::string line = out.drain();
    out.restore();
    in.restore();

    EXPECT_EQ(before_key, "");
    EXPECT_EQ(key, 'y');
    EXPECT_EQ(at_key, prompt);
    EXPECT_EQ(before_word, "");
    EXPECT_EQ(at_word, "Name: ");
    EXPECT_EQ(line, "ab\n");
}

TEST(HostConsoleTest, WordsAndKeysShareStandardInput) {
    PipedStream in(STDIN_FILENO);
    in.feed("  \n a:\\track.sav\r\nYfirst second\nN" + std::string(300, 'w'));
    char word[256];
    const int first = pc::console_read_word(word, sizeof word);
    const std::string first_word = word;
    const int key = pc::console_read_key();  // the line end after the word was consumed
    const int second = pc::console_read_word(word, sizeof word);
    const std::string second_word = word;
    const int blank = pc::console_read_key();  // a blank after a word is left
    pc::console_read_word(word, sizeof word);
    const int n_key = pc::console_read_key();
    const int long_word = pc::console_read_word(word, sizeof word);
    const size_t stored = std::string(word).size();
    const int ended_word = pc::console_read_word(word, sizeof word);
    const int ended_key = pc::console_read_key();
    in.restore();

    EXPECT_EQ(first, 12);
    EXPECT_EQ(first_word, "a:\\track.sav");
    EXPECT_EQ(key, 'Y');
    EXPECT_EQ(second, 5);
    EXPECT_EQ(second_word, "first");
    EXPECT_EQ(blank, ' ');
    EXPECT_EQ(n_key, 'N');
    EXPECT_EQ(long_word, 300);  // the full length; 255 bytes were kept
    EXPECT_EQ(stored, 255u);
    EXPECT_EQ(ended_word, -1);
    EXPECT_EQ(ended_key, -1);
}

}  // namespace
