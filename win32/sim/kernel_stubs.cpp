// Placeholders for the parts of the kernel that are not yet simulated: each fails with
// ERROR_CALL_NOT_IMPLEMENTED.
#include "win32/sim/machine.h"
#include "win32/sim/win_kernel.h"

namespace {
DWORD g_last_error = 0;
BOOL fail() {
    g_last_error = ERROR_CALL_NOT_IMPLEMENTED;
    return FALSE;
}
LONG fail_reg() { return ERROR_CALL_NOT_IMPLEMENTED; }
}  // namespace

DWORD WINAPI GetLastError(VOID) { return g_last_error; }
VOID WINAPI SetLastError(DWORD e) { g_last_error = e; }
BOOL WINAPI CloseHandle(HANDLE) { return fail(); }
HANDLE WINAPI CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    fail();
    return INVALID_HANDLE_VALUE;
}
BOOL WINAPI ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return fail(); }
BOOL WINAPI WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { return fail(); }
DWORD WINAPI SetFilePointer(HANDLE, LONG, PLONG, DWORD) {
    fail();
    return INVALID_SET_FILE_POINTER;
}
DWORD WINAPI GetFileSize(HANDLE, LPDWORD) {
    fail();
    return INVALID_FILE_SIZE;
}
BOOL WINAPI SetEndOfFile(HANDLE) { return fail(); }
BOOL WINAPI FlushFileBuffers(HANDLE) { return fail(); }
BOOL WINAPI DeleteFileA(LPCSTR) { return fail(); }
BOOL WINAPI CopyFileA(LPCSTR, LPCSTR, BOOL) { return fail(); }
BOOL WINAPI MoveFileA(LPCSTR, LPCSTR) { return fail(); }
DWORD WINAPI GetFileAttributesA(LPCSTR) {
    fail();
    return INVALID_FILE_ATTRIBUTES;
}
BOOL WINAPI SetFileAttributesA(LPCSTR, DWORD) { return fail(); }
BOOL WINAPI CreateDirectoryA(LPCSTR, LPSECURITY_ATTRIBUTES) { return fail(); }
BOOL WINAPI RemoveDirectoryA(LPCSTR) { return fail(); }
HANDLE WINAPI FindFirstFileA(LPCSTR, LPWIN32_FIND_DATAA) {
    fail();
    return INVALID_HANDLE_VALUE;
}
BOOL WINAPI FindNextFileA(HANDLE, LPWIN32_FIND_DATAA) { return fail(); }
BOOL WINAPI FindClose(HANDLE) { return fail(); }
UINT WINAPI GetWindowsDirectoryA(LPSTR, UINT) { return fail(); }
UINT WINAPI GetSystemDirectoryA(LPSTR, UINT) { return fail(); }
DWORD WINAPI GetTempPathA(DWORD, LPSTR) { return fail(); }
DWORD WINAPI GetCurrentDirectoryA(DWORD, LPSTR) { return fail(); }
BOOL WINAPI SetCurrentDirectoryA(LPCSTR) { return fail(); }
int _chdir(const char*) { return -1; }
LONG WINAPI RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) { return fail_reg(); }
LONG WINAPI RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                            PHKEY, LPDWORD) {
    return fail_reg();
}
LONG WINAPI RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, CONST BYTE*, DWORD) { return fail_reg(); }
LONG WINAPI RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
    return fail_reg();
}
LONG WINAPI RegEnumKeyExA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, PFILETIME) {
    return fail_reg();
}
LONG WINAPI RegEnumValueA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
    return fail_reg();
}
LONG WINAPI RegDeleteKeyA(HKEY, LPCSTR) { return fail_reg(); }
LONG WINAPI RegDeleteValueA(HKEY, LPCSTR) { return fail_reg(); }
LONG WINAPI RegCloseKey(HKEY) { return fail_reg(); }
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA) { return fail(); }
DWORD WINAPI GetVersion(VOID) { return 0; }
VOID WINAPI Sleep(DWORD ms) { win32sim::advance(ms); }
DWORD WINAPI SleepEx(DWORD ms, BOOL) {
    win32sim::advance(ms);
    return 0;
}
DWORD WINAPI GetTickCount(VOID) { return static_cast<DWORD>(win32sim::now_ms()); }
DWORD WINAPI WaitForSingleObject(HANDLE, DWORD) {
    fail();
    return WAIT_FAILED;
}
BOOL WINAPI CreateProcessA(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                           DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION) {
    return fail();
}
DWORD WINAPI SuspendThread(HANDLE) {
    fail();
    return static_cast<DWORD>(-1);
}
DWORD WINAPI ResumeThread(HANDLE) {
    fail();
    return static_cast<DWORD>(-1);
}
DWORD WINAPI GetProcessVersion(DWORD) { return 0; }
BOOL WINAPI GetExitCodeProcess(HANDLE, LPDWORD) { return fail(); }
BOOL WINAPI TerminateProcess(HANDLE, UINT) { return fail(); }
HANDLE WINAPI GetCurrentProcess(VOID) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
HANDLE WINAPI GetCurrentThread(VOID) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
DWORD WINAPI GetCurrentProcessId(VOID) { return 1; }
DWORD WINAPI GetCurrentThreadId(VOID) { return 2; }

namespace win32sim {
void set_windows_version(WindowsVersion) {}
WindowsVersion windows_version() { return WindowsVersion::windows95; }
void set_registry_deletion(KeyDeletion) {}
void set_windows_directory(const std::string&) {}
void make_directory(const std::string&) {}
void make_file(const std::string&, const std::string&, DWORD) {}
bool file_exists(const std::string&) { return false; }
bool directory_exists(const std::string&) { return false; }
std::string file_contents(const std::string&) { return {}; }
DWORD file_attributes(const std::string&) { return INVALID_FILE_ATTRIBUTES; }
std::vector<std::string> directory_tree(const std::string&) { return {}; }
void hold_file(const std::string&, FileHold) {}
void release_file(const std::string&) {}
void make_key(HKEY, const std::string&) {}
void set_value(HKEY, const std::string&, const std::string&, DWORD, const std::string&) {}
void set_string(HKEY, const std::string&, const std::string&, const std::string&) {}
void set_dword(HKEY, const std::string&, const std::string&, DWORD) {}
bool key_exists(HKEY, const std::string&) { return false; }
bool value_exists(HKEY, const std::string&, const std::string&) { return false; }
std::string value_bytes(HKEY, const std::string&, const std::string&) { return {}; }
std::vector<std::string> sub_keys(HKEY, const std::string&) { return {}; }
std::string root_name(HKEY) { return {}; }
void register_program(const std::string&, ProgramBehaviour) {}
DWORD start_program(const std::string&, const std::string&) { return 0; }
Process* find_process(DWORD) { return nullptr; }
std::vector<Process*> processes() { return {}; }
DWORD own_process_id() { return 1; }
namespace behaviour {
ProgramBehaviour holds(std::vector<std::string>, FileHold) { return {}; }
ProgramBehaviour exits_after(uint64_t, DWORD) { return {}; }
ProgramBehaviour all(std::vector<ProgramBehaviour>) { return {}; }
}  // namespace behaviour
}  // namespace win32sim
