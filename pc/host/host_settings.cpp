// The hosted PC's settings: the ZELKARD_* environment variables, checked and opened into
// the machine (its lifecycle is host_machine.cpp's).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/partition_geometry.h"
#include "pc/host/disk_read_ahead.h"
#include "pc/host/host_drive_table.h"
#include "pc/host/host_fat_drive.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_mtools.h"
#include "pc/host/host_pc.h"

extern char** environ;

namespace pc::host {
namespace {

constexpr int kFloppyUnits = 4;
constexpr int kHardDisks = 4;
constexpr std::string_view kPrefix = "ZELKARD_";

struct SettingError {
    std::string message;
};

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

[[noreturn]] void refuse(const std::string& name, const std::string& why) {
    throw SettingError{name + ": " + why};
}

// Parses a whole decimal number in [low, high].
bool parse_number(std::string_view text, long low, long high, long& value) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

// Opens an image file or a block device, for writing when it can be written. The opens never
// wait: a pipe or a device that blocks on open is refused below instead of keeping the
// program waiting for ever.
HostDisk open_disk(const std::string& name, const std::string& path) {
    HostDisk disk;
    disk.path = path;
    // An image without write permission is a write-protected disk, for every user.
    struct stat before {};
    const bool protect = ::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
                         (before.st_mode & 0222) == 0;
    constexpr int kFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    disk.fd = protect ? -1 : ::open(path.c_str(), O_RDWR | kFlags);
    disk.writable = disk.fd >= 0;
    if (disk.fd < 0 && (protect || errno == EACCES || errno == EROFS || errno == EPERM)) {
        disk.fd = ::open(path.c_str(), O_RDONLY | kFlags);
    }
    if (disk.fd < 0) {
        refuse(name, "cannot open " + quoted(path) + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(disk.fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        ::close(disk.fd);
        refuse(name, quoted(path) + " is neither an image file nor a block device");
    }
    // One program at a time on a disk: a disk that may be written is locked for this run
    // alone, a write-protected one shared with other readers (held until the end).
    if (::flock(disk.fd, (disk.writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int error = errno;
        ::close(disk.fd);
        if (error == EWOULDBLOCK) {
            refuse(name, quoted(path) + " is in use by another program");
        }
        refuse(name, "cannot lock " + quoted(path) + ": " + std::strerror(error));
    }
    // Transfers of images and devices wait for their data as a disk does.
    ::fcntl(disk.fd, F_SETFL, ::fcntl(disk.fd, F_GETFL) & ~O_NONBLOCK);
    return disk;
}

uint64_t disk_size(const HostDisk& disk) {
    const off_t end = ::lseek(disk.fd, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// Drives of a capacity take disks of their own format and of the lower densities of the
// same size of disk.
bool drive_takes(FloppyFormat drive, FloppyFormat disk) {
    switch (drive) {
        case FloppyFormat::f360k:
            return disk == FloppyFormat::f360k;
        case FloppyFormat::f1200k:
            return disk == FloppyFormat::f360k || disk == FloppyFormat::f1200k;
        case FloppyFormat::f720k:
            return disk == FloppyFormat::f720k;
        case FloppyFormat::f1440k:
            return disk == FloppyFormat::f720k || disk == FloppyFormat::f1440k;
        case FloppyFormat::f2880k:
            return disk == FloppyFormat::f720k || disk == FloppyFormat::f1440k ||
                   disk == FloppyFormat::f2880k;
    }
    return false;
}

class Settings {
public:
    explicit Settings(const std::map<std::string, std::string>& values) : values_(values) {}

    const std::string* take(const std::string& name) {
        const auto found = values_.find(name);
        if (found == values_.end()) {
            return nullptr;
        }
        used_.push_back(name);
        return &found->second;
    }

    // Every ZELKARD_ setting that no rule used is a mistake (a misspelt name, most likely).
    void refuse_unused() const {
        for (const auto& [name, value] : values_) {
            if (name.compare(0, kPrefix.size(), kPrefix) != 0) {
                continue;
            }
            bool used = false;
            for (const std::string& u : used_) {
                used = used || u == name;
            }
            if (!used) {
                refuse(name, "unknown setting");
            }
        }
    }

private:
    const std::map<std::string, std::string>& values_;
    std::vector<std::string> used_;
};

void read_floppies(Settings& settings, HostMachine& m) {
    for (int unit = 0; unit < kFloppyUnits; ++unit) {
        const std::string image_name = "ZELKARD_FLOPPY" + std::to_string(unit);
        const std::string drive_name = image_name + "_DRIVE";
        const std::string* image = settings.take(image_name);
        const std::string* capacity = settings.take(drive_name);
        if (image == nullptr && capacity == nullptr) {
            continue;
        }
        FloppyUnit& f = m.floppies[unit];
        f.present = true;
        std::optional<FloppyFormat> disk_format;
        if (image != nullptr) {
            f.disk = open_disk(image_name, *image);
            const uint64_t size = disk_size(*f.disk);
            disk_format = floppy_format_of_size(size);
            if (!disk_format) {
                refuse(image_name, quoted(*image) + " has " + std::to_string(size) +
                                       " bytes, which is no floppy format (360K 368640, "
                                       "1.2M 1228800, 720K 737280, 1.44M 1474560, 2.88M "
                                       "2949120)");
            }
            const FloppyGeometry g = floppy_geometry(*disk_format);
            f.disk->shape = {g.cylinders, g.heads, g.sectors};
        }
        if (capacity != nullptr) {
            const auto format = floppy_format_of_label(*capacity);
            if (!format) {
                refuse(drive_name, quoted(*capacity) +
                                       " is no drive capacity (360K, 1.2M, 720K, 1.44M, 2.88M)");
            }
            f.capacity = *format;
            if (disk_format && !drive_takes(*format, *disk_format)) {
                refuse(drive_name, "a " + std::string(floppy_geometry(*format).label) +
                                       " drive cannot read the " +
                                       std::string(floppy_geometry(*disk_format).label) +
                                       " disk of " + image_name);
            }
        } else {
            f.capacity = *disk_format;
        }
    }
}

// The usual translation of a disk of `sectors` sectors: 63 sectors per track, 16 heads or
// more as needed (32, 64, 128, 255), at most 1024 cylinders.
DiskShape translate(uint64_t sectors) {
    DiskShape shape;
    shape.sectors = 63;
    if (sectors < 16 * 63) {
        shape.heads = static_cast<uint32_t>(sectors / 63);
        shape.cylinders = 1;
        return shape;
    }
    for (uint32_t heads : {16u, 32u, 64u, 128u, 255u}) {
        shape.heads = heads;
        if (sectors / (uint64_t{heads} * 63) <= 1024) {
            break;
        }
    }
    const uint64_t cylinders = sectors / (uint64_t{shape.heads} * 63);
    shape.cylinders = static_cast<uint32_t>(cylinders > 1024 ? 1024 : cylinders);
    return shape;
}

// The geometry of a disk without a setting: the one its partition table was written for when
// the table's entries agree on one (the disk is then read as the tool that partitioned it
// assumed), else the usual translation.
DiskShape default_shape(const HostDisk& disk, uint64_t sectors) {
    uint8_t mbr[512];
    ssize_t n;
    do {
        n = ::pread(disk.fd, mbr, sizeof mbr, 0);
    } while (n < 0 && errno == EINTR);
    namespace pg = partition_geometry;
    pg::table_point points[pg::kMostPoints];
    bool last[pg::kMostPoints];
    pg::chs_geometry table{};
    if (n == static_cast<ssize_t>(sizeof mbr) &&
        pg::table_geometry(points, last, pg::table_points(mbr, points, last), table) &&
        uint64_t{table.heads} * table.sectors <= sectors) {
        const uint64_t cylinders = sectors / (uint64_t{table.heads} * table.sectors);
        return {static_cast<uint32_t>(cylinders > 1024 ? 1024 : cylinders), table.heads,
                table.sectors};
    }
    return translate(sectors);
}

DiskShape parse_chs(const std::string& name, const std::string& text) {
    const size_t first = text.find('/');
    const size_t second = first == std::string::npos ? first : text.find('/', first + 1);
    long c = 0;
    long h = 0;
    long s = 0;
    if (second == std::string::npos ||
        !parse_number(std::string_view(text).substr(0, first), 1, 1024, c) ||
        !parse_number(std::string_view(text).substr(first + 1, second - first - 1), 1, 255, h) ||
        !parse_number(std::string_view(text).substr(second + 1), 1, 63, s)) {
        refuse(name, quoted(text) +
                         " is no geometry C/H/S (cylinders 1-1024, heads 1-255, sectors 1-63)");
    }
    return {static_cast<uint32_t>(c), static_cast<uint32_t>(h), static_cast<uint32_t>(s)};
}

void read_hard_disks(Settings& settings, HostMachine& m) {
    int last_present = 0;
    for (int n = 1; n <= kHardDisks; ++n) {
        const std::string image_name = "ZELKARD_HARDDISK" + std::to_string(n);
        const std::string chs_name = image_name + "_CHS";
        const std::string* image = settings.take(image_name);
        const std::string* chs = settings.take(chs_name);
        if (image == nullptr) {
            if (chs != nullptr) {
                refuse(chs_name, "there is no " + image_name);
            }
            continue;
        }
        if (last_present != n - 1) {
            refuse(image_name, "hard disks are numbered without gaps: ZELKARD_HARDDISK" +
                                   std::to_string(n - 1) + " is missing");
        }
        last_present = n;
        m.hard_disks.push_back(open_disk(image_name, *image));  // closed with the machine
        HostDisk& disk = m.hard_disks.back();
        const uint64_t size = disk_size(disk);
        const uint64_t sectors = size / 512;
        if (chs != nullptr) {
            disk.shape = parse_chs(chs_name, *chs);
            if (disk.shape.total_sectors() > sectors) {
                const std::string needed = std::to_string(disk.shape.total_sectors() * 512);
                refuse(chs_name, quoted(*chs) + " needs " + needed + " bytes, but " +
                                     quoted(*image) + " has " + std::to_string(size));
            }
        } else {
            if (sectors < 63) {
                refuse(image_name, quoted(*image) + " has " + std::to_string(size) +
                                       " bytes, less than one track of 63 sectors");
            }
            disk.shape = default_shape(disk, sectors);
        }
    }
}

void read_dos_drives(Settings& settings, HostMachine& m) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string("ZELKARD_DRIVE_") + letter;
        const std::string cluster_name = name + "_CLUSTER";
        const std::string* folder = settings.take(name);
        const std::string* cluster = settings.take(cluster_name);
        if (folder == nullptr) {
            if (cluster != nullptr) {
                refuse(cluster_name, "there is no " + name);
            }
            continue;
        }
        DosDrive& d = m.drives[static_cast<size_t>(letter - 'A')];
        char resolved[PATH_MAX];
        struct stat st {};
        if (::realpath(folder->c_str(), resolved) == nullptr) {
            refuse(name, "cannot use folder " + quoted(*folder) + ": " + std::strerror(errno));
        }
        if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
            refuse(name, quoted(*folder) + " is not a folder");
        }
        d.present = true;
        d.root = resolved;
        d.root_fd = ::open(resolved, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (d.root_fd < 0) {
            refuse(name, "cannot use folder " + quoted(*folder) + ": " + std::strerror(errno));
        }
        if (d.root.size() > 1 && d.root.back() == '/') {
            d.root.pop_back();
        }
        if (cluster != nullptr) {
            long bytes = 0;
            if (!parse_number(*cluster, 512, 32768, bytes) || (bytes & (bytes - 1)) != 0) {
                refuse(cluster_name,
                       quoted(*cluster) + " is no cluster size (512, 1024, ... 32768 bytes)");
            }
            d.sectors_per_cluster = static_cast<uint16_t>(bytes / 512);
        }
    }
}

// A test's handshake before each write to a disk: an inherited descriptor (a socket).
void read_write_gate(Settings& settings, HostMachine& m) {
    const std::string* gate = settings.take("ZELKARD_TEST_WRITE_GATE");
    if (gate == nullptr) {
        return;
    }
    long fd = 0;
    if (!parse_number(*gate, 3, 1023, fd) || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) {
        refuse("ZELKARD_TEST_WRITE_GATE", quoted(*gate) + " is no open descriptor (3 or above)");
    }
    m.write_gate_fd = static_cast<int>(fd);
}

void read_dos(Settings& settings, HostMachine& m) {
    if (const std::string* version = settings.take("ZELKARD_DOS_VERSION")) {
        const size_t dot = version->find('.');
        long major = 0;
        long minor = 0;
        if (dot == std::string::npos ||
            !parse_number(std::string_view(*version).substr(0, dot), 2, 9, major) ||
            !parse_number(std::string_view(*version).substr(dot + 1), 0, 99, minor) ||
            version->size() - dot - 1 != 2) {
            refuse("ZELKARD_DOS_VERSION",
                   quoted(*version) + " is no DOS version (such as 6.22 or 3.30)");
        }
        m.dos_version = static_cast<uint16_t>(major << 8 | minor);
    }
    if (const std::string* boot = settings.take("ZELKARD_BOOT_DRIVE")) {
        char letter = boot->empty() ? '\0' : (*boot)[0];
        if (letter >= 'a' && letter <= 'z') {
            letter = static_cast<char>(letter - 'a' + 'A');
        }
        if (!(boot->size() == 1 || (boot->size() == 2 && (*boot)[1] == ':')) || letter < 'A' ||
            letter > 'Z') {
            refuse("ZELKARD_BOOT_DRIVE", quoted(*boot) + " is no drive letter");
        }
        if (!m.drives[static_cast<size_t>(letter - 'A')].present) {
            refuse("ZELKARD_BOOT_DRIVE", std::string("there is no drive ") + letter +
                                             ": (no ZELKARD_DRIVE_" + letter +
                                             " folder, no file system of an image)");
        }
        m.boot_drive = static_cast<uint8_t>(letter - 'A' + 1);
    } else if (const uint8_t boot = default_boot_drive(m); boot != 0) {
        m.boot_drive = boot;
    }
    // DOS starts on the drive it booted from.
    m.current_drive = static_cast<uint8_t>(m.boot_drive - 1);
}

}  // namespace

std::string configure(const std::map<std::string, std::string>& values) {
    close_machine();
    Settings settings(values);
    try {
        HostMachine& m = machine();
        read_floppies(settings, m);
        read_hard_disks(settings, m);
        read_dos_drives(settings, m);
        if (const std::string problem = assign_image_drives(m); !problem.empty()) {
            throw SettingError{problem};
        }
        add_working_directory_drive(m);
        read_dos(settings, m);
        read_write_gate(settings, m);
        settings.refuse_unused();
    } catch (const SettingError& e) {
        close_machine();
        return e.message;
    }
    return std::string();
}

std::map<std::string, std::string> environment_settings() {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos || text.compare(0, kPrefix.size(), kPrefix) != 0) {
            continue;
        }
        values[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    return values;
}

}  // namespace pc::host
