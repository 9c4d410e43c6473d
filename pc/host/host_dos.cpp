// The hosted PC's DOS file services: DOS names mapped into the folders of the DOS drives, or
// handed to the FAT file systems of the drives that live on the disks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/seam_faults.h"
#include "pc/dos_names.h"
#include "pc/host/host_beneath.h"
#include "pc/host/host_fat_drive.h"
#include "pc/host/host_machine.h"
#include "pc/pc.h"
#include "common/ascii_case.h"

namespace pc {
namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";

int g_error = 0;
std::vector<int> g_handles;  // host descriptors by DOS handle; -1 = free

int fail_with(int error) {
    g_error = error;
    return -1;
}

// True when a fault armed by a test strikes this DOS file call; its error is then set.
bool struck_by_fault() {
    int error = 0;
    if (!pc::faults::strike_dos_file(error)) {
        return false;
    }
    g_error = error;
    return true;
}

// A negative errno value of the FAT layer becomes the call's failure.
int fat_result(int result) {
    return result < 0 ? fail_with(-result) : result;
}

// The FAT drive that `name` is on, with `rest` set to the name after its drive; null when
// the drive is a folder drive or no drive.
const host::DosDrive* fat_drive(const char* name, const char*& rest) {
    const host::HostMachine& m = host::machine();
    size_t drive = m.current_drive;
    rest = name;
    if (name[0] != '\0' && name[1] == ':') {
        pc::DosName read;
        drive =
            pc::read_dos_name(name, 0, read) ? static_cast<size_t>(read.drive) : m.drives.size();
        rest = name + 2;
    }
    if (drive >= m.drives.size() || !m.drives[drive].present || !m.drives[drive].fat) {
        return nullptr;
    }
    return &m.drives[drive];
}

bool refuse(int error) {
    g_error = error;
    return false;
}

char fold(char c) {
    return ascii_upper(c);
}

bool same_name(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// The entry of the folder `dir` named `name` without regard to case (an exact match first);
// empty when there is none.
std::string find_entry(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return name;
    }
    std::string found;
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return found;
    }
    if (DIR* entries = ::fdopendir(listing)) {
        while (const dirent* entry = ::readdir(entries)) {
            if (same_name(name, entry->d_name)) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(entries);
    } else {
        ::close(listing);
    }
    return found;
}

struct HostName {
    int root_fd = -1;      // the drive's folder
    std::string relative;  // the name's host path beneath it ("" = the folder itself)
};

// Maps a DOS name to its host path beneath its drive's folder; answers false with g_error set
// when the name cannot be mapped. Existing names are found without regard to case; every
// folder on the way is opened beneath the drive's folder, so that no link leads out of it.
bool map_name(const char* name, HostName& out) {
    host::HostMachine& m = host::machine();
    pc::DosName read;
    if (!pc::read_dos_name(name, static_cast<int>(m.current_drive), read)) {
        return refuse(ENOENT);
    }
    const size_t drive = static_cast<size_t>(read.drive);
    if (drive >= m.drives.size() || !m.drives[drive].present || m.drives[drive].root_fd < 0) {
        return refuse(ENOENT);
    }

    out = HostName();
    out.root_fd = m.drives[drive].root_fd;
    for (size_t i = 0; i < read.parts.size(); ++i) {
        const std::string& part = read.parts[i];
        const bool last = i + 1 == read.parts.size();
        const int dir =
            host::open_beneath(out.root_fd, out.relative, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            return refuse(errno == ENOTDIR ? ENOENT : errno);
        }
        const std::string entry = find_entry(dir, part);
        ::close(dir);
        if (entry.empty() && !last) {
            return refuse(ENOENT);
        }
        out.relative += (out.relative.empty() ? "" : "/") + (entry.empty() ? part : entry);
    }
    return true;
}

// The DOS attribute byte of an open host file.
uint8_t attributes_of(int fd, const struct stat& st) {
    uint8_t attributes = kAttrArchive;
    char value[64] = {};
    const ssize_t n =
        ::getxattr(host::descriptor_path(fd).c_str(), kAttributeName, value, sizeof value - 1);
    if (n > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        attributes = static_cast<uint8_t>(std::strtoul(value + 2, nullptr, 16));
    }
    if (S_ISDIR(st.st_mode)) {
        attributes |= kAttrDirectory;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        attributes |= kAttrReadOnly;
    }
    return attributes;
}

// Closes fd and answers -1 with `error`.
int close_and_fail(int fd, int error) {
    ::close(fd);
    return fail_with(error);
}

// Opens the existing object that a name maps to, without any access (for its attributes).
int open_object(const HostName& file) {
    const int fd = host::open_beneath(file.root_fd, file.relative, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return fail_with(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISLNK(st.st_mode)) {
        return close_and_fail(fd, EACCES);  // only where no link may be followed
    }
    return fd;
}

int add_handle(int fd) {
    for (size_t i = 0; i < g_handles.size(); ++i) {
        if (g_handles[i] < 0) {
            g_handles[i] = fd;
            return static_cast<int>(i);
        }
    }
    g_handles.push_back(fd);
    return static_cast<int>(g_handles.size() - 1);
}

int fd_of(int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= g_handles.size() || g_handles[handle] < 0) {
        g_error = EBADF;
        return -1;
    }
    return g_handles[handle];
}

}  // namespace

int dos_open(const char* name, OpenMode mode) {
    if (struck_by_fault()) {
        return -1;
    }
    const char* rest = nullptr;
    if (const host::DosDrive* drive = fat_drive(name, rest)) {
        const int fd = fat_result(host::fat_open(*drive, rest, mode));
        return fd < 0 ? -1 : add_handle(fd);
    }
    HostName file;
    if (!map_name(name, file)) {
        return -1;
    }
    if (file.relative.empty()) {
        return fail_with(EACCES);  // the drive's root is a folder
    }
    // Never waiting: a pipe or device node in a drive's folder would otherwise block the open
    // or a read for ever (plain files ignore the flag).
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case OpenMode::read_only:
            flags |= O_RDONLY;
            break;
        case OpenMode::read_write:
            flags |= O_RDWR;
            break;
        case OpenMode::create_write:
            flags |= O_WRONLY;  // emptied below, once it is known not to be read-only
            break;
        case OpenMode::append:
            flags |= O_WRONLY | O_APPEND;
            break;
    }
    int fd = host::open_beneath(file.root_fd, file.relative, flags);
    if (fd < 0 && errno == ENOENT && mode == OpenMode::create_write) {
        // A name that was not there is made new, never through a link made meanwhile.
        fd = host::open_beneath(file.root_fd, file.relative, flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            errno = EACCES;  // a link to nothing, or a name that appeared meanwhile
        }
    }
    if (fd < 0) {
        return fail_with(errno == EISDIR ? EACCES : errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return close_and_fail(fd, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return close_and_fail(fd, EACCES);
    }
    // The read-only attribute holds for every user, the host's administrator too; it is read
    // from the file that was opened, not from a name that may since lead elsewhere.
    if (mode != OpenMode::read_only && (attributes_of(fd, st) & kAttrReadOnly) != 0) {
        return close_and_fail(fd, EACCES);
    }
    if (mode == OpenMode::create_write && S_ISREG(st.st_mode) && st.st_size != 0 &&
        ::ftruncate(fd, 0) != 0) {
        return close_and_fail(fd, errno);
    }
    return add_handle(fd);
}

int32_t dos_read(int handle, void* buffer, uint32_t count) {
    if (struck_by_fault()) {
        return -1;
    }
    const int fd = fd_of(handle);
    if (fd < 0) {
        return -1;
    }
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return done > 0 ? static_cast<int32_t>(done) : fail_with(errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t dos_write(int handle, const void* data, uint32_t count) {
    if (struck_by_fault()) {
        return -1;
    }
    const int fd = fd_of(handle);
    if (fd < 0) {
        return -1;
    }
    // A file on a FAT drive takes what its file system has room for, as DOS does.
    const uint32_t room = host::fat_write_room(fd, count);
    uint32_t done = 0;
    while (done < room) {
        const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, room - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            g_error = errno;
            // A full disk leaves a short file, as DOS does; other failures are failures.
            return (errno == ENOSPC || errno == EFBIG || done > 0) ? static_cast<int32_t>(done)
                                                                   : -1;
        }
        done += static_cast<uint32_t>(n);
    }
    if (done < count) {
        g_error = ENOSPC;
    }
    return static_cast<int32_t>(done);
}

int64_t dos_seek(int handle, int64_t offset, int whence) {
    if (struck_by_fault()) {
        return -1;
    }
    const int fd = fd_of(handle);
    if (fd < 0) {
        return -1;
    }
    if (whence < 0 || whence > 2) {
        return fail_with(EINVAL);
    }
    const off_t at = ::lseek(fd, offset,
                             whence == 0   ? SEEK_SET
                             : whence == 1 ? SEEK_CUR
                                           : SEEK_END);
    if (at < 0) {
        return fail_with(errno);
    }
    return static_cast<int64_t>(at);
}

int dos_close(int handle) {
    // A close that a fault strikes still frees its handle.
    const bool struck = struck_by_fault();
    const int fd = fd_of(handle);
    if (fd < 0) {
        return -1;
    }
    g_handles[handle] = -1;
    const int closed = fat_result(host::fat_close(fd));
    return struck ? -1 : closed;
}

int dos_set_attributes(const char* name, uint8_t attributes) {
    if (struck_by_fault()) {
        return -1;
    }
    const char* rest = nullptr;
    if (const host::DosDrive* drive = fat_drive(name, rest)) {
        return fat_result(host::fat_set_attributes(*drive, rest, attributes));
    }
    HostName file;
    if (!map_name(name, file)) {
        return -1;
    }
    const int fd = open_object(file);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return close_and_fail(fd, errno);
    }
    const std::string path = host::descriptor_path(fd);
    char value[8];
    std::snprintf(value, sizeof value, "0x%x", attributes & ~kAttrDirectory & 0xFF);
    if (::setxattr(path.c_str(), kAttributeName, value, std::strlen(value), 0) != 0 &&
        errno != ENOTSUP && errno != EOPNOTSUPP) {
        return close_and_fail(fd, errno);
    }
    // The read-only bit also shows in the host's permissions, for the host's own tools.
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) != 0 ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) {
        return close_and_fail(fd, errno);
    }
    ::close(fd);
    return 0;
}

int dos_get_attributes(const char* name) {
    if (struck_by_fault()) {
        return -1;
    }
    const char* rest = nullptr;
    if (const host::DosDrive* drive = fat_drive(name, rest)) {
        return fat_result(host::fat_get_attributes(*drive, rest));
    }
    HostName file;
    if (!map_name(name, file)) {
        return -1;
    }
    const int fd = open_object(file);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return close_and_fail(fd, ENOENT);
    }
    const int attributes = attributes_of(fd, st);
    ::close(fd);
    return attributes;
}

namespace {

// The folder that holds a mapped name, opened beneath its drive, and the name's last part.
int open_parent(const HostName& file, std::string& leaf) {
    const size_t slash = file.relative.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : file.relative.substr(0, slash);
    leaf = slash == std::string::npos ? file.relative : file.relative.substr(slash + 1);
    const int dir = host::open_beneath(file.root_fd, parent, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return dir < 0 ? fail_with(errno) : dir;
}

// Opens the existing plain file of a mapped name (no access), or fails as DOS does.
int open_plain_file(const HostName& file, struct stat& st) {
    if (file.relative.empty()) {
        return fail_with(EACCES);
    }
    const int fd = open_object(file);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return close_and_fail(fd, EACCES);
    }
    return fd;
}

}  // namespace

int dos_rename(const char* from, const char* to) {
    if (struck_by_fault()) {
        return -1;
    }
    const char* old_rest = nullptr;
    const char* new_rest = nullptr;
    const host::DosDrive* old_fat = fat_drive(from, old_rest);
    const host::DosDrive* new_fat = fat_drive(to, new_rest);
    if (old_fat != nullptr || new_fat != nullptr) {
        if (old_fat != new_fat) {
            return fail_with(EXDEV);
        }
        return fat_result(host::fat_rename(*old_fat, old_rest, new_rest));
    }
    HostName old_name;
    HostName new_name;
    if (!map_name(from, old_name) || !map_name(to, new_name)) {
        return -1;
    }
    struct stat st {};
    const int fd = open_plain_file(old_name, st);
    if (fd < 0) {
        return -1;
    }
    ::close(fd);
    std::string old_leaf;
    std::string new_leaf;
    const int old_dir = open_parent(old_name, old_leaf);
    if (old_dir < 0) {
        return -1;
    }
    const int new_dir = open_parent(new_name, new_leaf);
    if (new_dir < 0) {
        return close_and_fail(old_dir, g_error);
    }
    struct stat a {};
    struct stat b {};
    const bool same_folder = old_name.root_fd == new_name.root_fd && ::fstat(old_dir, &a) == 0 &&
                             ::fstat(new_dir, &b) == 0 && a.st_dev == b.st_dev &&
                             a.st_ino == b.st_ino;
    int result = 0;
    if (!same_folder) {
        result = fail_with(EXDEV);
    } else if (::renameat2(old_dir, old_leaf.c_str(), new_dir, new_leaf.c_str(),
                           RENAME_NOREPLACE) != 0) {
        // A file system that cannot refuse to replace in the call itself is asked first.
        struct stat there {};
        if (errno != EINVAL && errno != ENOSYS) {
            result = fail_with(errno);
        } else if (::fstatat(new_dir, new_leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            result = fail_with(EEXIST);
        } else if (::renameat(old_dir, old_leaf.c_str(), new_dir, new_leaf.c_str()) != 0) {
            result = fail_with(errno);
        }
    }
    ::close(old_dir);
    ::close(new_dir);
    return result;
}

int dos_delete(const char* name) {
    if (struck_by_fault()) {
        return -1;
    }
    const char* rest = nullptr;
    if (const host::DosDrive* drive = fat_drive(name, rest)) {
        return fat_result(host::fat_delete(*drive, rest));
    }
    HostName file;
    if (!map_name(name, file)) {
        return -1;
    }
    struct stat st {};
    const int fd = open_plain_file(file, st);
    if (fd < 0) {
        return -1;
    }
    const bool read_only = (attributes_of(fd, st) & kAttrReadOnly) != 0;
    ::close(fd);
    if (read_only) {
        return fail_with(EACCES);
    }
    std::string leaf;
    const int dir = open_parent(file, leaf);
    if (dir < 0) {
        return -1;
    }
    const int result = ::unlinkat(dir, leaf.c_str(), 0) == 0 ? 0 : fail_with(errno);
    ::close(dir);
    return result;
}

int last_error() {
    return g_error;
}
const char* error_text() {
    if (g_error == EUCLEAN) {
        return host::fat_damage_text();  // names the drive and what is wrong with it
    }
    return std::strerror(g_error);
}

uint16_t dos_version() {
    return host::machine().dos_version;
}
uint8_t dos_boot_drive() {
    return host::machine().boot_drive;
}
uint8_t dos_current_drive() {
    return host::machine().current_drive;
}

void dos_select_drive(uint8_t drive) {
    host::HostMachine& m = host::machine();
    if (drive < m.drives.size() && m.drives[drive].present) {
        m.current_drive = drive;
    }
}

uint16_t dos_sectors_per_cluster(uint8_t drive) {
    if (faults::strike_dos_free_space(drive)) {
        return 0xFFFF;
    }
    const host::HostMachine& m = host::machine();
    const size_t index = drive == 0 ? m.current_drive : size_t{drive} - 1;
    if (index >= m.drives.size() || !m.drives[index].present) {
        return 0xFFFF;
    }
    if (m.drives[index].fat) {
        return host::fat_sectors_per_cluster(m.drives[index]);
    }
    return m.drives[index].sectors_per_cluster;
}

}  // namespace pc
