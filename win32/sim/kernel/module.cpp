// Module identity: the program module's handle and file name, and the system libraries whose
// functions a program looks up at run time (KERNEL32: the functions that only later systems
// have; NTDLL on the NT family).
#include <cstdint>
#include <cstring>
#include <set>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/sim_core.h"

namespace win32sim {
namespace {

// Where the program's image is loaded, which is its module handle.
const uintptr_t kProgramModule = 0x400000;

const char kDefaultModulePath[] = "C:\\PROGRAM.EXE";

std::string& module_path() {
    static std::string path = kDefaultModulePath;
    return path;
}

// Functions GetProcAddress does not give, as on a system that lacks them.
std::set<std::string>& missing_exports() {
    static std::set<std::string> names;
    return names;
}

const bool module_reset_registered = [] {
    on_reset([] {
        module_path() = kDefaultModulePath;
        missing_exports().clear();
    });
    return true;
}();

// The handles that stand for KERNEL32 and NTDLL.
char kernel32_image;
char ntdll_image;

}  // namespace

void set_module_file_name(const std::string& path) {
    module_path() = path;
}

void set_export_available(const std::string& name, bool available) {
    if (available) {
        missing_exports().erase(name);
    } else {
        missing_exports().insert(name);
    }
}

namespace kernel {
HMODULE program_module() {
    return reinterpret_cast<HMODULE>(kProgramModule);
}

bool is_program_module(HMODULE module) {
    return module == nullptr || reinterpret_cast<uintptr_t>(module) == kProgramModule;
}

HMODULE system_module(const std::string& name) {
    const std::string folded = fold(name);
    if (folded == "KERNEL32" || folded == "KERNEL32.DLL") {
        return reinterpret_cast<HMODULE>(&kernel32_image);
    }
    // The native layer below KERNEL32 belongs to the NT family alone.
    if ((folded == "NTDLL" || folded == "NTDLL.DLL") &&
        windows_version() != WindowsVersion::windows95) {
        return reinterpret_cast<HMODULE>(&ntdll_image);
    }
    return nullptr;
}
}  // namespace kernel

}  // namespace win32sim

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (lpModuleName == nullptr) {
        return win32sim::kernel::program_module();
    }
    if (HMODULE system = win32sim::kernel::system_module(lpModuleName)) {
        return system;
    }
    win32sim::kernel::set_last_error(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    if (!win32sim::kernel::is_program_module(hModule)) {
        return win32sim::kernel::fail(ERROR_MOD_NOT_FOUND);
    }
    const std::string& path = win32sim::module_path();
    if (nSize == 0) {
        return win32sim::kernel::fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (nSize > path.size()) {
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        win32sim::kernel::set_last_error(NO_ERROR);
        return static_cast<DWORD>(path.size());
    }
    // Cut to the buffer, without a terminating zero, as Wine (and Windows XP) do.
    std::memcpy(lpFilename, path.data(), nSize);
    win32sim::kernel::set_last_error(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    using win32sim::kernel::fail;
    const std::string name = win32sim::kernel::text_or_empty(lpProcName);
    if (hModule == reinterpret_cast<HMODULE>(&win32sim::ntdll_image)) {
        if (win32sim::missing_exports().count(name) == 0 && name == "NtSetInformationFile") {
            return reinterpret_cast<FARPROC>(
                reinterpret_cast<void (*)()>(&win32sim::kernel::NtSetInformationFile));
        }
        if (win32sim::missing_exports().count(name) == 0 && name == "NtQueryDirectoryFile") {
            return reinterpret_cast<FARPROC>(
                reinterpret_cast<void (*)()>(&win32sim::kernel::NtQueryDirectoryFile));
        }
        fail(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (hModule != reinterpret_cast<HMODULE>(&win32sim::kernel32_image)) {
        fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (win32sim::missing_exports().count(name) == 0) {
        if (name == "GetFinalPathNameByHandleA") {
            return reinterpret_cast<FARPROC>(
                reinterpret_cast<void (*)()>(&GetFinalPathNameByHandleA));
        }
        if (name == "SetFileInformationByHandle") {
            return reinterpret_cast<FARPROC>(
                reinterpret_cast<void (*)()>(&SetFileInformationByHandle));
        }
    }
    fail(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
