// Checks of a FAT12/FAT16 boot sector and of the FATs and folders it describes.
#include "pc/host/fat_check.h"

#include <cstring>
#include <map>
#include <vector>

#include "common/little_endian.h"

namespace pc::host {
namespace {

// Judges a FAT12 or FAT16 volume in two steps. The boot sector's fields are first turned into a
// layout, with a refusal as soon as one field cannot hold. That layout then lets the FAT be
// loaded, compared with its second copy and used to walk the folders from the root down. The walk
// gives each cluster it passes to one entry, so a loop and a shared cluster both show up as a
// cluster that already has an owner. The structure check relies on limits the boot sector check
// enforces, so it must only be given a layout that passed. The first fault found ends the work and
// becomes the answer.
constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kEntrySize = 32;
// These limits keep cluster numbers below the marks for bad clusters and chain ends. With 4084
// clusters the highest number is 4085 (0xFF5), under 0xFF7; with 65524 it is 65525 (0xFFF5), under
// 0xFFF7.
constexpr uint32_t kMostFat12Clusters = 4084;
constexpr uint32_t kMostFat16Clusters = 65524;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrLongName = 0x0F;

using little_endian::read16;
using little_endian::read32;

bool power_of_two(uint32_t n) {
    // Clearing the lowest set bit leaves nothing only when there was a single one: 8 & 7 is 0, 6 &
    // 5 is 4. Zero would pass that test too, so it is excluded first.
    return n != 0 && (n & (n - 1)) == 0;
}

// Starts from a fresh verdict, so a layout that was already partly filled in is not handed out
// with a fault.
BootSectorVerdict unsound(std::string fault) {
    BootSectorVerdict v;
    v.kind = BootSectorKind::unsound;
    v.fault = std::move(fault);
    return v;
}

// The FAT of a volume, read whole, and what each of its entries says.
class FatTable {
public:
    FatTable(const FatLayout& layout, std::vector<uint8_t> bytes)
        : layout_(layout), bytes_(std::move(bytes)) {}
    // No bounds check is made here: the cluster must be in range, and the FAT must be long enough
    // for all entries, which the boot sector check established.
    uint32_t next(uint32_t cluster) const {
        if (layout_.fat16) {
            return read16(&bytes_[size_t{cluster} * 2]);
        }
        // Two FAT12 entries share three bytes. Cluster 2 reads bytes 3 and 4 and keeps the low 12
        // bits; cluster 3 reads bytes 4 and 5 and keeps the high 12.
        const uint16_t pair = read16(&bytes_[size_t{cluster} * 3 / 2]);
        return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFFu;
    }
    bool end_of_chain(uint32_t value) const { return value >= (layout_.fat16 ? 0xFFF8u : 0xFF8u); }
    bool bad(uint32_t value) const { return value == (layout_.fat16 ? 0xFFF7u : 0xFF7u); }
    // Entries 0 and 1 stand for no data, so with 10 clusters the valid numbers are 2 to 11.
    bool in_range(uint32_t cluster) const { return cluster >= 2 && cluster < layout_.clusters + 2; }
    // Whether another copy holds the same entries, 0 to the last cluster's (the half byte
    // behind an odd number of FAT12 entries belongs to none).
    bool same_entries(const std::vector<uint8_t>& other) const {
        const size_t entries = size_t{layout_.clusters} + 2;
        // For 5 FAT12 entries this is 7 whole bytes; the last entry ends in the low half of byte
        // 7, which the return below compares by itself.
        const size_t whole = layout_.fat16 ? entries * 2 : entries * 3 / 2;
        if (std::memcmp(other.data(), bytes_.data(), whole) != 0) {
            return false;
        }
        return layout_.fat16 || entries % 2 == 0 || ((other[whole] ^ bytes_[whole]) & 0x0F) == 0;
    }

private:
    // Held by reference, so the layout must outlive the table.
    const FatLayout& layout_;
    std::vector<uint8_t> bytes_;
};

// An 8.3 name of a folder entry as DOS shows it.
std::string shown_name(const uint8_t* entry) {
    std::string name;
    for (int i = 0; i < 8 && entry[i] != ' '; ++i) {
        // A first byte of 0xE5 marks a deleted entry, so a name that really begins with that
        // character is stored with 0x05 and turned back here.
        name += static_cast<char>(i == 0 && entry[0] == 0x05 ? 0xE5 : entry[i]);
    }
    std::string extension;
    for (int i = 8; i < 11 && entry[i] != ' '; ++i) {
        extension += static_cast<char>(entry[i]);
    }
    return extension.empty() ? name : name + "." + extension;
}

struct Folder {
    std::string path;      // "\" for the root, "\DIR\" below it
    uint32_t cluster = 0;  // 0: the root folder
};

// Holds the state of one walk. Owners and names build up across all folders, which is how a
// cluster shared by files in different folders is noticed.
class StructureWalk {
public:
    StructureWalk(const FatLayout& layout, const VolumeReader& read, const FatTable& fat)
        : layout_(layout), read_(read), fat_(fat), owners_(size_t{layout.clusters} + 2, 0) {}

    std::string run() {
        // Folders wait on a stack, so the one found last is walked first. The walk cannot go round
        // in circles, because a folder leading back to clusters of an earlier one fails in
        // follow() before it is pushed.
        std::vector<Folder> folders{{"\\", 0}};
        while (!folders.empty() && fault_.empty()) {
            // A copy, since the element is popped next and walk_folder() pushes to the same
            // vector.
            const Folder folder = folders.back();
            folders.pop_back();
            walk_folder(folder, folders);
        }
        return fault_;
    }

private:
    // Follows the chain from `start` for the entry `owner` (a number > 0); answers how many
    // clusters it has, with fault_ set when it is broken.
    uint32_t follow(uint32_t start, uint32_t owner, const std::string& name,
                    std::vector<uint32_t>* chain) {
        // The start must already be in range, as it indexes owners_ at once. Each pass claims an
        // unowned cluster or returns, so the loop ends after at most as many passes as there are
        // clusters.
        uint32_t count = 0;
        uint32_t cluster = start;
        for (;;) {
            if (owners_[cluster] != 0) {
                fault_ = owners_[cluster] == owner
                             ? "the FAT chain of " + name + " loops"
                             : name + " shares clusters with " + names_[owners_[cluster] - 1];
                return count;
            }
            owners_[cluster] = owner;
            ++count;
            if (chain != nullptr) {
                chain->push_back(cluster);
            }
            const uint32_t next = fat_.next(cluster);
            // Tested before the range, because end marks lie above every valid cluster number and
            // would otherwise count as leaving the disk.
            if (fat_.end_of_chain(next)) {
                return count;
            }
            if (next == 0) {
                fault_ = "the FAT chain of " + name + " runs into a free cluster";
                return count;
            }
            if (fat_.bad(next)) {
                fault_ = "the FAT chain of " + name + " runs into a bad cluster";
                return count;
            }
            // The value 1 ends up here too, as do numbers past the last cluster.
            if (!fat_.in_range(next)) {
                fault_ = "the FAT chain of " + name + " leaves the disk";
                return count;
            }
            cluster = next;
        }
    }

    // The folder's bytes: the root's sectors, or its clusters in chain order.
    bool folder_bytes(const Folder& folder, const std::vector<uint32_t>& chain,
                      std::vector<uint8_t>& bytes) {
        if (folder.cluster == 0) {
            bytes.resize(size_t{layout_.root_entries} * kEntrySize);
            return read_(uint64_t{layout_.root_start} * kSectorSize, bytes.data(), bytes.size());
        }
        const size_t cluster_bytes = size_t{layout_.sectors_per_cluster} * kSectorSize;
        bytes.resize(chain.size() * cluster_bytes);
        for (size_t i = 0; i < chain.size(); ++i) {
            // Cluster 2 is the first in the data area: with data_start 33 and one sector per
            // cluster, cluster 5 lies at sector 36.
            const uint64_t sector =
                layout_.data_start + uint64_t{chain[i] - 2} * layout_.sectors_per_cluster;
            if (!read_(sector * kSectorSize, bytes.data() + i * cluster_bytes, cluster_bytes)) {
                return false;
            }
        }
        return true;
    }

    void walk_folder(const Folder& folder, std::vector<Folder>& folders) {
        std::vector<uint8_t> bytes;
        if (!folder_bytes(folder, chains_[folder.path], bytes)) {
            // Drops the closing backslash, so "\DIR\" is shown as "\DIR", while the root keeps its
            // only one.
            const size_t length = folder.path.size() > 1 ? folder.path.size() - 1 : 1;
            fault_ = "the folder " + folder.path.substr(0, length) + " cannot be read";
            return;
        }
        // The bytes are in memory now, so the chain is no longer needed.
        chains_.erase(folder.path);
        std::vector<std::string> seen;
        const uint64_t cluster_bytes = uint64_t{layout_.sectors_per_cluster} * kSectorSize;
        for (size_t at = 0; at + kEntrySize <= bytes.size() && fault_.empty(); at += kEntrySize) {
            const uint8_t* entry = &bytes[at];
            if (entry[0] == 0x00) {
                break;  // the end of the folder
            }
            const uint8_t attributes = entry[11];
            // The "." and ".." entries point back to the folder itself and its parent; following
            // them would report shared clusters in a sound volume.
            if (entry[0] == 0xE5 || entry[0] == '.' || attributes == kAttrLongName ||
                (attributes & kAttrVolumeLabel) != 0) {
                continue;
            }
            // Names are compared as the 11 stored bytes, padding included.
            const std::string raw(reinterpret_cast<const char*>(entry), 11);
            const std::string name = folder.path + shown_name(entry);
            for (const std::string& other : seen) {
                if (other == raw) {
                    fault_ = "two entries are named " + name;
                    return;
                }
            }
            seen.push_back(raw);
            const bool directory = (attributes & kAttrDirectory) != 0;
            const uint32_t start = read16(entry + 26);
            const uint32_t size = read32(entry + 28);
            // An empty file rightly has no first cluster. A fault set here ends the loop through
            // its condition.
            if (start == 0) {
                if (directory) {
                    fault_ = "the folder " + name + " has no clusters";
                } else if (size != 0) {
                    fault_ = name + " has no clusters for its " + std::to_string(size) + " bytes";
                }
                continue;
            }
            if (!fat_.in_range(start)) {
                fault_ = name + " starts outside the disk";
                return;
            }
            // Added before the chain is followed, because a later clash looks up the owner's name
            // at its number less one.
            names_.push_back(name);
            const uint32_t owner = static_cast<uint32_t>(names_.size());
            std::vector<uint32_t> chain;
            // Only a folder's chain is kept, to read its contents later; for a file the count is
            // enough.
            const uint32_t count = follow(start, owner, name, directory ? &chain : nullptr);
            if (!fault_.empty()) {
                return;
            }
            if (directory) {
                const std::string path = name + "\\";
                chains_[path] = std::move(chain);
                folders.push_back({path, start});
            } else if (count != (size + cluster_bytes - 1) / cluster_bytes) {
                // The size is rounded up to whole clusters: 1025 bytes in 1024-byte clusters need
                // 2. A file of 0 bytes that has a first cluster fails too, as it needs none.
                fault_ = name + " holds " + std::to_string(size) + " bytes in a chain of " +
                         std::to_string(count) + (count == 1 ? " cluster" : " clusters");
                return;
            }
        }
    }

    const FatLayout& layout_;
    const VolumeReader& read_;
    const FatTable& fat_;
    std::vector<uint32_t> owners_;  // by cluster: 0 = no owner yet, else names_ index + 1
    std::vector<std::string> names_;
    std::map<std::string, std::vector<uint32_t>> chains_;  // of the folders still to walk
    std::string fault_;
};

}  // namespace

bool has_boot_jump(const uint8_t* sector) {
    // A short jump takes two bytes, so the third must be the no-operation that fills the gap; a
    // near jump uses all three.
    return sector[0] == 0xE9 || (sector[0] == 0xEB && sector[2] == 0x90);
}

BootSectorVerdict judge_boot_sector(const uint8_t* sector, uint64_t room_sectors) {
    BootSectorVerdict verdict;
    // Other file systems that begin as FAT does name themselves where FAT keeps its maker's
    // name.
    if (std::memcmp(sector + 3, "NTFS    ", 8) == 0 ||
        std::memcmp(sector + 3, "EXFAT   ", 8) == 0) {
        return verdict;
    }
    const uint32_t bytes_per_sector = read16(sector + 11);
    const uint32_t sectors_per_cluster = sector[13];
    const uint32_t reserved = read16(sector + 14);
    const uint32_t fats = sector[16];
    const uint32_t root_entries = read16(sector + 17);
    const uint32_t small_total = read16(sector + 19);
    const uint32_t fat_sectors = read16(sector + 22);
    // The 16-bit total is 0 when the count is kept in the 32-bit field instead.
    const uint32_t total = small_total != 0 ? small_total : read32(sector + 32);
    if (fat_sectors == 0 && read32(sector + 36) != 0) {
        return verdict;  // FAT32, which DOS before Windows 95 OSR2 does not read
    }
    if (bytes_per_sector != kSectorSize) {
        return unsound(std::to_string(bytes_per_sector) + "-byte sectors");
    }
    if (!power_of_two(sectors_per_cluster) || sectors_per_cluster > 128) {
        return unsound(std::to_string(sectors_per_cluster) + " sectors per cluster");
    }
    if (reserved == 0) {
        return unsound("no reserved sectors");
    }
    if (fats != 1 && fats != 2) {
        return unsound(std::to_string(fats) + " FATs");
    }
    if (root_entries == 0) {
        return unsound("no root folder");
    }
    if (fat_sectors == 0) {
        return unsound("FATs of no sectors");
    }
    if (total == 0) {
        return unsound("a size of no sectors");
    }
    if (total > room_sectors) {
        return unsound("a size of " + std::to_string(total) + " sectors where there are " +
                       std::to_string(room_sectors));
    }
    FatLayout& l = verdict.layout;
    l.sectors_per_cluster = sectors_per_cluster;
    l.fats = fats;
    l.fat_sectors = fat_sectors;
    l.root_entries = root_entries;
    l.total_sectors = total;
    l.fat_start = reserved;
    l.root_start = reserved + fats * fat_sectors;
    // A partly used sector counts whole: 17 entries take 544 bytes, so 2 sectors. For 1 reserved
    // sector, 2 FATs of 9 and 224 entries, the root starts at 19 and the data at 33.
    l.data_start = l.root_start + (root_entries * kEntrySize + kSectorSize - 1) / kSectorSize;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge cluster
    // count.
    if (l.data_start >= total) {
        return unsound("FATs and a root folder of " + std::to_string(l.data_start) +
                       " sectors in a size of " + std::to_string(total));
    }
    // Sectors left over at the end that do not fill a cluster are not counted.
    l.clusters = (total - l.data_start) / sectors_per_cluster;
    if (l.clusters == 0) {
        return unsound("no room for a cluster");
    }
    if (l.clusters > kMostFat16Clusters) {
        return unsound(std::to_string(l.clusters) + " clusters, too many for FAT16");
    }
    // The number of clusters alone decides the type; a type name written in the sector is not
    // consulted.
    l.fat16 = l.clusters > kMostFat12Clusters;
    const uint64_t entries = uint64_t{l.clusters} + 2;
    // FAT12 takes 12 bits an entry, rounded up to a byte: 2847 clusters make 2849 entries and 4274
    // bytes, which fit in 9 sectors (4608).
    const uint64_t fat_bytes = l.fat16 ? entries * 2 : (entries * 3 + 1) / 2;
    if (fat_bytes > uint64_t{fat_sectors} * kSectorSize) {
        return unsound("FATs of " + std::to_string(fat_sectors) + " sectors for " +
                       std::to_string(l.clusters) + " clusters");
    }
    verdict.kind = BootSectorKind::fat;
    return verdict;
}

std::string check_fat_structure(const FatLayout& layout, const VolumeReader& read) {
    const size_t fat_bytes = size_t{layout.fat_sectors} * kSectorSize;
    std::vector<uint8_t> first(fat_bytes);
    if (!read(uint64_t{layout.fat_start} * kSectorSize, first.data(), fat_bytes)) {
        return "its FAT cannot be read";
    }
    const FatTable fat(layout, std::move(first));
    for (uint32_t copy = 1; copy < layout.fats; ++copy) {
        std::vector<uint8_t> other(fat_bytes);
        const uint64_t at = (uint64_t{layout.fat_start} + uint64_t{copy} * layout.fat_sectors);
        if (!read(at * kSectorSize, other.data(), fat_bytes)) {
            return "its second FAT cannot be read";
        }
        // Only entries in use are compared, so differing bytes behind the last one are no fault.
        if (!fat.same_entries(other)) {
            return "its two FATs differ";
        }
    }
    return StructureWalk(layout, read, fat).run();
}

}  // namespace pc::host
