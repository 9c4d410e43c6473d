// GetFullPathNameA: a path made absolute and collapsed by text alone, as Wine 8 does it. The
// kind of path decides what is put in front (the current directory, its drive, another
// drive's root) and how much of the front no ".." may climb over (the "mark"); then "/" turns
// into "\", runs of "\" become one, "." and ".." parts go, one trailing dot of every part that
// a "\" follows is dropped, and trailing dots and blanks at the very end. Nothing is looked up.
#include <algorithm>
#include <cstring>

#include "win32/sim/kernel/store/file_system.h"
#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"
#include "common/ascii_case.h"

using namespace win32sim;

namespace {

bool separator(char ch) {
    return ch == '\\' || ch == '/';
}

// Past "\\server\share\": the part of a network path that ".." never climbs over.
size_t unc_mark(const std::string& path) {
    size_t at = 2;
    while (at < path.size() && !separator(path[at])) {
        ++at;
    }
    while (at < path.size() && separator(path[at])) {
        ++at;
    }
    while (at < path.size() && !separator(path[at])) {
        ++at;
    }
    while (at < path.size() && separator(path[at])) {
        ++at;
    }
    return at;
}

void collapse(std::string& path, size_t mark) {
    for (char& ch : path) {
        if (ch == '/') {
            ch = '\\';
        }
    }
    // Runs of backslashes after the mark (the first character at least) become one.
    {
        std::string out = path.substr(0, std::max<size_t>(1, mark));
        for (size_t i = out.size(); i < path.size(); ++i) {
            if (path[i] != '\\' || out.back() != '\\') {
                out += path[i];
            }
        }
        path = out;
    }
    size_t p = mark;
    while (p < path.size()) {
        if (path[p] == '.') {
            const char next = p + 1 < path.size() ? path[p + 1] : '\0';
            if (next == '\\') {  // ".\"
                path.erase(p, 2);
                continue;
            }
            if (next == '\0') {  // a final "."
                if (p > mark) {
                    --p;
                }
                path.erase(p);
                continue;
            }
            if (next == '.') {
                const char after = p + 2 < path.size() ? path[p + 2] : '\0';
                if (after == '\\' || after == '\0') {  // "..\" or a final ".."
                    const size_t rest = after == '\\' ? p + 3 : p + 2;
                    size_t start = p;
                    if (start > mark) {
                        --start;
                        while (start > mark && path[start - 1] != '\\') {
                            --start;
                        }
                        if (after == '\0' && start > mark) {
                            --start;
                        }
                    }
                    path.erase(start, rest - start);
                    p = start;
                    continue;
                }
            }
        }
        while (p < path.size() && path[p] != '\\') {
            ++p;
        }
        if (p < path.size()) {
            // One trailing dot of a part that a backslash ends is dropped.
            if (p > mark && path[p - 1] == '.') {
                path.erase(p - 1, 1);
            } else {
                ++p;
            }
        }
    }
    while (p > mark && (path[p - 1] == ' ' || path[p - 1] == '.')) {
        --p;
    }
    path.erase(p);
}

// The current directory with a backslash at its end.
std::string current_with_separator() {
    std::string cwd = fs::current_directory();
    if (cwd.empty() || cwd.back() != '\\') {
        cwd += '\\';
    }
    return cwd;
}

}  // namespace

const win32sim::FaultOperation kGetFullPathNameAFault("GetFullPathNameA");

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart) {
    const std::string name = kernel::text_or_empty(lpFileName);
    if (DWORD error = check_fault(kGetFullPathNameAFault, name)) {
        kernel::set_last_error(error);
        return 0;
    }
    if (name.find_first_not_of(' ') == std::string::npos) {
        return 0;
    }
    std::string full;
    size_t mark = 0;
    if (name.size() >= 2 && separator(name[0]) && separator(name[1])) {
        if (name.size() >= 3 && (name[2] == '.' || name[2] == '?') &&
            (name.size() == 3 || separator(name[3]))) {
            full = name;  // a device path, \\.\ or \\?\: only its front is kept as it is
            mark = 4;
        } else {
            full = name;
            mark = unc_mark(name);
        }
    } else if (name.size() >= 2 && name[1] == ':') {
        const char drive = ascii_upper(name[0]);
        if (name.size() >= 3 && separator(name[2])) {
            full = std::string(1, drive) + ":\\" + name.substr(3);
        } else {
            const std::string cwd = current_with_separator();
            const char own = ascii_upper(cwd[0]);
            full = (own == drive ? cwd : std::string(1, drive) + ":\\") + name.substr(2);
        }
        mark = 3;
    } else if (separator(name[0])) {
        full = current_with_separator().substr(0, 2) + name;
        mark = 3;
    } else {
        full = current_with_separator() + name;
        mark = 3;
    }
    collapse(full, mark);
    if (full.size() + 1 > nBufferLength || lpBuffer == nullptr) {
        return static_cast<DWORD>(full.size() + 1);
    }
    std::memcpy(lpBuffer, full.c_str(), full.size() + 1);
    if (lpFilePart) {
        // The name after the last backslash; none after a trailing one, nor in "\\server".
        const size_t last = full.rfind('\\');
        const bool named = last != std::string::npos && last >= 2 && last + 1 < full.size();
        *lpFilePart = named ? lpBuffer + last + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}
