// The hosted PC's write sequences: SIGINT, SIGTERM and SIGQUIT that come during one are held
// until the end of the outermost, which then ends the process by that signal, after writing
// out what the console held back. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "pc/host/host_machine.h"
#include "pc/pc.h"

namespace {

struct Ending {
    std::string output;
    int wait_status = 0;
};

// Runs `body` in a child whose standard output is a pipe, with the console started.
template <typename Body>
Ending in_child(Body body) {
    int ends[2];
    if (::pipe(ends) != 0) {
        std::abort();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT ends it without a core file
        pc::host::start_console();
        body();
        pc::exit_program(0);
    }
    ::close(ends[1]);
    Ending e;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) {
        e.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    ::waitpid(child, &e.wait_status, 0);
    return e;
}

void say(const char* text) {
    pc::console_write(text, std::char_traits<char>::length(text));
}

TEST(HostWriteSequenceTest, AStopRequestWaitsForTheEndOfTheOutermostSequence) {
    for (int number : {SIGINT, SIGTERM, SIGQUIT}) {
        SCOPED_TRACE(number);
        const Ending e = in_child([number] {
            pc::begin_write_sequence();
            ::raise(number);
            say("written\n");
            pc::begin_write_sequence();
            pc::end_write_sequence();
            say("still written\n");
            say("held back, then written");  // no line end: the console holds it
            pc::end_write_sequence();
            say("never written\n");
        });
        EXPECT_TRUE(WIFSIGNALED(e.wait_status) && WTERMSIG(e.wait_status) == number)
            << e.wait_status;
        EXPECT_EQ(e.output, "written\nstill written\nheld back, then written");
    }
}

TEST(HostWriteSequenceTest, OutsideASequenceAStopRequestEndsTheProcessAtOnce) {
    const Ending e = in_child([] {
        pc::begin_write_sequence();
        pc::end_write_sequence();
        say("before\n");
        ::raise(SIGTERM);
        say("never written\n");
    });
    EXPECT_TRUE(WIFSIGNALED(e.wait_status) && WTERMSIG(e.wait_status) == SIGTERM);
    EXPECT_EQ(e.output, "before\n");
}

TEST(HostWriteSequenceTest, ASequenceWithoutARequestEndsNothing) {
    const Ending e = in_child([] {
        pc::begin_write_sequence();
        say("inside\n");
        pc::end_write_sequence();
        pc::end_write_sequence();  // one end too many changes nothing
        say("after\n");
    });
    EXPECT_TRUE(WIFEXITED(e.wait_status) && WEXITSTATUS(e.wait_status) == 0);
    EXPECT_EQ(e.output, "inside\nafter\n");
}

}  // namespace
