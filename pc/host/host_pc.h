// The hosted PC: disk images and block devices as BIOS drives, host folders as DOS drives,
// the terminal (or a pipe) as console. Configured by the ZELKARD_* environment variables.
#pragma once

#include <map>
#include <string>

namespace pc::host {

// Sets up the machine from the process environment. A setting that cannot be used ends the
// process with a message on standard error that names it (status 1), before anything else
// is written.
void start(int argc, char** argv);

// Sets up the machine from the given settings (name -> value) instead of the environment;
// answers an empty text, or the message that names the setting that cannot be used. Any
// earlier machine is closed first.
std::string configure(const std::map<std::string, std::string>& settings);

}  // namespace pc::host
