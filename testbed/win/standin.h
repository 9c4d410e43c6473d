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

// Registers a window class with a window-coloured background and creates a top-level window
// of it (not shown yet); NULL when that fails.
HWND create_top_window(const char* class_name, WNDPROC procedure, const char* title, int x, int y,
                       int width, int height);
// How a stand-in's window ends: WM_CLOSE reports `close_line` and destroys the window,
// WM_DESTROY ends the message loop; every other message goes to DefWindowProcA.
LRESULT closing_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            const char* close_line);
// Dispatches the thread's messages until WM_QUIT.
void run_message_loop();

// A product program: shows a top-level window with this title, holds the files (relative to its
// own folder) and, once its window has been told to close, goes on holding them for `linger_ms`
// before it ends. Reports its start (current directory and show command), the close request
// and the moment it lets go of its files. Returns the exit code.
int run_product_program(const char* title, const std::vector<std::string>& files, DWORD linger_ms);

}  // namespace standin
