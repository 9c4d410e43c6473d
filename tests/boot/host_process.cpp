// Running programs for the boot tests; see host_process.h.
#include "host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace boot_test {

namespace {

using Clock = std::chrono::steady_clock;

// Marks the closed descriptor with -1, which run_process takes as "this pipe is finished": its
// loop leaves negative descriptors out of the poll, and a second call does nothing.
void close_quietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& environment,
                          const std::string& input, std::chrono::milliseconds limit) {
    // In each pair [0] is the read end and [1] the write end. O_CLOEXEC keeps them out of the
    // started program, while dup2 clears the flag on its copies 0, 1 and 2. Without it the program
    // would hold the write end of its own standard input and never see the end of it.
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
        ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execvp needs the closing null pointer. It returns only on failure, and the child then
        // leaves with 127, which the caller gets as an ordinary exit status.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    int to_child = in_pipe[1];
    int from_out = out_pipe[0];
    int from_err = err_pipe[0];
    ::signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    size_t written = 0;
    if (input.empty()) {
        close_quietly(to_child);
    }
    const Clock::time_point deadline = Clock::now() + limit;
    bool killed = false;
    // Ends when both output pipes are finished, not when the child exits: a background process
    // that inherited them keeps the loop going until the deadline.
    while (from_out >= 0 || from_err >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (from_out >= 0)
            fds[n++] = {from_out, POLLIN, 0};
        if (from_err >= 0)
            fds[n++] = {from_err, POLLIN, 0};
        if (to_child >= 0)
            fds[n++] = {to_child, POLLOUT, 0};
        // A wait that times out leaves every revents at 0, so the pass below does nothing and the
        // deadline is checked again.
        if (::poll(fds, n, static_cast<int>(std::min<long>(left.count(), 200))) < 0) {
            continue;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == to_child) {
                const ssize_t w = ::write(to_child, input.data() + written, input.size() - written);
                if (w > 0) {
                    written += static_cast<size_t>(w);
                }
                // With SIGPIPE ignored, a program that no longer reads its input shows up here as
                // a failed write. The rest of the input is dropped, and its output is still
                // collected.
                if (w < 0 || written == input.size()) {
                    close_quietly(to_child);
                }
                continue;
            }
            char buffer[4096];
            const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& sink = fds[i].fd == from_out ? result.output : result.errors;
            if (r > 0) {
                sink.append(buffer, static_cast<size_t>(r));
            } else if (fds[i].fd == from_out) {
                close_quietly(from_out);
            } else {
                close_quietly(from_err);
            }
        }
    }
    close_quietly(to_child);
    close_quietly(from_out);
    close_quietly(from_err);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // Only a normal exit sets the status: `exit 3` gives 3, while a program ended by a signal
    // keeps the -1.
    if (!killed && WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    }
    return result;
}

ProcessResult run_shell(const std::string& command, std::chrono::milliseconds limit) {
    // With set -e the first failing command ends the shell, so "false; true" reports 1 rather than
    // 0.
    return run_process({"bash", "-c", "set -e; " + command}, {}, "", limit);
}

ScratchDirectory::ScratchDirectory() {
    // mkdtemp replaces the six X in place, so the string must be modifiable and holds the real
    // name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelkard-boot-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // The overload with an error code does not throw for a file it cannot remove, as a destructor
    // must not.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<unsigned char> read_bytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes, long offset) {
    // Opening for both reading and writing keeps the existing contents, so bytes around the
    // written range survive. That mode fails on a missing file, which the second open creates.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) {
        out.open(path, std::ios::binary | std::ios::out);
    }
    out.seekp(offset);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace boot_test
