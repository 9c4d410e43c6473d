// The test-control side of the simulated machine's kernel: what a test sets up before the code
// under test runs (the Windows version, drives and files, registry contents, programs that can
// be started) and what it looks at afterwards. win32sim::reset() (sim_core.h) gives a new
// machine: Windows NT 4.0 (as the Wine prefix answers), drive C: with C:\WINDOWS (and its
// SYSTEM and TEMP folders), an empty registry with its roots,
// no programs. Paths are Windows paths ("C:\DIR\FILE"); names compare without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/sim/sim_core.h"
#include "win32/sim/kernel/kernel_api.h"

namespace win32sim {

// ---- Version ---------------------------------------------------------------------------------
enum class WindowsVersion {
    windows95,  // 4.0.950, VER_PLATFORM_WIN32_WINDOWS
    nt4,        // 4.0.1381, VER_PLATFORM_WIN32_NT
};
// Chooses what GetVersionExA reports. The registry's deletion semantics follow, unless chosen
// apart with set_registry_deletion.
void set_windows_version(WindowsVersion version);
WindowsVersion windows_version();

enum class KeyDeletion {
    follow_version,  // NT semantics on NT, Windows 95 semantics on Windows 95
    nt,              // RegDeleteKeyA refuses a key with sub-keys (ERROR_ACCESS_DENIED)
    windows95,       // RegDeleteKeyA deletes the key with its whole tree
};
void set_registry_deletion(KeyDeletion semantics);

// ---- The program module -------------------------------------------------------------------
// The path GetModuleFileNameA reports for the program module (default C:\PROGRAM.EXE).
void set_module_file_name(const std::string& path);
// Whether GetProcAddress gives KERNEL32's or NTDLL's function of that name (every function
// the machine has, until a test takes one away: Windows 95 and NT 4 lack
// GetFinalPathNameByHandleA). NTDLL (NtSetInformationFile) is there on the NT family only.
void set_export_available(const std::string& name, bool available);

// ---- Drives, directories and files -----------------------------------------------------------
// The Windows directory that GetWindowsDirectoryA reports (default C:\WINDOWS); it is created.
void set_windows_directory(const std::string& path);
// Creates a directory and every missing parent (drives come into being as needed).
void make_directory(const std::string& path);
// Creates or replaces a file with these bytes and attributes; missing parents are created.
void make_file(const std::string& path, const std::string& contents = std::string(),
               DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
bool file_exists(const std::string& path);       // a file (not a directory) of that name
bool directory_exists(const std::string& path);  // a directory (or a drive's root)
// The file's bytes; empty for a missing file.
std::string file_contents(const std::string& path);
// INVALID_FILE_ATTRIBUTES for a missing entry.
DWORD file_attributes(const std::string& path);
// Every entry below a directory, depth first in the system order, as paths relative to it;
// directories end with a backslash. Empty for a missing directory.
std::vector<std::string> directory_tree(const std::string& path);

// Makes `path` a symbolic link to `target` (a full path, which need not exist): to a
// directory (a directory link or junction) or to a file. Paths through it lead to the
// target; deleting or removing it removes the link alone (as Windows does; RemoveDirectoryA
// refuses a link whose target holds something, as Wine 8 does with a Unix link). `reported`
// false makes listings and GetFileAttributesA show it without FILE_ATTRIBUTE_REPARSE_POINT,
// as a plain directory or file, which is how Wine 8 shows a Unix link to a file; DeleteFileA
// then deletes the file it points to, as Wine 8 does.
void make_link(const std::string& path, const std::string& target, bool directory = true,
               bool reported = true);

// Makes an entry in `directory` (created as needed) under a name that Win32 cannot address as
// it stands (holding \\ / : * ? " < > |, or ending in a dot or blank), as Wine lists a Unix
// name: listings show it as it is, and a path built from it reaches another entry or none.
void make_unaddressable_entry(const std::string& directory, const std::string& name,
                              bool is_directory = false,
                              const std::string& contents = std::string());

// How CreateFileA treats FILE_FLAG_OPEN_REPARSE_POINT on a link: ignored and the target
// opened (false, the default, as Wine 8 does with a Unix link), or the link itself opened
// (true, as Windows Vista and later do): its handle then names the link, reports
// FILE_ATTRIBUTE_REPARSE_POINT and deletes the link alone. A link made with `reported` false
// is followed either way.
void set_links_open_as_links(bool as_links);

// Runs the action once, right after the next listing through a handle (NtQueryDirectoryFile)
// of that directory has answered: a test changes the directory between a listing and what
// the program does with it.
void after_next_listing(const std::string& directory, std::function<void()> action);
// How many listings through a handle of that directory began since the reset: calls of
// NtQueryDirectoryFile that answer from its first entry.
size_t listings_begun(const std::string& directory);

// The value ExpandEnvironmentStringsA gives for %name% (empty: the variable is removed).
// After a reset: SystemDrive C:, SystemRoot and windir the Windows directory.
void set_environment_variable(const std::string& name, const std::string& value);

// How another program keeps a file busy.
enum class FileHold {
    open,    // open with share mode 0: nobody can open or delete it
    loaded,  // a running .exe or loaded DLL: readable, but write access and deletion refused
};
// Makes the file busy as if a program outside the test held it, until release_file. The file
// need not exist yet (a later make_file keeps the hold).
void hold_file(const std::string& path, FileHold how = FileHold::open);
// Ends every hold on the file that hold_file or a program placed; records
// "released PATH" when there was one.
void release_file(const std::string& path);

// ---- Registry --------------------------------------------------------------------------------
// Key paths are relative to the root, without a leading backslash ("Software\Orvane").
void make_key(HKEY root, const std::string& key_path);
void set_value(HKEY root, const std::string& key_path, const std::string& name, DWORD type,
               const std::string& bytes);
// A REG_SZ value: the text and its terminating zero.
void set_string(HKEY root, const std::string& key_path, const std::string& name,
                const std::string& text);
void set_dword(HKEY root, const std::string& key_path, const std::string& name, DWORD value);
bool key_exists(HKEY root, const std::string& key_path);
bool value_exists(HKEY root, const std::string& key_path, const std::string& name);
// The value's bytes; empty when it does not exist.
std::string value_bytes(HKEY root, const std::string& key_path, const std::string& name);
// The sub-key names of a key, in the order RegEnumKeyExA lists them.
std::vector<std::string> sub_keys(HKEY root, const std::string& key_path);
// "HKEY_CURRENT_USER" ... for a root; the machine names keys this way in faults and transcript.
std::string root_name(HKEY root);

// ---- Programs and processes ------------------------------------------------------------------
// What a running simulated program can do. A behaviour receives it at the program's start and
// may keep it (it stays valid after the process has ended; its actions then do nothing).
class Process {
public:
    virtual ~Process() = default;
    virtual DWORD process_id() const = 0;
    virtual DWORD thread_id() const = 0;
    virtual const std::string& program_path() const = 0;  // as registered
    virtual const std::string& command_line() const = 0;
    virtual const std::string& current_directory() const = 0;
    // wShowWindow when STARTF_USESHOWWINDOW was given, else SW_SHOWDEFAULT.
    virtual WORD show_command() const = 0;
    virtual bool running() const = 0;
    virtual DWORD suspend_count() const = 0;
    // Runs `action` after `ms` of virtual time during which the main thread was not
    // suspended: a suspension holds the countdown still, a resumption lets it go on.
    virtual void after(uint64_t ms, std::function<void(Process&)> action) = 0;
    // Keeps a file busy until release_file or the program's exit.
    virtual void hold_file(const std::string& path, FileHold how = FileHold::open) = 0;
    // Ends this program's hold; records "released PATH" (prefixed by the program).
    virtual void release_file(const std::string& path) = 0;
    // Ends the process with this exit code: its files are released, its windows go
    // (notify_process_exit), waiters wake.
    virtual void exit(DWORD exit_code) = 0;
    // Adds a line "program PATH TEXT" to the transcript.
    virtual void note(const std::string& text) = 0;
};

// Runs when the program starts (inside CreateProcessA, or start_program).
using ProgramBehaviour = std::function<void(Process&)>;

// Makes `path` (an executable's full path) a program that CreateProcessA can start. A program
// with no behaviour starts and runs until it is ended.
void register_program(const std::string& path, ProgramBehaviour behaviour = ProgramBehaviour());
// Starts a registered program as if it had been running before the test (no CreateProcessA,
// nothing recorded); returns its process id, 0 when the path is not registered.
DWORD start_program(const std::string& path, const std::string& command_line = std::string());
// The process with that id (running or ended), or nullptr.
Process* find_process(DWORD process_id);
// Every process started since the reset, in start order.
std::vector<Process*> processes();
// The process id of the code under test (what GetCurrentProcessId answers).
DWORD own_process_id();

// Helpers for the usual scripted behaviours.
namespace behaviour {
// Holds the files (share mode 0) for the program's life.
ProgramBehaviour holds(std::vector<std::string> paths, FileHold how = FileHold::open);
// Exits with `exit_code` after `ms` of running time.
ProgramBehaviour exits_after(uint64_t ms, DWORD exit_code = 0);
// Runs each behaviour in turn.
ProgramBehaviour all(std::vector<ProgramBehaviour> parts);
}  // namespace behaviour

}  // namespace win32sim
