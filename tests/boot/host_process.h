// Runs a program to its end with a given environment and standard input, bounded in time,
// and collects its standard output and exit status.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace boot_test {

struct ProcessResult {
    int status = -1;     // the exit status, or -1 when it did not exit by itself in time
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs argv[0] (searched in PATH) with the current environment plus `environment`; what it
// has not done within `limit` is ended (SIGKILL to its own PID).
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& environment,
                          const std::string& input,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs a shell command line (bash -c) the same way; for the image tools of the tests.
ProcessResult run_shell(const std::string& command,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));

// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<unsigned char> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes, long offset = 0);

}  // namespace boot_test
