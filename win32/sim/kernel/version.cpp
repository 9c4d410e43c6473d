// The Windows version that the simulated machine reports.
#include <cstring>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/sim_core.h"

namespace win32sim {
namespace {

WindowsVersion& version() {
    static WindowsVersion current = WindowsVersion::nt4;
    return current;
}

const bool version_reset_registered = [] {
    on_reset([] { version() = WindowsVersion::nt4; });
    return true;
}();

}  // namespace

void set_windows_version(WindowsVersion v) {
    version() = v;
}
WindowsVersion windows_version() {
    return version();
}

}  // namespace win32sim

using namespace win32sim;

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    // OSVERSIONINFOA (148 bytes) and OSVERSIONINFOEXA (156 bytes) are accepted.
    if (!lpVersionInformation || (lpVersionInformation->dwOSVersionInfoSize != 148 &&
                                  lpVersionInformation->dwOSVersionInfoSize != 156)) {
        return kernel::fail(ERROR_INSUFFICIENT_BUFFER);
    }
    OSVERSIONINFOA& info = *lpVersionInformation;
    std::memset(&info.dwMajorVersion, 0, sizeof info - sizeof info.dwOSVersionInfoSize);
    info.dwMajorVersion = 4;
    info.dwMinorVersion = 0;
    if (windows_version() == WindowsVersion::windows95) {
        // Windows 95 keeps the version in the build number's high word.
        info.dwBuildNumber = 0x040003B6;
        info.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    } else {
        info.dwBuildNumber = 1381;
        info.dwPlatformId = VER_PLATFORM_WIN32_NT;
        std::strcpy(info.szCSDVersion, "Service Pack 6a");
    }
    return TRUE;
}

DWORD WINAPI GetVersion(VOID) {
    // Low byte major, next byte minor; the high word is the build on NT and has its top bit
    // set on Windows 95.
    return windows_version() == WindowsVersion::windows95 ? 0xC3B60004u : 0x05650004u;
}
