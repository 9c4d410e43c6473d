// The program module's file name.
#include <cstring>

#include "win32/sim/kernel_internal.h"
#include "win32/sim/machine.h"
#include "win32/sim/sim_core.h"
#include "win32/sim/user_resources.h"

namespace win32sim {
namespace {

const char kDefaultModulePath[] = "C:\\PROGRAM.EXE";

std::string& module_path() {
    static std::string path = kDefaultModulePath;
    return path;
}

const bool registered = [] {
    on_reset([] { module_path() = kDefaultModulePath; });
    return true;
}();

}  // namespace

void set_module_file_name(const std::string& path) {
    module_path() = path;
}

}  // namespace win32sim

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    if (!win32sim::res::is_program_module(hModule))
        return win32sim::kernel::fail(ERROR_MOD_NOT_FOUND);
    const std::string& path = win32sim::module_path();
    if (nSize == 0)
        return win32sim::kernel::fail(ERROR_INSUFFICIENT_BUFFER);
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
