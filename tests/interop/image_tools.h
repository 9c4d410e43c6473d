// The real image tools (sfdisk, mkfs.fat, fsck.fat, mtools) run from the tests through a
// shell, with a plain PATH that holds the system folders where Debian puts them.
#pragma once

#include <string>

#include "tests/cli/cli_harness.h"

namespace image_tools {

// Runs `command` with bash -e; answers its output and status.
inline cli::RunResult shell(const std::string& command) {
    cli::RunOptions options;
    options.arguments = {"-e", "-c", command};
    options.environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                           {"MTOOLS_SKIP_CHECK", "1"},
                           {"HOME", "/nonexistent"}};
    options.time_limit = std::chrono::seconds(30);
    return cli::run_program("/bin/bash", options);
}

// `text` in single quotes for the shell.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

}  // namespace image_tools
