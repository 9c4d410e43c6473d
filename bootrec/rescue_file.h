// Rescue data: the master boot record of every hard disk and the boot sector of each of its
// active partitions, as 576-byte entries (a 64-byte header, then the sector), held in a rescue
// record of one cluster of drive C:.
//
// Entry header (16-bit numbers, little-endian):
//   0  "ZELKARD" and a zero byte      8  1
//   10 drive (MBR entry) or 0          12 512, the length of the sector behind the header
//   14 partition index (BS entry) or 0 16 48 bytes "-"
#pragma once

#include <cstddef>
#include <cstdint>

#include "bootrec/commands.h"

// One entry of a master boot record's partition table (16 bytes each from offset 446).
struct partition_place {
    uint8_t boot_indicator;
    uint16_t head;      // entry byte 1
    uint16_t cylinder;  // entry byte 3 and bits 6-7 of byte 2 as bits 8-9
    uint16_t sector;    // bits 0-5 of entry byte 2
};

constexpr uint16_t kPartitionTableOffset = 446;
constexpr uint16_t kPartitionTableSize = 64;

// Decodes entry index (0 to 3) of a 64-byte partition table.
inline partition_place read_partition_entry(const uint8_t* table, uint16_t index) {
    const uint8_t* entry = table + 16 * index;
    partition_place place{};
    place.boot_indicator = entry[0];
    place.head = entry[1];
    place.sector = entry[2] & 0x3F;
    place.cylinder = static_cast<uint16_t>(entry[3] + 256 * ((entry[2] >> 6) & 0x03));
    return place;
}

constexpr uint16_t kEntryHeaderSize = 64;
constexpr uint16_t kEntrySize = kEntryHeaderSize + 512;  // 576
constexpr uint32_t kDefaultClusterSize = 2048;           // when DOS cannot report drive C:
// The largest rescue record: its length must stay readable by the 16-bit file reader.
constexpr uint32_t kLargestClusterSize = 32768;
constexpr uint32_t kLargestRescueFile = 65535;  // a rescue file is read whole, 16-bit length
constexpr const char* kDefaultRescueFile = "RESCUE.DAT";

// Fills a 64-byte entry header.
void build_entry_header(uint8_t* header, uint16_t drive, uint16_t partition_index);

// Writes back the entries of length bytes of validated, unscrambled rescue data, in order:
// a master boot record with write_first_sector, a boot sector with write_sector at the place
// that the partition table of the master boot record before it gives. Answers 0 at the end
// of the data. A header or sector that would run past the end of the data ends the walk; a
// boot-sector entry before any master boot record, or with an index outside 0 to 3, is
// skipped without writing.
//
// Before the first write, each sector that would replace a valid, different boot record is
// asked for (confirm_replacement); a "No" ends the program with nothing written. The writes
// are one write sequence.
int16_t restore_rescue_entries(const uint8_t* data, uint16_t length);

// The first drive word of a master-boot-record entry that is no hard-disk number (80h to
// FFh), or 0 when every entry names a hard disk. Such data are not restored.
uint16_t foreign_drive_word(const uint8_t* data, uint16_t length);
