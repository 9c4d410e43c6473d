// DOS files on FAT drives through mtools: each call asks the file system afresh.
#include "pc/host/host_fat_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pc/host/fat_check.h"
#include "pc/host/host_fat_names.h"
#include "pc/host/host_mtools.h"
#include "pc/host/host_mtools_reports.h"

namespace pc::host {
namespace {

struct OpenFile {
    FatVolume volume;
    std::string path;        // the mtools name
    uint8_t attributes = 0;  // what the file carries after the close
    uint64_t room = 0;       // the largest size the file can reach on its volume
    bool append = false;
    bool changed = false;
};

std::map<int, OpenFile>& open_files() {
    static std::map<int, OpenFile> files;
    return files;
}

bool contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// The errno value for a failed engine run.
int failure_of(const MtoolsRun& run) {
    const std::string said = run.err + run.out;
    if (!run.started) {
        return EIO;
    }
    if (contains(said, "Cannot initialize") || contains(said, "non DOS media")) {
        return EMEDIUMTYPE;
    }
    if (contains(said, "Disk full") || contains(said, "No directory slots") ||
        contains(said, "No free clusters")) {
        return ENOSPC;
    }
    if (contains(said, "not found") || contains(said, "no match") || contains(said, "Bad target")) {
        return ENOENT;
    }
    if (contains(said, "Read-only") || contains(said, "Permission denied")) {
        return EROFS;
    }
    return EIO;
}

struct Entry {
    bool exists = false;
    bool directory = false;
    uint64_t size = 0;
    uint8_t attributes = 0;
};

// The entries of a folder and the free bytes of its volume, as mdir lists them.
int list_folder(const FatVolume& volume, const std::string& folder, FatListing& listing) {
    const std::string dot = folder == "::/" ? "::/." : folder + "/.";
    const MtoolsRun run = run_mtools("mdir", volume, {"-a", dot});
    if (run.status != 0) {
        return -failure_of(run);
    }
    listing = parse_listing(run.out);
    return 0;
}

int read_attributes(const FatVolume& volume, const std::string& path, uint8_t& attributes) {
    const MtoolsRun run = run_mtools("mattrib", volume, {"-X", path});
    if (run.status != 0) {
        return -failure_of(run);
    }
    attributes = parse_attributes(run.out);
    return 0;
}

int write_attributes(const FatVolume& volume, const std::string& path, uint8_t attributes) {
    const auto flag = [attributes](uint8_t bit, char letter) {
        return std::string(1, (attributes & bit) != 0 ? '+' : '-') + letter;
    };
    pass_write_gate();
    const MtoolsRun run = run_mtools("mattrib", volume,
                                     {flag(kAttrArchive, 'a'), flag(kAttrHidden, 'h'),
                                      flag(kAttrSystem, 's'), flag(kAttrReadOnly, 'r'), path});
    image_changed_outside_bios(*volume.disk, ImageChange::files_only);
    return run.status == 0 ? 0 : -failure_of(run);
}

std::string& damage_text() {
    static std::string text;
    return text;
}

char letter_of(const DosDrive& drive) {
    const auto& drives = machine().drives;
    for (size_t i = 0; i < drives.size(); ++i) {
        if (&drives[i] == &drive) {
            return static_cast<char>('A' + i);
        }
    }
    return '?';
}

// The drive letter's entry whose file system is `volume`; null when there is none.
const DosDrive* drive_of(const FatVolume& volume) {
    for (const DosDrive& d : machine().drives) {
        if (d.present && d.fat && d.fat->disk == volume.disk && d.fat->offset == volume.offset) {
            return &d;
        }
    }
    return nullptr;
}

// Reads `count` bytes at `at` of the volume, all of them or none.
bool read_volume(const FatVolume& volume, uint64_t at, uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(volume.disk->fd, data + done, count - done,
                                  static_cast<off_t>(volume.offset + at + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The sectors the volume may use: up to the end of its partition or of its disk.
uint64_t room_sectors(const FatVolume& volume) {
    struct stat st {};
    uint64_t size = 0;
    if (::fstat(volume.disk->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        size = static_cast<uint64_t>(st.st_size);
    } else {
        const off_t end = ::lseek(volume.disk->fd, 0, SEEK_END);
        size = end < 0 ? 0 : static_cast<uint64_t>(end);
    }
    uint64_t room = size > volume.offset ? size - volume.offset : 0;
    if (volume.length != 0 && volume.length < room) {
        room = volume.length;
    }
    return room / 512;
}

struct Probe {
    FatState state = FatState::unreadable;
    uint16_t sectors_per_cluster = 0;  // readable, and damaged when the boot sector gives it
    std::string fault;                 // damaged: what is wrong with the boot sector
    FatLayout layout;                  // readable
};

Probe probe(const FatVolume& volume) {
    Probe p;
    if (volume.disk == nullptr) {
        p.state = FatState::no_medium;
        return p;
    }
    const MtoolsRun run = run_mtools("minfo", volume, {"::"});
    if (!run.started) {
        p.state = FatState::no_engine;
        return p;
    }
    uint8_t sector[512];
    if (!read_volume(volume, 0, sector, sizeof sector)) {
        return p;
    }
    // What the engine refuses and has no jump at its start is no file system at all.
    if (run.status != 0 && !has_boot_jump(sector)) {
        return p;
    }
    const BootSectorVerdict verdict = judge_boot_sector(sector, room_sectors(volume));
    if (verdict.kind == BootSectorKind::unsound) {
        p.state = FatState::damaged;
        p.fault = verdict.fault;
        const uint8_t cluster = sector[13];
        if (cluster != 0 && cluster <= 128 && (cluster & (cluster - 1)) == 0) {
            p.sectors_per_cluster = cluster;
        }
        return p;
    }
    const long sector_size = number_after(run.out, "sector size: ");
    const long cluster = number_after(run.out, "cluster size: ");
    // FAT32 keeps its FAT size elsewhere and shows 0 here; DOS before Windows 95 OSR2 does not
    // read it.
    const long fat_sectors = number_after(run.out, "sectors per fat: ");
    if (verdict.kind != BootSectorKind::fat || run.status != 0 || sector_size != 512 ||
        cluster < 1 || cluster > 128 || fat_sectors <= 0) {
        return p;
    }
    p.state = FatState::readable;
    p.sectors_per_cluster = static_cast<uint16_t>(cluster);
    p.layout = verdict.layout;
    return p;
}

int refuse_damaged(const std::string& text) {
    damage_text() = text;
    return -EUCLEAN;
}

// Before a write: the FATs and folders of a readable volume are whole.
int check_before_write(const DosDrive& drive, const FatLayout& layout) {
    const FatVolume& volume = *drive.fat;
    const std::string fault =
        check_fat_structure(layout, [&volume](uint64_t at, uint8_t* data, size_t count) {
            return read_volume(volume, at, data, count);
        });
    if (fault.empty()) {
        return 0;
    }
    return refuse_damaged(std::string("The file system of drive ") + letter_of(drive) +
                          ": is damaged (" + fault +
                          "): nothing is written to it. Check it with fsck.fat.");
}

// A volume that DOS can work on, or the reason why not. `writing`: the caller is about to
// change the file system, which must then be whole.
int ready(const DosDrive& drive, uint16_t* sectors_per_cluster = nullptr, bool writing = false) {
    const Probe p = probe(*drive.fat);
    if (sectors_per_cluster != nullptr) {
        *sectors_per_cluster = p.sectors_per_cluster;
    }
    switch (p.state) {
        case FatState::readable:
            return writing && drive.fat->disk->writable ? check_before_write(drive, p.layout) : 0;
        case FatState::damaged:
            return refuse_damaged(std::string("The boot sector of drive ") + letter_of(drive) +
                                  ": describes no file system DOS would mount (" + p.fault +
                                  "): the drive is not used. Check it with fsck.fat.");
        case FatState::no_medium:
            return -ENOMEDIUM;
        case FatState::unreadable:
            return -EMEDIUMTYPE;
        case FatState::no_engine:
            break;
    }
    return -EIO;
}

// Finds the named file: its folder must exist; the file itself may be missing.
int look_up(const FatVolume& volume, const FatName& name, Entry& entry, FatListing& listing) {
    entry = Entry();
    if (const int r = list_folder(volume, name.parent, listing); r < 0) {
        return r;
    }
    if (name.leaf.empty()) {
        entry.exists = true;
        entry.directory = true;
        return 0;
    }
    const auto found = listing.entries.find(name.leaf);
    if (found == listing.entries.end()) {
        return 0;
    }
    entry.exists = true;
    entry.directory = found->second.directory;
    entry.size = found->second.size;
    return read_attributes(volume, name.path, entry.attributes);
}

// An unnamed host file for the copy of an open file.
int temporary_file() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
    int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = std::string(folder) + "/zelkard-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    return fd;
}

uint64_t whole_clusters(uint64_t bytes, uint64_t cluster) {
    return (bytes + cluster - 1) / cluster * cluster;
}

// Puts the copy `fd` into the file system as `path`, with `attributes`.
int store(const FatVolume& volume, const std::string& path, int fd, uint8_t attributes) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return -errno;
    }
    pass_write_gate();
    const MtoolsRun run = run_mtools("mcopy", volume, {"-o", "-D", "o", "/dev/fd/4", path}, fd);
    image_changed_outside_bios(*volume.disk, ImageChange::files_only);
    if (run.status != 0) {
        return -failure_of(run);
    }
    return write_attributes(volume, path, attributes);
}

}  // namespace

FatState probe_fat(const FatVolume& volume, uint16_t* sectors_per_cluster) {
    const Probe p = probe(volume);
    if (sectors_per_cluster != nullptr && p.state == FatState::readable) {
        *sectors_per_cluster = p.sectors_per_cluster;
    }
    return p.state;
}

int fat_open(const DosDrive& drive, const char* path, OpenMode mode) {
    uint16_t cluster = 0;
    if (const int r = ready(drive, &cluster, mode != OpenMode::read_only); r < 0) {
        return r;
    }
    const FatVolume& volume = *drive.fat;
    FatName name;
    if (!fat_name(path, name)) {
        return -ENOENT;
    }
    Entry entry;
    FatListing listing;
    if (const int r = look_up(volume, name, entry, listing); r < 0) {
        return r;
    }
    if (entry.directory) {
        return -EACCES;
    }
    if (!entry.exists && mode != OpenMode::create_write) {
        return -ENOENT;
    }
    const bool writing = mode != OpenMode::read_only;
    if (writing && !volume.disk->writable) {
        return -EROFS;
    }
    // The read-only attribute holds whatever the engine would allow.
    if (writing && entry.exists && (entry.attributes & kAttrReadOnly) != 0) {
        return -EACCES;
    }

    const int fd = temporary_file();
    if (fd < 0) {
        return -errno;
    }
    OpenFile file;
    file.volume = volume;
    file.path = name.path;
    file.attributes = static_cast<uint8_t>((entry.exists ? entry.attributes : 0) | kAttrArchive);
    file.room = listing.free_bytes + whole_clusters(entry.size, uint64_t{cluster} * 512);
    file.append = mode == OpenMode::append;
    int r = 0;
    if (mode == OpenMode::create_write) {
        // DOS makes (or empties) the file at the open, so that a full folder shows here.
        r = store(volume, name.path, fd, file.attributes);
    } else {
        const MtoolsRun run = run_mtools("mcopy", volume, {"-n", name.path, "-"}, -1, fd);
        r = run.status == 0 ? 0 : -failure_of(run);
    }
    if (r == 0 && ::lseek(fd, 0, file.append ? SEEK_END : SEEK_SET) < 0) {
        r = -errno;
    }
    if (r < 0) {
        ::close(fd);
        return r;
    }
    open_files()[fd] = file;
    return fd;
}

uint32_t fat_write_room(int fd, uint32_t count) {
    const auto found = open_files().find(fd);
    if (found == open_files().end()) {
        return count;
    }
    OpenFile& file = found->second;
    struct stat st {};
    const off_t at = file.append ? 0 : ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &st) != 0 || at < 0) {
        return count;  // the write itself then reports the descriptor's fault
    }
    const uint64_t from = file.append ? static_cast<uint64_t>(st.st_size) : uint64_t(at);
    file.changed = true;
    if (from + count <= file.room) {
        return count;
    }
    return from >= file.room ? 0 : static_cast<uint32_t>(file.room - from);
}

int fat_close(int fd) {
    const auto found = open_files().find(fd);
    if (found == open_files().end()) {
        return ::close(fd) == 0 ? 0 : -errno;
    }
    const OpenFile file = found->second;
    open_files().erase(found);
    int r = 0;
    if (file.changed) {
        // The volume is judged again: sector writes may have changed it since the open.
        const DosDrive* drive = drive_of(file.volume);
        r = drive != nullptr ? ready(*drive, nullptr, true) : 0;
        r = r == 0 ? store(file.volume, file.path, fd, file.attributes) : r;
    }
    ::close(fd);
    return r;
}

void fat_forget_open_files() {
    for (const auto& [fd, file] : open_files()) {
        ::close(fd);
    }
    open_files().clear();
}

int fat_get_attributes(const DosDrive& drive, const char* path) {
    if (const int r = ready(drive); r < 0) {
        return r;
    }
    FatName name;
    if (!fat_name(path, name) || name.leaf.empty()) {
        return -ENOENT;
    }
    Entry entry;
    FatListing listing;
    if (const int r = look_up(*drive.fat, name, entry, listing); r < 0) {
        return r;
    }
    if (!entry.exists) {
        return -ENOENT;
    }
    return entry.attributes | (entry.directory ? kAttrDirectory : 0);
}

int fat_set_attributes(const DosDrive& drive, const char* path, uint8_t attributes) {
    const int now = fat_get_attributes(drive, path);
    if (now < 0) {
        return now;
    }
    if (!drive.fat->disk->writable) {
        return -EROFS;
    }
    if (const int r = ready(drive, nullptr, true); r < 0) {
        return r;
    }
    FatName name;
    fat_name(path, name);
    return write_attributes(*drive.fat, name.path, attributes & ~kAttrDirectory & 0xFF);
}

int fat_rename(const DosDrive& drive, const char* from, const char* to) {
    if (const int r = ready(drive); r < 0) {
        return r;
    }
    FatName old_name;
    FatName new_name;
    if (!fat_name(from, old_name) || !fat_name(to, new_name) || old_name.leaf.empty() ||
        new_name.leaf.empty()) {
        return -ENOENT;
    }
    if (old_name.parent != new_name.parent) {
        return -EXDEV;
    }
    const FatVolume& volume = *drive.fat;
    Entry old_entry;
    FatListing listing;
    if (const int r = look_up(volume, old_name, old_entry, listing); r < 0) {
        return r;
    }
    if (!old_entry.exists) {
        return -ENOENT;
    }
    if (old_entry.directory) {
        return -EACCES;
    }
    if (listing.entries.count(new_name.leaf) != 0) {
        return -EEXIST;
    }
    if (!volume.disk->writable) {
        return -EROFS;
    }
    if (const int r = ready(drive, nullptr, true); r < 0) {
        return r;  // a damaged file system is not written
    }
    pass_write_gate();
    const MtoolsRun run = run_mtools("mren", volume, {old_name.path, new_name.path});
    image_changed_outside_bios(*volume.disk, ImageChange::files_only);
    Entry moved;
    Entry left;
    if (const int r = look_up(volume, new_name, moved, listing); r < 0) {
        return r;
    }
    if (const int r = look_up(volume, old_name, left, listing); r < 0) {
        return r;
    }
    if (!moved.exists || moved.directory || moved.size != old_entry.size || left.exists) {
        return run.status != 0 ? -failure_of(run) : -EIO;
    }
    return 0;
}

int fat_delete(const DosDrive& drive, const char* path) {
    if (const int r = ready(drive); r < 0) {
        return r;
    }
    FatName name;
    if (!fat_name(path, name) || name.leaf.empty()) {
        return -ENOENT;
    }
    const FatVolume& volume = *drive.fat;
    Entry entry;
    FatListing listing;
    if (const int r = look_up(volume, name, entry, listing); r < 0) {
        return r;
    }
    if (!entry.exists) {
        return -ENOENT;
    }
    if (entry.directory || (entry.attributes & kAttrReadOnly) != 0) {
        return -EACCES;
    }
    if (!volume.disk->writable) {
        return -EROFS;
    }
    if (const int r = ready(drive, nullptr, true); r < 0) {
        return r;  // a damaged file system is not written
    }
    pass_write_gate();
    const MtoolsRun run = run_mtools("mdel", volume, {name.path});
    image_changed_outside_bios(*volume.disk, ImageChange::files_only);
    Entry left;
    if (const int r = look_up(volume, name, left, listing); r < 0) {
        return r;
    }
    if (left.exists) {
        return run.status != 0 ? -failure_of(run) : -EIO;
    }
    return 0;
}

uint16_t fat_sectors_per_cluster(const DosDrive& drive) {
    uint16_t cluster = 0;
    const int r = ready(drive, &cluster);
    return (r == 0 || r == -EUCLEAN) && cluster != 0 ? cluster : 0xFFFF;
}

const char* fat_damage_text() {
    return damage_text().c_str();
}

}  // namespace pc::host
