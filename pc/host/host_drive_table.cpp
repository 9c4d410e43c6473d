// DOS drive letters of the hosted PC: folders, diskettes, hard-disk partitions.
#include "pc/host/host_drive_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "pc/host/host_fat_drive.h"

namespace pc::host {
namespace {

constexpr size_t kPartitionTable = 446;

struct Partition {
    size_t disk = 0;
    int index = 0;
    bool active = false;
    uint64_t offset = 0;
    uint64_t length = 0;
};

bool dos_partition_type(uint8_t type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

uint32_t little_endian32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The primary partitions of `disk` whose type DOS reads, in table order.
std::vector<Partition> dos_partitions(const HostDisk& disk, size_t number) {
    std::vector<Partition> found;
    uint8_t mbr[512];
    ssize_t n;
    do {
        n = ::pread(disk.fd, mbr, sizeof mbr, 0);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof mbr) || mbr[510] != 0x55 || mbr[511] != 0xAA) {
        return found;
    }
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = mbr + kPartitionTable + 16 * i;
        const uint32_t start = little_endian32(entry + 8);
        const uint32_t sectors = little_endian32(entry + 12);
        if (!dos_partition_type(entry[4]) || start == 0 || sectors == 0) {
            continue;
        }
        found.push_back(
            {number, i, entry[0] == 0x80, uint64_t{start} * 512, uint64_t{sectors} * 512});
    }
    return found;
}

std::string engine_missing(const std::string& setting) {
    return setting + ": its file systems cannot be read: mtools cannot be run";
}

// A drive with files, or with a file system that is there but damaged, which it reports.
bool readable(const DosDrive& d) {
    if (!d.present) {
        return false;
    }
    if (!d.root.empty()) {
        return true;
    }
    const FatState state = d.fat ? probe_fat(*d.fat) : FatState::unreadable;
    return state == FatState::readable || state == FatState::damaged;
}

}  // namespace

std::string assign_image_drives(HostMachine& m) {
    for (size_t unit = 0; unit < 2; ++unit) {
        FloppyUnit& f = m.floppies[unit];
        DosDrive& d = m.drives[unit];
        if (!f.present || d.present) {
            continue;
        }
        FatVolume volume;
        volume.disk = f.disk ? &*f.disk : nullptr;
        if (probe_fat(volume) == FatState::no_engine) {
            return engine_missing("ZELKARD_FLOPPY" + std::to_string(unit));
        }
        d.present = true;
        d.fat = volume;
    }

    // Partitions with a file system DOS reads, each disk's first choice at the front.
    std::vector<Partition> first;
    std::vector<Partition> others;
    for (size_t n = 0; n < m.hard_disks.size(); ++n) {
        std::vector<Partition> readable_here;
        for (const Partition& p : dos_partitions(m.hard_disks[n], n)) {
            const FatState state = probe_fat({&m.hard_disks[n], p.offset, p.length});
            if (state == FatState::no_engine) {
                return engine_missing("ZELKARD_HARDDISK" + std::to_string(n + 1));
            }
            // A damaged file system keeps its letter, so that the others keep theirs and its
            // drive can say what is wrong with it.
            if (state == FatState::readable || state == FatState::damaged) {
                readable_here.push_back(p);
            }
        }
        size_t choice = 0;
        for (size_t i = 0; i < readable_here.size(); ++i) {
            if (readable_here[i].active) {
                choice = i;
                break;
            }
        }
        for (size_t i = 0; i < readable_here.size(); ++i) {
            (i == choice ? first : others).push_back(readable_here[i]);
        }
    }
    first.insert(first.end(), others.begin(), others.end());

    size_t letter = 2;  // C:
    for (const Partition& p : first) {
        if (letter >= m.drives.size()) {
            break;
        }
        DosDrive& d = m.drives[letter++];
        if (!d.present) {  // a folder given for the letter takes its place
            d.present = true;
            d.fat = FatVolume{&m.hard_disks[p.disk], p.offset, p.length};
        }
    }
    return std::string();
}

void add_working_directory_drive(HostMachine& m) {
    for (const DosDrive& d : m.drives) {
        if (readable(d)) {
            return;
        }
    }
    char resolved[PATH_MAX];
    if (::realpath(".", resolved) == nullptr) {
        return;
    }
    DosDrive& a = m.drives[0];
    a = DosDrive();
    const int root_fd = ::open(resolved, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) {
        return;
    }
    a.present = true;
    a.root = resolved;
    a.root_fd = root_fd;  // every name is opened beneath it
    if (a.root.size() > 1 && a.root.back() == '/') {
        a.root.pop_back();
    }
}

uint8_t default_boot_drive(const HostMachine& m) {
    if (m.drives[2].present) {
        return 3;
    }
    for (size_t i = 0; i < m.drives.size(); ++i) {
        if (m.drives[i].present) {
            return static_cast<uint8_t>(i + 1);
        }
    }
    return 0;
}

}  // namespace pc::host
