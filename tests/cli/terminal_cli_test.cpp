// zelkard on a terminal: one key without echo and without Enter, and the terminal's own
// settings back after every end, Ctrl-C included.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

class TerminalCliTest : public testing::Test {
protected:
    void SetUp() override {
        options_.environment = {{"ZELKARD_FLOPPY0", scratch_.image("fd.img", 1474560)},
                                {"ZELKARD_DRIVE_C", scratch_.folder("c")},
                                {"ZELKARD_DRIVE_A", scratch_.folder("a")},
                                {"TERM", "dumb"}};
        options_.arguments = {"REPAIR", "A:"};
        options_.time_limit = std::chrono::milliseconds(10000);
    }

    cli::ScratchFolder scratch_;
    cli::RunOptions options_;
};

TEST_F(TerminalCliTest, AYesNoKeyIsTakenAloneAndNotEchoed) {
    const cli::TerminalResult r =
        cli::run_in_terminal(cli::zelkard_path(), options_,
                             {{"rescue file: ", "c:\\fd.sav\r"}, {"repair the disk? ", "n"}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    // The typed name is echoed by the terminal; the key is not, only the answer's word.
    EXPECT_NE(r.screen.find("rescue file: c:\\fd.sav\r\n"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("repair the disk? No\r\nRepair aborted\r\n"), std::string::npos)
        << r.screen;
    EXPECT_TRUE(r.line_mode_restored);
    EXPECT_TRUE(scratch_.exists("c/FD.SAV"));
}

// What is left of a typed line (a blank behind the name, its Enter) is no answer: the
// question waits for a key pressed after it, as DOS reads it from the keyboard.
TEST_F(TerminalCliTest, WhatIsLeftOfATypedLineIsNoAnswer) {
    const cli::TerminalResult r = cli::run_in_terminal(
        cli::zelkard_path(), options_,
        {{"rescue file: ", "c:\\fd.sav \r"}, {"repair the disk? ", "n", true}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.screen.find("Invalid response"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("repair the disk? No\r\nRepair aborted\r\n"), std::string::npos)
        << r.screen;
    EXPECT_TRUE(r.line_mode_restored);
}

TEST_F(TerminalCliTest, CtrlCAtAQuestionRestoresTheTerminal) {
    const cli::TerminalResult r =
        cli::run_in_terminal(cli::zelkard_path(), options_,
                             {{"rescue file: ", "c:\\fd.sav\r"}, {"repair the disk? ", "\x03"}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_TRUE(r.line_mode_restored);
    EXPECT_EQ(r.screen.find("Repair aborted"), std::string::npos);
}

// The usage pages wait on a terminal for one key, which is not echoed; without it the second
// page never comes.
TEST_F(TerminalCliTest, TheUsagePagesWaitForOneKeyBetweenThem) {
    options_.arguments = {};
    options_.time_limit = std::chrono::milliseconds(1500);
    const cli::TerminalResult waiting = cli::run_in_terminal(cli::zelkard_path(), options_, {});
    EXPECT_TRUE(waiting.timed_out);
    const std::string first_page_end = "\r\nPress <Enter>\r\n";
    ASSERT_GE(waiting.screen.size(), first_page_end.size());
    EXPECT_EQ(waiting.screen.substr(waiting.screen.size() - first_page_end.size()), first_page_end);

    options_.time_limit = std::chrono::milliseconds(10000);
    const cli::TerminalResult r =
        cli::run_in_terminal(cli::zelkard_path(), options_, {{"Press <Enter>\r\n", "x", true}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find(first_page_end + "\r\nZELKARD RESCUE <CREATE [destination]> "),
              std::string::npos)
        << r.screen;
    EXPECT_EQ(r.screen.substr(r.screen.size() - 6), "\r\n\r\n\r\n");
    EXPECT_TRUE(r.line_mode_restored);
}

// The help screen waits for no key on a terminal: it ends at once with status 0.
TEST_F(TerminalCliTest, TheHelpScreenEndsWithoutAKey) {
    options_.arguments = {"--help"};
    const cli::TerminalResult r = cli::run_in_terminal(cli::zelkard_path(), options_, {});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.screen.find("\r\nFIND "), std::string::npos) << r.screen;
    EXPECT_TRUE(r.line_mode_restored);
}

}  // namespace
