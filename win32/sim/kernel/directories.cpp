// Directories: creation and removal, the current directory, the Windows directory.
#include <cerrno>
#include <cstring>

#include "win32/sim/kernel/store/file_system.h"
#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"

using namespace win32sim;
using namespace win32sim::kernel;

namespace {

std::string directory_target_of(const std::string& text) {
    fs::Path p;
    return fs::parse(text, p) == 0 ? fs::to_text(p) : text;
}

// Copies `text` out as the Win32 string getters do: its length when it fits together with
// its terminating zero, else the size needed (zero included) and the buffer left alone.
DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

}  // namespace

const win32sim::FaultOperation kCreateDirectoryAFault("CreateDirectoryA");

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    const std::string name = text_or_empty(lpPathName);
    if (DWORD error = check_fault(kCreateDirectoryAFault, directory_target_of(name))) {
        return fail(error);
    }
    fs::Lookup found = fs::lookup(name);
    if (found.error) {
        return fail(found.error);
    }
    if (found.leaf.empty()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    if (found.node) {
        return fail(ERROR_ALREADY_EXISTS);
    }
    fs::add_child(*found.parent, found.leaf, true);
    set_last_error(NO_ERROR);
    return TRUE;
}

const win32sim::FaultOperation kRemoveDirectoryAFault("RemoveDirectoryA");

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    const std::string name = text_or_empty(lpPathName);
    const std::string line = "RemoveDirectoryA " + quoted(name);
    auto finish = [&](DWORD error) { return finish_call(line, error, true); };
    if (DWORD error = check_fault(kRemoveDirectoryAFault, directory_target_of(name))) {
        return finish(error);
    }
    fs::Lookup found = fs::lookup(name);
    if (found.error) {
        return finish(found.error);
    }
    if (!found.node) {
        return finish(ERROR_FILE_NOT_FOUND);
    }
    fs::Node& dir = *found.node;
    if (!dir.directory) {
        return finish(ERROR_DIRECTORY);
    }
    if (found.leaf.empty()) {
        return finish(ERROR_ACCESS_DENIED);
    }
    if (dir.attributes & FILE_ATTRIBUTE_READONLY) {
        return finish(ERROR_ACCESS_DENIED);
    }
    if (!dir.children.empty()) {
        return finish(ERROR_DIR_NOT_EMPTY);
    }
    if (!dir.link_target.empty()) {
        // Wine refuses a Unix link whose folder holds something, as if the link were it.
        std::shared_ptr<fs::Node> target = fs::follow(found.node);
        if (target && !target->children.empty()) {
            return finish(ERROR_DIR_NOT_EMPTY);
        }
    }
    if (fs::is_someones_current_directory(dir)) {
        return finish(ERROR_SHARING_VIOLATION);
    }
    if (DWORD error = fs::delete_check(dir)) {
        return finish(error);
    }
    fs::remove_child(*found.parent, dir);
    return finish(0);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return copy_out(fs::current_directory(), lpBuffer, nBufferLength);
}

const win32sim::FaultOperation kSetCurrentDirectoryAFault("SetCurrentDirectoryA");

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    const std::string name = text_or_empty(lpPathName);
    const std::string line = "SetCurrentDirectoryA " + quoted(name);
    auto finish = [&](DWORD error) { return finish_call(line, error); };
    if (DWORD error = check_fault(kSetCurrentDirectoryAFault, directory_target_of(name))) {
        return finish(error);
    }
    fs::Lookup found = fs::lookup(name);
    if (!found.node) {
        return finish(fs::missing_error(found));
    }
    if (!found.node->directory) {
        return finish(ERROR_DIRECTORY);
    }
    fs::set_current_directory_text(fs::to_text(found.path));
    return finish(0);
}

int _chdir(const char* path) {
    return SetCurrentDirectoryA(path) ? 0 : -1;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return copy_out(fs::windows_directory(), lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return copy_out(fs::windows_directory() + "\\SYSTEM", lpBuffer, uSize);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    return copy_out(fs::windows_directory() + "\\TEMP\\", lpBuffer, nBufferLength);
}
