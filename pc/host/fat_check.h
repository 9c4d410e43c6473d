// The hosted PC's own judgement of a FAT12 or FAT16 file system, before the engine is let
// near it: whether its boot sector describes a file system DOS would mount inside the room it
// has, and whether its FATs and folders are whole (no chain that loops, leaves the disk or
// runs into a free cluster, no cluster of two owners, no name twice in one folder). The same
// faults make fsck.fat -n answer 1; on such a volume the engine would write past the disk's
// end, over the boot sector or into another file's clusters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pc::host {

// Where a FAT file system keeps its parts, in sectors from its boot sector.
struct FatLayout {
    uint32_t sectors_per_cluster = 0;
    uint32_t fats = 0;
    uint32_t fat_sectors = 0;
    uint32_t root_entries = 0;
    uint32_t total_sectors = 0;
    uint32_t fat_start = 0;   // the reserved sectors
    uint32_t root_start = 0;  // behind the FATs
    uint32_t data_start = 0;  // behind the root folder
    uint32_t clusters = 0;    // data clusters, numbered from 2
    bool fat16 = false;       // else FAT12
};

enum class BootSectorKind {
    fat,      // a FAT12 or FAT16 boot sector that DOS would mount
    not_fat,  // no FAT boot sector at all (zeros, another file system, FAT32)
    unsound,  // a FAT boot sector that DOS would refuse, or that does not fit its room
};

struct BootSectorVerdict {
    BootSectorKind kind = BootSectorKind::not_fat;
    FatLayout layout;   // when kind is fat
    std::string fault;  // when kind is unsound: what is wrong, such as "no reserved sectors"
};

// Whether the sector begins with the jump over its parameters that DOS looks for before it
// trusts a boot sector's parameters.
bool has_boot_jump(const uint8_t* sector);

// Judges the 512 bytes of a volume's first sector; `room_sectors` is how many sectors the
// volume may use (its partition, or its disk, whichever ends first).
BootSectorVerdict judge_boot_sector(const uint8_t* sector, uint64_t room_sectors);

// Reads `count` bytes at byte `offset` of the volume; false when they cannot be read.
using VolumeReader = std::function<bool(uint64_t offset, uint8_t* data, size_t count)>;

// Walks the FATs and every folder of a volume whose boot sector was judged sound. Answers an
// empty text when the file system is whole, else its first fault, such as "the FAT chain of
// \VELDOR.SYS loops" (names as DOS shows them, from the root).
std::string check_fat_structure(const FatLayout& layout, const VolumeReader& read);

}  // namespace pc::host
