// The driver's way to the Linux side of the Wine machine: it starts the Linux program
// unix_helper (testbed/win/unix_helper.cpp) through Wine and waits for the answer the helper
// writes as its last act, never for the process itself (Wine may see a Unix program ended before
// its work is). The helper's control files live in a Unix folder of their own.
#pragma once

#include <string>
#include <vector>

namespace e2e {

class UnixSide {
public:
    // `helper` is the helper's path on the Linux side; `control` a Unix folder for its files.
    UnixSide(std::string helper, std::string control);

    // Runs one command to its end (at most `ms`); false, with `output` saying why, when it
    // failed or gave no answer in time. `output` is the helper's answer after its first line.
    bool run(const std::vector<std::string>& command, std::string& output, unsigned ms = 15000);

    // A command that goes on until stopped (exchange-loop, replace-new), with its READY and
    // STOP paths put in at `control_at`; true once it has begun (READY made).
    bool start(std::vector<std::string> command, size_t control_at, unsigned ms = 15000);
    // Stops it and waits for its answer; false when it failed or did not answer.
    bool stop(std::string& output, unsigned ms = 15000);
    bool running() const { return !stop_.empty(); }

private:
    std::string next_name(const char* what);
    bool wait_for_answer(const std::string& done, std::string& output, unsigned ms);
    void launch(const std::string& done, const std::vector<std::string>& command);

    std::string helper_;
    std::string control_;
    unsigned counter_ = 0;
    std::string done_, stop_;
};

}  // namespace e2e
