// What the Win32 stand-ins share: the folder they run from, holding files the way a running
// program does, the report that tells the end-to-end driver what happened, and the small
// top-level window that each product program shows and closes on WM_CLOSE.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// The folder of the running executable, ending in a backslash.
std::string module_directory();
// The file name of the running executable, without its folder.
std::string module_name();
// The command line after the program's own name, with surrounding blanks removed.
std::string arguments();
// The value of "/NAME:VALUE" among the arguments, or `fallback`.
int option(const std::string& name, int fallback);

// Appends one line to the report named by VELDOR_TESTBED_REPORT (nothing when unset), prefixed
// with the executable's name.
void report(const std::string& line);

// Opens the file for reading with no sharing, so that nobody else can open or delete it while
// the handle lives: that is how a loaded library or a running program looks to others.
HANDLE hold_file(const std::string& path);

// A product program: shows a top-level window with this title, holds the files (relative to its
// own folder) and, once its window has been told to close, goes on holding them for `linger_ms`
// before it ends. Reports its start (current directory and show command), the close request
// and the moment it lets go of its files. Returns the exit code.
int run_product_program(const char* title, const std::vector<std::string>& files, DWORD linger_ms);

}  // namespace standin
