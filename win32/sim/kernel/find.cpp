// Directory search: FindFirstFileA, FindNextFileA and FindClose with * and ? patterns.
#include <cstring>

#include "win32/sim/kernel/store/file_system.h"
#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"
#include "common/ascii_case.h"

using namespace win32sim;
using namespace win32sim::kernel;

namespace {

// Searches a directory once and then hands the results out one at a time. FindFirstFileA resolves
// the path, collects the matching children into a Search object, returns the first and registers
// the object as a handle. FindNextFileA steps through that stored list, and FindClose removes the
// handle. Names and order are fixed at the first call, but attributes, times and sizes are read
// from the shared node when each entry is delivered.
struct Entry {
    std::string name;
    std::shared_ptr<fs::Node> node;
};

struct Search : Object {
    Search() : Object(Kind::find) {}
    std::string pattern;  // the normalised pattern, for fault targets
    std::vector<Entry> entries;
    // Index of the entry the next FindNextFileA call returns; equal to entries.size() once the
    // list is used up.
    size_t next = 0;
};

char upper(char ch) {
    return ascii_upper(ch);
}

// '*' matches any run of characters, '?' exactly one; letters without regard to case.
bool glob(const char* pattern, const char* name) {
    for (; *pattern; ++pattern) {
        if (*pattern == '*') {
            while (pattern[1] == '*') {
                ++pattern;
            }
            if (!pattern[1]) {
                return true;
            }
            for (const char* rest = name; *rest; ++rest) {
                if (glob(pattern + 1, rest)) {
                    return true;
                }
            }
            return glob(pattern + 1, name + std::strlen(name));
        }
        if (!*name) {
            return false;
        }
        if (*pattern != '?' && upper(*pattern) != upper(*name)) {
            return false;
        }
        ++name;
    }
    // The pattern is used up, so the name must be too: "ab" does not match "abc".
    return *name == '\0';
}

bool matches(const std::string& pattern, const std::string& name) {
    // "*.*" means every name, with or without an extension, as in DOS.
    if (pattern == "*.*") {
        return true;
    }
    return glob(pattern.c_str(), name.c_str());
}

void fill(const Entry& entry, WIN32_FIND_DATAA& data) {
    std::memset(&data, 0, sizeof data);
    const fs::Node& node = *entry.node;
    data.dwFileAttributes = fs::reported_attributes(node);
    data.ftCreationTime = fs::file_time(node.created_ms);
    data.ftLastWriteTime = fs::file_time(node.written_ms);
    data.ftLastAccessTime = data.ftLastWriteTime;
    const uint64_t size = node.directory ? 0 : node.data.size();
    // The size is split into two 32-bit halves: 5368709120 bytes gives high 1 and low 1073741824.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // The earlier memset leaves the last byte zero, so a name cut at MAX_PATH - 1 characters is
    // still terminated.
    std::strncpy(data.cFileName, entry.name.c_str(), MAX_PATH - 1);
}

}  // namespace

const win32sim::FaultOperation kFindFirstFileAFault("FindFirstFileA");

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    const std::string text = text_or_empty(lpFileName);
    fs::Lookup found = fs::lookup(text, true);
    const std::string target = found.error ? text : fs::to_text(found.path);
    // Checked before the lookup result, so an injected fault takes precedence over a path error.
    if (DWORD error = check_fault(kFindFirstFileAFault, target)) {
        set_last_error(error);
        return INVALID_HANDLE_VALUE;
    }
    if (found.error) {
        set_last_error(found.error);
        return INVALID_HANDLE_VALUE;
    }
    if (found.leaf.empty() || found.path.trailing_separator) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<Search>();
    search->pattern = target;
    const fs::Node& dir = *found.parent;
    // A drive root has no parent and so gets neither dot entry.
    if (dir.parent) {
        // A sub-directory lists itself and its parent first, as "." and "..".
        std::shared_ptr<fs::Node> up = dir.parent->parent
                                           ? fs::child(*dir.parent->parent, dir.parent->name)
                                           : fs::drive_root(found.path.drive, false);
        if (matches(found.leaf, ".")) {
            search->entries.push_back({".", found.parent});
        }
        if (up && matches(found.leaf, "..")) {
            search->entries.push_back({"..", up});
        }
    }
    for (const auto& entry : dir.children) {
        if (matches(found.leaf, entry->name)) {
            search->entries.push_back({entry->name, entry});
        }
    }
    // "*" in an empty sub-directory still finds "." and so succeeds; in an empty root it ends
    // here.
    if (search->entries.empty()) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fill(search->entries[0], *lpFindFileData);
    search->next = 1;
    set_last_error(NO_ERROR);
    return add_handle(search);
}

const win32sim::FaultOperation kFindNextFileAFault("FindNextFileA");

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto search = find_handle_as<Search>(hFindFile, Object::Kind::find);
    if (!search) {
        return fail(ERROR_INVALID_HANDLE);
    }
    // The position goes with the pattern, starting at 1 for the first call. A fault returns before
    // the index moves, so a retry yields the same entry.
    if (DWORD error = check_fault(kFindNextFileAFault, search->pattern,
                                  static_cast<long long>(search->next))) {
        return fail(error);
    }
    if (search->next >= search->entries.size()) {
        return fail(ERROR_NO_MORE_FILES);
    }
    fill(search->entries[search->next++], *lpFindFileData);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The kind is checked first so that a handle to another sort of object is refused, not
    // removed.
    if (!find_handle(hFindFile, Object::Kind::find)) {
        return fail(ERROR_INVALID_HANDLE);
    }
    Object::Kind kind;
    remove_handle(hFindFile, &kind);
    return TRUE;
}
