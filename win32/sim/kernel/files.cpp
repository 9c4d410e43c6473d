// Files: opening with access and share modes, reading and writing, deletion, attributes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "win32/sim/kernel/store/file_system.h"
#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"

using namespace win32sim;
using namespace win32sim::kernel;

namespace {

constexpr DWORD kReadRights =
    GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDeleteRights = DELETE | GENERIC_ALL;
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | 0x1000 /* OFFLINE */ |
                                      0x2000 /* NOT_CONTENT_INDEXED */;

struct OpenFile : Object {
    OpenFile() : Object(Kind::file) {}
    ~OpenFile() override {
        auto& claims = node->claims;
        claims.erase(std::remove(claims.begin(), claims.end(), &claim), claims.end());
        // A deletion asked for through the handle happens as the handle closes.
        if (delete_on_close && !node->removed && node->parent != nullptr &&
            (!node->directory || node->children.empty())) {
            fs::remove_child(*node->parent, *node);
        }
    }
    std::shared_ptr<fs::Node> node;
    fs::OpenClaim claim;
    DWORD access = 0;
    bool can_read = false, can_write = false;
    bool can_delete = false;  // opened with DELETE access
    // Set through the handle's disposition: the entry goes when the handle closes.
    bool delete_on_close = false;
    uint64_t position = 0;
    size_t listed = 0;  // how far NtQueryDirectoryFile has listed the directory
};

// Whether FILE_FLAG_OPEN_REPARSE_POINT opens a link itself (Windows) or is ignored (Wine 8).
bool& links_open_as_links() {
    static bool as_links = false;
    return as_links;
}

fs::OpenClaim claim_for(DWORD access, DWORD share) {
    fs::OpenClaim claim;
    claim.read = (access & kReadRights) != 0;
    claim.write = (access & kWriteRights) != 0;
    claim.remove = (access & kDeleteRights) != 0;
    claim.share = share;
    return claim;
}

// The normalised path of a caller's argument for fault targets, or the text itself.
std::string file_target_of(const std::string& text) {
    fs::Path p;
    return fs::parse(text, p, true) == 0 ? fs::to_text(p) : text;
}

std::shared_ptr<OpenFile> open_file(HANDLE h) {
    return find_handle_as<OpenFile>(h, Object::Kind::file);
}

// The numbers GetTempFileNameA tries, from 1 after each reset of the machine.
UINT& temp_counter() {
    static UINT counter = 0;
    return counter;
}
// after_next_listing's actions, by the directory's full path.
std::vector<std::pair<std::string, std::function<void()>>>& listing_actions() {
    static std::vector<std::pair<std::string, std::function<void()>>> actions;
    return actions;
}

// How many listings through a handle have begun, by the directory's full path.
std::vector<std::pair<std::string, size_t>>& listings_begun_by_path() {
    static std::vector<std::pair<std::string, size_t>> begun;
    return begun;
}

const bool files_reset_registered = [] {
    on_reset([] {
        temp_counter() = 0;
        links_open_as_links() = false;
        listing_actions().clear();
        listings_begun_by_path().clear();
    });
    return true;
}();
UINT next_temp_number() {
    temp_counter() = temp_counter() % 0xFFFFu + 1;
    return temp_counter();
}

std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

const win32sim::FaultOperation kCreateFileAFault("CreateFileA");

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    const std::string name = text_or_empty(lpFileName);
    if (DWORD error = check_fault(kCreateFileAFault, file_target_of(name))) {
        set_last_error(error);
        return INVALID_HANDLE_VALUE;
    }
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    fs::Lookup found = fs::lookup(name);
    if (found.error) {
        set_last_error(found.error);
        return INVALID_HANDLE_VALUE;
    }
    fs::OpenClaim claim = claim_for(dwDesiredAccess, dwShareMode);
    std::shared_ptr<fs::Node> node = found.node;
    DWORD result_error = 0;
    if (node && !node->link_target.empty() && dwCreationDisposition == CREATE_NEW) {
        // The name is taken, whatever the link points to (also when its target is missing).
        set_last_error(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (node && !node->link_target.empty() && links_open_as_links() && node->link_reported &&
        (dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) &&
        dwCreationDisposition == OPEN_EXISTING) {
        // The link itself: its handle names it and holds no data. A Unix link that Wine shows
        // as a plain entry is followed whatever the flags say.
        auto link = std::make_shared<OpenFile>();
        link->node = node;
        link->access = dwDesiredAccess;
        link->can_delete = claim.remove;
        link->claim = claim;
        link->claim.read = link->claim.write = false;
        node->claims.push_back(&link->claim);
        HANDLE handle = add_handle(link);
        set_last_error(NO_ERROR);
        return handle;
    }
    if (node && !node->link_target.empty()) {
        // An open goes through a link to what it points to.
        node = fs::follow(node);
        if (!node) {
            set_last_error(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (node && node->directory) {
        // A directory opens only with backup semantics, and only as it is: its handle names
        // it (GetFinalPathNameByHandleA) and holds no data.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
            (dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != OPEN_ALWAYS)) {
            set_last_error(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        auto dir = std::make_shared<OpenFile>();
        dir->node = node;
        dir->access = dwDesiredAccess;
        dir->can_delete = (dwDesiredAccess & kDeleteRights) != 0;
        dir->claim = fs::OpenClaim();
        node->claims.push_back(&dir->claim);
        HANDLE handle = add_handle(dir);
        set_last_error(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : NO_ERROR);
        return handle;
    }
    if (node) {
        if (dwCreationDisposition == CREATE_NEW) {
            set_last_error(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        const bool truncates =
            dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
        // A read-only file opens for deletion (the deletion itself is refused), as on Windows.
        if ((node->attributes & FILE_ATTRIBUTE_READONLY) &&
            (claim.write || (claim.remove && (dwDesiredAccess & ~(DELETE | 0x180u)) != 0) ||
             truncates)) {
            set_last_error(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (dwCreationDisposition == TRUNCATE_EXISTING && !claim.write) {
            set_last_error(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        if (DWORD error = fs::share_check(*node, claim)) {
            set_last_error(error);
            return INVALID_HANDLE_VALUE;
        }
        if (truncates) {
            node->data.clear();
            node->written_ms = now_ms();
        }
        if (dwCreationDisposition == CREATE_ALWAYS) {
            node->attributes =
                (dwFlagsAndAttributes & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
        }
        if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS) {
            result_error = ERROR_ALREADY_EXISTS;
        }
    } else {
        if (found.path.trailing_separator || found.leaf.empty()) {
            set_last_error(found.leaf.empty() ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) {
            set_last_error(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        node = fs::add_child(*found.parent, found.leaf, false);
        node->attributes = (dwFlagsAndAttributes & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
        if (DWORD error = fs::share_check(*node, claim)) {
            fs::remove_child(*found.parent, *node);
            set_last_error(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    auto file = std::make_shared<OpenFile>();
    file->node = node;
    file->access = dwDesiredAccess;
    file->can_delete = claim.remove;
    file->claim = claim;
    file->can_read = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    file->can_write = claim.write;
    node->claims.push_back(&file->claim);
    HANDLE handle = add_handle(file);
    set_last_error(result_error);
    return handle;
}

const win32sim::FaultOperation kReadFileFault("ReadFile");

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
    if (lpNumberOfBytesRead) {
        *lpNumberOfBytesRead = 0;
    }
    auto file = open_file(hFile);
    if (!file) {
        return fail(ERROR_INVALID_HANDLE);
    }
    if (DWORD error = check_fault(kReadFileFault, fs::full_path(*file->node))) {
        return fail(error);
    }
    if (!file->can_read) {
        return fail(ERROR_ACCESS_DENIED);
    }
    const std::string& data = file->node->data;
    DWORD count = 0;
    if (file->position < data.size()) {
        count = static_cast<DWORD>(
            std::min<uint64_t>(nNumberOfBytesToRead, data.size() - file->position));
        std::memcpy(lpBuffer, data.data() + file->position, count);
    }
    file->position += count;
    if (lpNumberOfBytesRead) {
        *lpNumberOfBytesRead = count;
    }
    return TRUE;
}

const win32sim::FaultOperation kWriteFileFault("WriteFile");

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
    if (lpNumberOfBytesWritten) {
        *lpNumberOfBytesWritten = 0;
    }
    auto file = open_file(hFile);
    if (!file) {
        return fail(ERROR_INVALID_HANDLE);
    }
    if (DWORD error = check_fault(kWriteFileFault, fs::full_path(*file->node))) {
        return fail(error);
    }
    if (!file->can_write) {
        return fail(ERROR_ACCESS_DENIED);
    }
    std::string& data = file->node->data;
    const uint64_t end = file->position + nNumberOfBytesToWrite;
    if (data.size() < end) {
        data.resize(static_cast<size_t>(end), '\0');
    }
    if (nNumberOfBytesToWrite) {
        std::memcpy(&data[static_cast<size_t>(file->position)], lpBuffer, nNumberOfBytesToWrite);
    }
    file->position = end;
    file->node->written_ms = now_ms();
    if (lpNumberOfBytesWritten) {
        *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    }
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    auto file = open_file(hFile);
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh) {
        distance = static_cast<int64_t>(
            (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
            static_cast<uint32_t>(lDistanceToMove));
    }
    int64_t base = 0;
    switch (dwMoveMethod) {
        case FILE_BEGIN:
            base = 0;
            break;
        case FILE_CURRENT:
            base = static_cast<int64_t>(file->position);
            break;
        case FILE_END:
            base = static_cast<int64_t>(file->node->data.size());
            break;
        default:
            set_last_error(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
    }
    const int64_t target = base + distance;
    if (target < 0) {
        set_last_error(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    file->position = static_cast<uint64_t>(target);
    if (lpDistanceToMoveHigh) {
        *lpDistanceToMoveHigh = static_cast<LONG>(file->position >> 32);
    }
    const DWORD low = static_cast<DWORD>(file->position & 0xFFFFFFFFu);
    if (low == INVALID_SET_FILE_POINTER) {
        set_last_error(NO_ERROR);
    }
    return low;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = open_file(hFile);
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = file->node->data.size();
    if (lpFileSizeHigh) {
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    const DWORD low = static_cast<DWORD>(size & 0xFFFFFFFFu);
    if (low == INVALID_FILE_SIZE) {
        set_last_error(NO_ERROR);
    }
    return low;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto file = open_file(hFile);
    if (!file) {
        return fail(ERROR_INVALID_HANDLE);
    }
    if (!file->can_write) {
        return fail(ERROR_INVALID_PARAMETER);  // as Wine answers
    }
    file->node->data.resize(static_cast<size_t>(file->position), '\0');
    file->node->written_ms = now_ms();
    return TRUE;
}

const win32sim::FaultOperation kFlushFileBuffersFault("FlushFileBuffers");

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = open_file(hFile);
    if (!file) {
        return fail(ERROR_INVALID_HANDLE);
    }
    if (DWORD error = check_fault(kFlushFileBuffersFault, fs::full_path(*file->node))) {
        return fail(error);
    }
    if (!file->can_write) {
        return fail(ERROR_ACCESS_DENIED);
    }
    return TRUE;
}

const win32sim::FaultOperation kDeleteFileAFault("DeleteFileA");

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    const std::string name = text_or_empty(lpFileName);
    const std::string line = "DeleteFileA " + quoted(name);
    auto finish = [&](DWORD error) { return finish_call(line, error, true); };
    if (DWORD error = check_fault(kDeleteFileAFault, file_target_of(name))) {
        return finish(error);
    }
    fs::Lookup found = fs::lookup(name);
    if (found.error) {
        return finish(found.error);
    }
    if (!found.node) {
        return finish(ERROR_FILE_NOT_FOUND);
    }
    if (found.node->directory) {
        return finish(ERROR_ACCESS_DENIED);
    }
    if (!found.node->link_target.empty() && !found.node->link_reported) {
        // A Unix link as Wine keeps it: the deletion goes through to what it points to.
        std::shared_ptr<fs::Node> target = fs::follow(found.node);
        if (!target || !target->parent) {
            return finish(ERROR_FILE_NOT_FOUND);
        }
        if (target->directory) {
            return finish(ERROR_ACCESS_DENIED);
        }
        if (DWORD error = fs::delete_check(*target)) {
            return finish(error);
        }
        fs::remove_child(*target->parent, *target);
        return finish(0);
    }
    if (DWORD error = fs::delete_check(*found.node)) {
        return finish(error);
    }
    fs::remove_child(*found.parent, *found.node);
    return finish(0);
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    fs::Lookup source = fs::lookup(text_or_empty(lpExistingFileName));
    if (source.error) {
        return fail(source.error);
    }
    if (!source.node) {
        return fail(ERROR_FILE_NOT_FOUND);
    }
    if (source.node->directory) {
        return fail(ERROR_ACCESS_DENIED);
    }
    if (DWORD error = fs::share_check(*source.node, claim_for(GENERIC_READ, FILE_SHARE_READ))) {
        return fail(error);
    }
    fs::Lookup target = fs::lookup(text_or_empty(lpNewFileName));
    if (target.error) {
        return fail(target.error);
    }
    if (target.leaf.empty()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    if (target.node) {
        if (bFailIfExists) {
            return fail(ERROR_FILE_EXISTS);
        }
        if (target.node->directory || (target.node->attributes & FILE_ATTRIBUTE_READONLY)) {
            return fail(ERROR_ACCESS_DENIED);
        }
        if (DWORD error = fs::share_check(*target.node, claim_for(GENERIC_WRITE, 0))) {
            return fail(error);
        }
    } else {
        target.node = fs::add_child(*target.parent, target.leaf, false);
    }
    target.node->data = source.node->data;
    target.node->attributes = source.node->attributes | FILE_ATTRIBUTE_ARCHIVE;
    target.node->written_ms = now_ms();
    set_last_error(NO_ERROR);
    return TRUE;
}

const win32sim::FaultOperation kMoveFileAFault("MoveFileA");

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    const std::string from_name = text_or_empty(lpExistingFileName);
    const std::string to_name = text_or_empty(lpNewFileName);
    const std::string line = "MoveFileA " + quoted(from_name) + " " + quoted(to_name);
    auto finish = [&](DWORD error) { return finish_call(line, error, true); };
    if (DWORD error = check_fault(kMoveFileAFault, file_target_of(from_name))) {
        return finish(error);
    }
    fs::Lookup source = fs::lookup(from_name);
    if (source.error) {
        return finish(source.error);
    }
    if (!source.node) {
        return finish(ERROR_FILE_NOT_FOUND);
    }
    if (source.leaf.empty()) {
        return finish(ERROR_ACCESS_DENIED);
    }
    if (!source.node->directory) {
        for (const fs::OpenClaim* held : source.node->claims) {
            if (!(held->share & FILE_SHARE_DELETE)) {
                return finish(ERROR_SHARING_VIOLATION);
            }
        }
        // A file that another program holds open cannot be moved; a read-only one can.
        if (fs::delete_check(*source.node) == ERROR_SHARING_VIOLATION) {
            return finish(ERROR_SHARING_VIOLATION);
        }
    }
    fs::Lookup target = fs::lookup(to_name);
    if (target.error) {
        return finish(target.error);
    }
    if (target.leaf.empty()) {
        return finish(ERROR_ACCESS_DENIED);
    }
    if (target.node && target.node != source.node) {
        return finish(ERROR_ALREADY_EXISTS);
    }
    if (target.path.drive != source.path.drive) {
        return finish(ERROR_NOT_SAME_DEVICE);
    }
    for (fs::Node* at = target.parent.get(); at; at = at->parent) {
        if (at == source.node.get()) {
            return finish(ERROR_ACCESS_DENIED);  // into itself
        }
    }
    std::shared_ptr<fs::Node> moving = source.node;
    auto& from = source.parent->children;
    from.erase(std::remove(from.begin(), from.end(), moving), from.end());
    moving->name = target.leaf;
    moving->parent = target.parent.get();
    target.parent->children.push_back(moving);
    return finish(0);
}

const win32sim::FaultOperation kGetFinalPathNameByHandleAFault("GetFinalPathNameByHandleA");

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath,
                                       DWORD dwFlags) {
    auto file = open_file(hFile);
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (dwFlags != 0) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (file->node->removed) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::string path = "\\\\?\\" + fs::full_path(*file->node);
    if (DWORD error = check_fault(kGetFinalPathNameByHandleAFault, fs::full_path(*file->node))) {
        set_last_error(error);
        return 0;
    }
    // Too short: the length without the zero, as Wine 8 answers (Windows counts the zero).
    if (lpszFilePath == nullptr || cchFilePath <= path.size()) {
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(lpszFilePath, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

namespace {

// The layouts the system gives FileRenameInfo and FileBasicInfo (names in UTF-16 units).
struct RenameLayout {
    BYTE replace_if_exists;
    HANDLE root_directory;
    DWORD name_bytes;
    uint16_t name[1];
};
struct BasicLayout {
    int64_t times[4];
    DWORD attributes;
};

// Renames the handle's own entry: never onto an existing name, only with DELETE access, and
// not while another handle does not share deletion.
DWORD rename_through(OpenFile& file, const void* info, DWORD size) {
    if (size < offsetof(RenameLayout, name)) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto* layout = static_cast<const RenameLayout*>(info);
    if (layout->root_directory != nullptr ||
        size < offsetof(RenameLayout, name) + layout->name_bytes) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string name;
    for (DWORD i = 0; i < layout->name_bytes / 2; ++i) {
        name += static_cast<char>(layout->name[i] & 0xFF);
    }
    if (name.compare(0, 4, "\\??\\") != 0) {
        return ERROR_INVALID_NAME;
    }
    name.erase(0, 4);
    if (!file.claim.remove) {
        return ERROR_ACCESS_DENIED;
    }
    fs::Node& node = *file.node;
    if (node.removed || !node.parent) {
        return ERROR_ACCESS_DENIED;
    }
    for (const fs::OpenClaim* held : node.claims) {
        if (held != &file.claim && !(held->share & FILE_SHARE_DELETE)) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    fs::Lookup target = fs::lookup(name);
    if (target.error) {
        return target.error;
    }
    if (target.leaf.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    if (target.node) {
        return target.node.get() == &node ? 0 : ERROR_ALREADY_EXISTS;
    }
    fs::Node* from = node.parent;
    while (from->parent) {
        from = from->parent;
    }
    fs::Node* to = target.parent.get();
    while (to->parent) {
        to = to->parent;
    }
    if (from != to) {
        return ERROR_NOT_SAME_DEVICE;
    }
    std::shared_ptr<fs::Node> moving = file.node;
    auto& siblings = node.parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), moving), siblings.end());
    moving->name = target.leaf;
    moving->parent = target.parent.get();
    target.parent->children.push_back(moving);
    return 0;
}

DWORD set_basic_info(OpenFile& file, const void* info, DWORD size) {
    if (size < sizeof(BasicLayout)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!(file.access & (FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL))) {
        return ERROR_ACCESS_DENIED;
    }
    const DWORD attributes = static_cast<const BasicLayout*>(info)->attributes;
    if (attributes != 0) {
        fs::Node& node = *file.node;
        node.attributes =
            (attributes & kSettableAttributes) | (node.directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
    }
    return 0;
}

}  // namespace

const win32sim::FaultOperation kGetFileInformationByHandleFault("GetFileInformationByHandle");

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpInfo) {
    auto file = open_file(hFile);
    if (!file) {
        return fail(ERROR_INVALID_HANDLE);
    }
    if (lpInfo == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (DWORD error = check_fault(kGetFileInformationByHandleFault, fs::full_path(*file->node))) {
        return fail(error);
    }
    const fs::Node& node = *file->node;
    BY_HANDLE_FILE_INFORMATION info = {};
    info.dwFileAttributes = fs::reported_attributes(node);
    if (!node.link_target.empty()) {
        info.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    info.ftCreationTime = fs::file_time(node.created_ms);
    info.ftLastAccessTime = fs::file_time(node.written_ms);
    info.ftLastWriteTime = fs::file_time(node.written_ms);
    info.dwVolumeSerialNumber = 0x1234ABCDu;
    info.nFileSizeLow = static_cast<DWORD>(node.data.size());
    info.nNumberOfLinks = 1;
    const auto index = reinterpret_cast<std::uintptr_t>(&node);
    info.nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
    info.nFileIndexHigh = static_cast<DWORD>((static_cast<uint64_t>(index) >> 32) & 0xFFFFFFFFu);
    *lpInfo = info;
    return TRUE;
}

namespace {

constexpr LONG kStatusSuccess = 0;
constexpr LONG kStatusUnsuccessful = static_cast<LONG>(0xC0000001u);
constexpr LONG kStatusInvalidHandle = static_cast<LONG>(0xC0000008u);
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000Du);
constexpr LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022u);
constexpr LONG kStatusSharingViolation = static_cast<LONG>(0xC0000043u);
constexpr LONG kStatusDirectoryNotEmpty = static_cast<LONG>(0xC0000101u);
constexpr LONG kStatusCannotDelete = static_cast<LONG>(0xC0000121u);
constexpr LONG kStatusInvalidInfoClass = static_cast<LONG>(0xC0000003u);
constexpr int kFileBasicInformation = 4;
constexpr int kFileDispositionInformation = 13;
constexpr ULONG kBasicInformationSize = 40;
constexpr ULONG kBasicAttributesOffset = 32;
constexpr DWORD kWriteAttributesRights = FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL;

// The status the system answers for a Win32 error that a fault names.
LONG status_of(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return kStatusCannotDelete;
        case ERROR_SHARING_VIOLATION:
            return kStatusSharingViolation;
        case ERROR_DIR_NOT_EMPTY:
            return kStatusDirectoryNotEmpty;
        default:
            return kStatusUnsuccessful;
    }
}

std::string status_text(LONG status) {
    return status == kStatusSuccess ? std::string() : " status=" + hex(static_cast<DWORD>(status));
}

}  // namespace

const win32sim::FaultOperation kNtSetInformationFileFault("NtSetInformationFile");

LONG WINAPI win32sim::kernel::NtSetInformationFile(HANDLE hFile, void* pIoStatus, void* pInfo,
                                                   ULONG nLength, int nClass) {
    auto file = open_file(hFile);
    if (!file) {
        return kStatusInvalidHandle;
    }
    if (pIoStatus == nullptr || pInfo == nullptr) {
        return kStatusInvalidParameter;
    }
    fs::Node& node = *file->node;
    const std::string path = fs::full_path(node);
    std::string line = "NtSetInformationFile " + quoted(path);
    auto finish = [&](LONG status) {
        record_call(line + status_text(status), status == kStatusSuccess, 0);
        return status;
    };
    if (nClass == kFileDispositionInformation) {
        line += " delete";
        if (nLength < 1) {
            return kStatusInvalidParameter;
        }
        if (DWORD error = check_fault(kNtSetInformationFileFault, path)) {
            return finish(status_of(error));
        }
        const bool wanted = *static_cast<const unsigned char*>(pInfo) != 0;
        if (!wanted) {
            file->delete_on_close = false;
            return finish(kStatusSuccess);
        }
        if (!file->can_delete) {
            return finish(kStatusAccessDenied);
        }
        if (node.removed || node.parent == nullptr || (node.attributes & FILE_ATTRIBUTE_READONLY)) {
            return finish(kStatusCannotDelete);
        }
        if (node.directory) {
            if (!node.children.empty()) {
                return finish(kStatusDirectoryNotEmpty);
            }
            if (fs::is_someones_current_directory(node)) {
                return finish(kStatusSharingViolation);
            }
        }
        if (DWORD error = fs::delete_check(node)) {
            return finish(error == ERROR_SHARING_VIOLATION ? kStatusSharingViolation
                                                           : kStatusCannotDelete);
        }
        file->delete_on_close = true;
        return finish(kStatusSuccess);
    }
    if (nClass == kFileBasicInformation) {
        if (nLength < kBasicInformationSize) {
            return kStatusInvalidParameter;
        }
        DWORD attributes = 0;
        std::memcpy(&attributes, static_cast<const char*>(pInfo) + kBasicAttributesOffset,
                    sizeof attributes);
        line += " attributes " + hex(attributes);
        if (DWORD error = check_fault(kNtSetInformationFileFault, path)) {
            return finish(status_of(error));
        }
        if ((file->access & kWriteAttributesRights) == 0) {
            return finish(kStatusAccessDenied);
        }
        if (attributes != 0) {
            node.attributes = (attributes & kSettableAttributes) |
                              (node.directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
        }
        return finish(kStatusSuccess);
    }
    return kStatusInvalidInfoClass;
}

namespace {

constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005u);
constexpr LONG kStatusNoMoreFiles = static_cast<LONG>(0x80000006u);
constexpr int kFileIdBothDirectoryInformation = 37;
constexpr int kFileIdFullDirectoryInformation = 38;

// The identity GetFileInformationByHandle gives an entry.
uint64_t file_id_of(const fs::Node& node) {
    return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(&node));
}

void put32(unsigned char* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}
void put64(unsigned char* at, uint64_t value) {
    std::memcpy(at, &value, sizeof value);
}

// Writes one entry of the class at `at` (8-byte aligned within the buffer); the bytes it took,
// or 0 when it does not fit in `room`.
size_t put_entry(unsigned char* at, size_t room, int nClass, const std::string& name,
                 const fs::Node& node) {
    // Both classes share their first 64 bytes; the id class with the short name keeps a
    // 1-byte length and 24 bytes of short name before its id.
    const size_t id_offset = nClass == kFileIdBothDirectoryInformation ? 96 : 72;
    const size_t name_offset = id_offset + 8;
    const size_t size = name_offset + 2 * name.size();
    if (size > room) {
        return 0;
    }
    std::memset(at, 0, size);
    const FILETIME created = fs::file_time(node.created_ms);
    const FILETIME written = fs::file_time(node.written_ms);
    std::memcpy(at + 8, &created, sizeof created);
    std::memcpy(at + 16, &written, sizeof written);
    std::memcpy(at + 24, &written, sizeof written);
    std::memcpy(at + 32, &written, sizeof written);
    const uint64_t bytes = node.directory ? 0 : node.data.size();
    put64(at + 40, bytes);
    put64(at + 48, bytes);
    put32(at + 56, fs::reported_attributes(node));
    put32(at + 60, static_cast<DWORD>(2 * name.size()));
    put64(at + id_offset, file_id_of(node));
    for (size_t i = 0; i < name.size(); ++i) {
        at[name_offset + 2 * i] = static_cast<unsigned char>(name[i]);
        at[name_offset + 2 * i + 1] = 0;
    }
    return size;
}

}  // namespace

namespace {

void count_listing_begun(const std::string& path) {
    for (auto& begun : listings_begun_by_path()) {
        if (same_name(begun.first, path)) {
            ++begun.second;
            return;
        }
    }
    listings_begun_by_path().push_back({path, 1});
}

}  // namespace

const win32sim::FaultOperation kNtQueryDirectoryFileFault("NtQueryDirectoryFile");

LONG WINAPI win32sim::kernel::NtQueryDirectoryFile(HANDLE hFile, HANDLE, void*, void*,
                                                   void* pIoStatus, void* pBuffer, ULONG nLength,
                                                   int nClass, BOOLEAN bSingleEntry, void*,
                                                   BOOLEAN bRestartScan) {
    auto file = open_file(hFile);
    if (!file) {
        return kStatusInvalidHandle;
    }
    if (pIoStatus == nullptr || pBuffer == nullptr) {
        return kStatusInvalidParameter;
    }
    const std::shared_ptr<fs::Node> directory = file->node;
    if (!directory->directory) {
        return kStatusInvalidParameter;
    }
    if (nClass != kFileIdBothDirectoryInformation && nClass != kFileIdFullDirectoryInformation) {
        return kStatusInvalidInfoClass;
    }
    const std::string path = fs::full_path(*directory);
    if (DWORD error = check_fault(kNtQueryDirectoryFileFault, path)) {
        return status_of(error) == kStatusCannotDelete ? kStatusAccessDenied : status_of(error);
    }
    if ((file->access & (FILE_LIST_DIRECTORY | GENERIC_READ | GENERIC_ALL)) == 0) {
        return kStatusAccessDenied;
    }
    if (bRestartScan) {
        file->listed = 0;
    }
    // The directory's own entries as listings give them: "." and ".." but in a root.
    std::vector<std::pair<std::string, const fs::Node*>> entries;
    if (directory->parent != nullptr) {
        entries.push_back({".", directory.get()});
        entries.push_back({"..", directory->parent});
    }
    if (!directory->removed) {
        for (const auto& child : directory->children) {
            entries.push_back({child->name, child.get()});
        }
    }
    if (file->listed >= entries.size()) {
        return kStatusNoMoreFiles;
    }
    if (file->listed == 0) {
        count_listing_begun(path);
    }
    unsigned char* out = static_cast<unsigned char*>(pBuffer);
    size_t used = 0;
    size_t previous = 0;
    bool any = false;
    while (file->listed < entries.size()) {
        const size_t at = (used + 7) & ~static_cast<size_t>(7);
        if (at >= nLength) {
            break;
        }
        const auto& entry = entries[file->listed];
        const size_t size = put_entry(out + at, nLength - at, nClass, entry.first, *entry.second);
        if (size == 0) {
            break;
        }
        if (any) {
            put32(out + previous, static_cast<DWORD>(at - previous));
        }
        previous = at;
        used = at + size;
        any = true;
        ++file->listed;
        if (bSingleEntry) {
            break;
        }
    }
    if (!any) {
        return kStatusBufferOverflow;
    }
    static_cast<ULONG_PTR*>(pIoStatus)[1] = used;
    for (auto action = listing_actions().begin(); action != listing_actions().end(); ++action) {
        if (same_name(action->first, path)) {
            std::function<void()> run = std::move(action->second);
            listing_actions().erase(action);
            run();
            break;
        }
    }
    return kStatusSuccess;
}

size_t win32sim::listings_begun(const std::string& directory) {
    fs::Path p;
    const std::string path = fs::parse(directory, p) == 0 ? fs::to_text(p) : directory;
    for (const auto& begun : listings_begun_by_path()) {
        if (same_name(begun.first, path)) {
            return begun.second;
        }
    }
    return 0;
}

void win32sim::after_next_listing(const std::string& directory, std::function<void()> action) {
    fs::Path p;
    const std::string path = fs::parse(directory, p) == 0 ? fs::to_text(p) : directory;
    listing_actions().push_back({path, std::move(action)});
}

void win32sim::set_links_open_as_links(bool as_links) {
    links_open_as_links() = as_links;
}

const win32sim::FaultOperation kSetFileInformationByHandleFault("SetFileInformationByHandle");

BOOL WINAPI SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                       LPVOID lpFileInformation, DWORD dwBufferSize) {
    auto file = open_file(hFile);
    if (!file) {
        return fail(ERROR_INVALID_HANDLE);
    }
    // The line names the entry as it was before the call, and what the call asked.
    std::string line = "SetFileInformationByHandle " + quoted(fs::full_path(*file->node));
    auto finish = [&](DWORD error) { return finish_call(line, error, true); };
    if (DWORD error = check_fault(kSetFileInformationByHandleFault, fs::full_path(*file->node))) {
        return finish(error);
    }
    if (lpFileInformation == nullptr) {
        return finish(ERROR_INVALID_PARAMETER);
    }
    if (FileInformationClass == FileRenameInfo) {
        line += " rename";
        const DWORD error = rename_through(*file, lpFileInformation, dwBufferSize);
        if (!error) {
            line += " to " + quoted(fs::full_path(*file->node));
        }
        return finish(error);
    }
    if (FileInformationClass == FileBasicInfo) {
        line += " attributes " +
                hex(dwBufferSize >= sizeof(BasicLayout)
                        ? static_cast<const BasicLayout*>(lpFileInformation)->attributes
                        : 0);
        return finish(set_basic_info(*file, lpFileInformation, dwBufferSize));
    }
    line += " delete";
    if (FileInformationClass != FileDispositionInfo ||
        dwBufferSize < sizeof(FILE_DISPOSITION_INFO)) {
        return finish(ERROR_INVALID_PARAMETER);
    }
    const bool wanted = static_cast<const BYTE*>(lpFileInformation)[0] != 0;
    if (!wanted) {
        file->delete_on_close = false;
        return finish(0);
    }
    if (!file->can_delete) {
        return finish(ERROR_ACCESS_DENIED);
    }
    if (file->node->removed || !file->node->parent) {
        return finish(ERROR_ACCESS_DENIED);
    }
    fs::Node& node = *file->node;
    if (node.link_target.empty()) {
        if (node.directory && !node.children.empty()) {
            return finish(ERROR_DIR_NOT_EMPTY);
        }
        // The other users of the file, and the holds of other programs, as for DeleteFileA.
        auto& claims = node.claims;
        claims.erase(std::remove(claims.begin(), claims.end(), &file->claim), claims.end());
        const DWORD error = node.directory ? 0 : fs::delete_check(node);
        claims.push_back(&file->claim);
        if (error) {
            return finish(error);
        }
        if (node.attributes & FILE_ATTRIBUTE_READONLY) {
            return finish(ERROR_ACCESS_DENIED);
        }
    }
    file->delete_on_close = true;
    return finish(0);
}

const win32sim::FaultOperation kGetTempFileNameAFault("GetTempFileNameA");

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                             LPSTR lpTempFileName) {
    std::string dir = text_or_empty(lpPathName);
    if (!dir.empty() && dir.back() != '\\') {
        dir += '\\';
    }
    if (DWORD error = check_fault(kGetTempFileNameAFault, file_target_of(dir))) {
        set_last_error(error);
        return 0;
    }
    const std::string prefix = text_or_empty(lpPrefixString).substr(0, 3);
    auto name_for = [&](UINT number) {
        char hex_part[8];
        std::snprintf(hex_part, sizeof hex_part, "%X", number & 0xFFFFu);
        return dir + prefix + hex_part + ".TMP";
    };
    if (uUnique != 0) {
        const std::string name = name_for(uUnique);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFFu;
    }
    // Numbers in turn (Windows starts from the clock; a count keeps runs comparable) until a
    // name is free; the file is made.
    for (int tries = 0; tries < 0x10000; ++tries) {
        const UINT number = next_temp_number();
        const std::string name = name_for(number);
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            set_last_error(NO_ERROR);
            return number;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return 0;
        }
    }
    set_last_error(ERROR_FILE_EXISTS);
    return 0;
}

const win32sim::FaultOperation kGetFileAttributesAFault("GetFileAttributesA");

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    const std::string name = text_or_empty(lpFileName);
    if (DWORD error = check_fault(kGetFileAttributesAFault, file_target_of(name))) {
        set_last_error(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    fs::Lookup found = fs::lookup(name);
    if (!found.node) {
        set_last_error(fs::missing_error(found));
        return INVALID_FILE_ATTRIBUTES;
    }
    return fs::reported_attributes(*found.node);
}

const win32sim::FaultOperation kSetFileAttributesAFault("SetFileAttributesA");

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    const std::string name = text_or_empty(lpFileName);
    const std::string line = "SetFileAttributesA " + quoted(name) + " " + hex(dwFileAttributes);
    auto finish = [&](DWORD error) { return finish_call(line, error); };
    if (DWORD error = check_fault(kSetFileAttributesAFault, file_target_of(name))) {
        return finish(error);
    }
    fs::Lookup found = fs::lookup(name);
    if (!found.node) {
        return finish(fs::missing_error(found));
    }
    fs::Node& node = *found.node;
    node.attributes =
        (dwFileAttributes & kSettableAttributes) | (node.directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
    return finish(0);
}
