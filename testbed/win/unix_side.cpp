/*
 * Talks to the Unix helper through files alone: a command gets a fresh answer path, the helper is
 * launched with it, and that path is polled until the answer appears. A command that ends by
 * itself does all this in one call. A lasting one is split: start() waits for the ready file and
 * leaves the stop and answer paths in the object, and stop() uses them up. One lasting command can
 * be followed at a time, though run() may be called meanwhile, as its answer path is its own.
 */
#include "testbed/win/unix_side.h"

#include <windows.h>

#include "testbed/win/wine_installation.h"

namespace e2e {

namespace {

// How Wine splits a command line into the Unix program's arguments: quoted, with no quote or
// trailing backslash inside (none of the driver's arguments holds one).
std::string quoted(const std::string& argument) {
    return "\"" + argument + "\"";
}

bool exists_on_unix_side(const std::string& unix_path) {
    return GetFileAttributesA(from_host_path(unix_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

UnixSide::UnixSide(std::string helper, std::string control)
    : helper_(std::move(helper)), control_(std::move(control)) {
    CreateDirectoryA(from_host_path(control_.substr(0, control_.find_last_of('/'))).c_str(), NULL);
    CreateDirectoryA(from_host_path(control_).c_str(), NULL);
}

std::string UnixSide::next_name(const char* what) {
    return control_ + "/" + what + "-" + std::to_string(++counter_);
}

void UnixSide::launch(const std::string& done, const std::vector<std::string>& command) {
    std::string line = from_host_path(helper_) + " " + quoted(done);
    for (const std::string& argument : command) {
        line += " " + quoted(argument);
    }
    Started program = e2e::start(line, "C:\\");
    if (program.process != NULL) {
        // Closing the handle does not end the program; the answer file alone tells when it is
        // done.
        CloseHandle(program.process);
    }
}

bool UnixSide::wait_for_answer(const std::string& done, std::string& output, unsigned ms) {
    const DWORD start_tick = GetTickCount();
    while (!exists_on_unix_side(done)) {
        if (GetTickCount() - start_tick > ms) {
            output = "no answer from the helper";
            return false;
        }
        Sleep(5);
    }
    std::string answer = read_file(from_host_path(done));
    DeleteFileA(from_host_path(done).c_str());
    size_t first_end = answer.find('\n');
    // "ok\nlink\n" gives true and "link\n"; "failed: a folder\n" gives false and stays whole, so
    // that the reason reaches the caller.
    bool ok = answer.compare(0, 3, "ok\n") == 0;
    output = ok ? answer.substr(first_end + 1) : answer;
    return ok;
}

bool UnixSide::run(const std::vector<std::string>& command, std::string& output, unsigned ms) {
    const std::string done = next_name("done");
    launch(done, command);
    return wait_for_answer(done, output, ms);
}

bool UnixSide::start(std::vector<std::string> command, size_t control_at, unsigned ms) {
    const std::string ready = next_name("ready");
    stop_ = next_name("stop");
    done_ = next_name("done");
    // With control_at 3, {exchange-loop, A, B} becomes {exchange-loop, A, B, ready, stop}. The
    // position must not exceed the command's size.
    command.insert(command.begin() + static_cast<long>(control_at), {ready, stop_});
    launch(done_, command);
    const DWORD start_tick = GetTickCount();
    while (!exists_on_unix_side(ready)) {
        // An answer before the ready file means that the command ended without beginning. Both
        // paths stay set, so stop() can still fetch the reason.
        if (exists_on_unix_side(done_) || GetTickCount() - start_tick > ms) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

bool UnixSide::stop(std::string& output, unsigned ms) {
    if (stop_.empty()) {
        output = "not running";
        return false;
    }
    write_file(from_host_path(stop_), "stop\n");
    bool ok = wait_for_answer(done_, output, ms);
    stop_.clear();
    done_.clear();
    return ok;
}

}  // namespace e2e
