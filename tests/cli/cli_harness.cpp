#include "cli_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace cli {
namespace {

void close_quietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

[[noreturn]] void exec_child(const std::string& program, const RunOptions& options, int in, int out,
                             int err) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
        ::_exit(126);
    }
    std::vector<std::string> args = {program};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (const auto& [name, value] : options.environment) {
        env.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// The exit status or the ending signal of a child, from its waitpid status.
void take_end(int wait_status, int& exit_status, int& ending_signal) {
    if (WIFEXITED(wait_status)) {
        exit_status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        ending_signal = WTERMSIG(wait_status);
    }
}

}  // namespace

std::string zelkard_path() {
    return ZELKARD_EXE;
}

RunResult run_program(const std::string& program, const RunOptions& options) {
    RunResult result;
    // A child that ends before it has read all its input must not end the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    int err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        result.err = std::string("harness: pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        exec_child(program, options, in[0], out[1], err[1]);
    }
    close_quietly(in[0]);
    close_quietly(out[1]);
    close_quietly(err[1]);
    if (child < 0) {
        close_quietly(in[1]);
        close_quietly(out[0]);
        close_quietly(err[0]);
        result.err = std::string("harness: fork: ") + std::strerror(errno);
        return result;
    }
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    if (options.input.empty()) {
        close_quietly(in[1]);
    }

    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    while (out[0] >= 0 || err[0] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
            break;
        }
        pollfd fds[3];
        nfds_t n = 0;
        for (int fd : {out[0], err[0], in[1]}) {
            if (fd >= 0) {
                fds[n++] = pollfd{fd, static_cast<short>(fd == in[1] ? POLLOUT : POLLIN), 0};
            }
        }
        const int ready = ::poll(fds, n, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == in[1]) {
                const ssize_t w =
                    ::write(in[1], options.input.data() + written, options.input.size() - written);
                if (w > 0) {
                    written += static_cast<size_t>(w);
                }
                if (w < 0 || written == options.input.size()) {
                    close_quietly(in[1]);  // also when the child stopped reading
                }
                continue;
            }
            char buffer[4096];
            const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
            const bool is_out = fds[i].fd == out[0];
            if (r > 0) {
                (is_out ? result.out : result.err).append(buffer, static_cast<size_t>(r));
            } else {
                close_quietly(is_out ? out[0] : err[0]);
            }
        }
    }
    close_quietly(in[1]);
    close_quietly(out[0]);
    close_quietly(err[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    take_end(status, result.status, result.signal);
    return result;
}

TerminalResult run_in_terminal(const std::string& program, const RunOptions& options,
                               const std::vector<TerminalStep>& steps) {
    TerminalResult result;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        result.screen = std::string("harness: openpty: ") + std::strerror(errno);
        return result;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        exec_child(program, options, slave, slave, slave);
    }
    // The harness keeps its end of the slave open, so that the terminal's settings can be
    // read after the program has ended.
    size_t step = 0;
    size_t searched_from = 0;
    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    int status = 0;
    bool ended = false;
    while (!ended) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t r = ::read(master, buffer, sizeof buffer);
            if (r > 0) {
                result.screen.append(buffer, static_cast<size_t>(r));
            }
        }
        while (step < steps.size()) {
            const size_t at = result.screen.find(steps[step].wait_for, searched_from);
            if (at == std::string::npos) {
                break;
            }
            struct termios now {};
            if (steps[step].when_reading_keys &&
                (::tcgetattr(slave, &now) != 0 || (now.c_lflag & ICANON) != 0)) {
                break;  // looked at again after the next poll
            }
            searched_from = at + steps[step].wait_for.size();
            if (::write(master, steps[step].type.data(), steps[step].type.size()) < 0) {
                break;
            }
            ++step;
        }
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    // What the program wrote last.
    pollfd fd{master, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0) {
        char buffer[4096];
        const ssize_t r = ::read(master, buffer, sizeof buffer);
        if (r <= 0) {
            break;
        }
        result.screen.append(buffer, static_cast<size_t>(r));
    }
    struct termios after {};
    result.line_mode_restored =
        ::tcgetattr(slave, &after) == 0 && (after.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
    ::close(master);
    ::close(slave);
    take_end(status, result.status, result.signal);
    return result;
}

RunResult run_zelkard(const RunOptions& options) {
    return run_program(zelkard_path(), options);
}

}  // namespace cli
