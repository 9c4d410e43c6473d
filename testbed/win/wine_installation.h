// The end-to-end driver's view of the Wine machine: it lays out a VELDOR installation
// (registry, files, DOSSTART.BAT, C:\VELDOR.SYS, the stand-in programs), runs VL95UNST.EXE while
// answering the windows it meets, and reads the machine back afterwards. Everything it makes it
// also removes, so runs do not depend on each other.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// ---- Registry -----------------------------------------------------------------------------
void set_string(HKEY root, const std::string& key, const std::string& name,
                const std::string& text);
void make_key(HKEY root, const std::string& key);
bool key_exists(HKEY root, const std::string& key);
bool value_exists(HKEY root, const std::string& key, const std::string& name);
std::string read_string(HKEY root, const std::string& key, const std::string& name);
// Removes the key with everything below it; a missing key is fine.
void delete_tree(HKEY root, const std::string& key);
void delete_value(HKEY root, const std::string& key, const std::string& name);

// ---- Files --------------------------------------------------------------------------------
void write_file(const std::string& path, const std::string& contents,
                DWORD attributes = FILE_ATTRIBUTE_NORMAL);
std::string read_file(const std::string& path);
// The lines of a text, each ended by LF or CR LF (the ends are not kept).
std::vector<std::string> lines_of(const std::string& text);
bool file_exists(const std::string& path);
// Removes a directory with everything in it, clearing read-only attributes; missing is fine.
void remove_tree(const std::string& path);
// Every entry below a directory, as sorted relative paths; directories end with a backslash.
std::vector<std::string> list_tree(const std::string& path);
// A path of the Linux side (as the build knows its outputs) seen from Wine, on drive Z:.
std::string from_host_path(const std::string& host_path);
std::string windows_directory();  // without a trailing backslash

// ---- Unix links (Wine only) -----------------------------------------------------------------
// The Unix path of a Windows path, as Wine maps it; empty when it has none.
std::string unix_path_of(const std::string& windows_path);
// Makes `windows_path` a Unix symbolic link to `unix_target` (ln -s, started through Wine,
// which runs Unix programs too); false when the link is not there afterwards.
bool make_unix_link(const std::string& windows_path, const std::string& unix_target);
// Removes the link itself (rm), never what it points to.
void remove_unix_link(const std::string& windows_path);

// ---- Programs and windows -----------------------------------------------------------------
struct Started {
    HANDLE process = NULL;
    DWORD process_id = 0;
};
Started start(const std::string& command_line, const std::string& directory);
// Waits up to `ms` for a top-level window with this title (and class, when given).
HWND wait_for_window(const char* window_class, const char* title, DWORD ms);
// Sends WM_CLOSE to every top-level window with this title.
void close_windows(const char* title);
// A message box seen while a program ran: caption and text.
struct Box {
    std::string caption;
    std::string text;
};
// What to press in a box: IDOK, IDYES, IDNO, IDRETRY, IDCANCEL ...
using BoxAnswer = int (*)(const Box& box);
// Runs until the process ends (or `timeout_ms` passes: then it is ended and false returned),
// answering every message box of the machine on the way with `answer` and keeping what it saw.
bool run_answering(const Started& program, BoxAnswer answer, DWORD timeout_ms,
                   std::vector<Box>& boxes);
// The same, telling `on_status` each new text of VL95UNST's progress window as soon as it is
// seen: the moments between its stages.
using StatusWatch = std::function<void(const std::string& status)>;
bool run_answering(const Started& program, BoxAnswer answer, DWORD timeout_ms,
                   std::vector<Box>& boxes, const StatusWatch& on_status);
// Ends every process whose executable has one of these names (any case) and waits for it:
// what a run left running would otherwise hold files and the test's output open.
void end_programs(const std::vector<std::string>& exe_names);
// Ends the programs of these names until none is running (one may start another as it ends),
// for at most `ms`; false when some still ran then.
bool end_programs_until_none_run(const std::vector<std::string>& exe_names, DWORD ms);
// Waits for a process to end; false when it has not after `ms`.
bool wait_for_exit(const Started& program, DWORD ms);

}  // namespace e2e
