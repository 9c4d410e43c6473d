// The kernel conformance suite under Wine: the real machine, which the tests leave as they
// found it (scratch folders and keys), and the real win32_test_helper.exe.
#include "tests/win32/kernel_conformance.h"

namespace conformance {

bool simulated() {
    return false;
}

std::string helper_path() {
    std::string path = WIN32_TEST_HELPER;
    if (!path.empty() && path[0] == '/') {
        // A Unix path from the build: Wine's drive Z: is the Unix root.
        for (char& ch : path) {
            if (ch == '/')
                ch = '\\';
        }
        path = "Z:" + path;
    }
    return path;
}

void fresh_machine() {}

bool copy_helper(const std::string& path) {
    return CopyFileA(helper_path().c_str(), path.c_str(), TRUE) != FALSE;
}

// The system the prefix answers as (its Version, or the program's AppDefaults Version).
std::vector<System> systems_to_try() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    const bool nt = !GetVersionExA(&info) || info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return {nt ? System::windows_nt : System::windows95};
}

void become(System) {}

void begin_test() {}

void end_test() {}

}  // namespace conformance
