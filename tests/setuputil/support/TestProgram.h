// A program the CExecute tests start: it writes how it was started into a report file
// ("<current directory>|<show command>", the show command 10 when none was given) and then
// shows a top-level window with the given title until that window is asked to close, which
// ends the program. Natively it is a simulated program, under Wine a real one.
#pragma once

#include <string>

namespace setuputil_test {

// Makes the program startable on this machine (after StartMachine).
void InstallTestProgram();
// The command line that starts it; report path and title must not contain blanks.
std::string TestProgramCommand(const std::string& reportPath, const std::string& title);

}  // namespace setuputil_test
