#include "bootrec/boot_record_replacement.h"

#include <cstring>

#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/rescue_file.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

constexpr int kPartitionEntries = 4;
constexpr int kPartitionEntrySize = 16;

struct partition_extent {
    uint8_t boot_flag;
    uint8_t type;
    uint32_t start;
    uint32_t sectors;
};

uint32_t read_long(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

partition_extent extent_of(const uint8_t* master_boot_record, int index) {
    const uint8_t* entry = master_boot_record + kPartitionTableOffset + index * kPartitionEntrySize;
    return {entry[0], entry[4], read_long(entry + 8), read_long(entry + 12)};
}

bool has_signature(const uint8_t* sector) {
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

void show_partition_table(const char* title, const uint8_t* master_boot_record) {
    print("%s\n", title);
    for (int i = 0; i < kPartitionEntries; ++i) {
        const partition_extent p = extent_of(master_boot_record, i);
        if (p.type == 0 && p.sectors == 0 && p.boot_flag == 0) {
            print("  %d  unused\n", i + 1);
        } else {
            print("  %d  Boot: %02xh  Type: %02xh  Start: %10lu  Sectors: %10lu\n", i + 1,
                  p.boot_flag, p.type, static_cast<unsigned long>(p.start),
                  static_cast<unsigned long>(p.sectors));
        }
    }
}

}  // namespace

bool partition_table_sound(const uint8_t* master_boot_record, uint32_t disk_sectors) {
    partition_extent used[kPartitionEntries];
    int used_count = 0;
    int active = 0;
    for (int i = 0; i < kPartitionEntries; ++i) {
        const partition_extent p = extent_of(master_boot_record, i);
        if (p.boot_flag != 0x00 && p.boot_flag != 0x80) {
            return false;
        }
        if (p.type == 0) {
            if (p.boot_flag != 0 || p.sectors != 0) {
                return false;
            }
            continue;
        }
        active += p.boot_flag == 0x80 ? 1 : 0;
        const uint64_t end = uint64_t{p.start} + p.sectors;
        const uint64_t disk_end = disk_sectors != 0 ? disk_sectors : uint64_t{1} << 32;
        if (p.start == 0 || p.sectors == 0 || end > disk_end) {
            return false;
        }
        for (int j = 0; j < used_count; ++j) {
            const uint64_t other_end = uint64_t{used[j].start} + used[j].sectors;
            if (p.start < other_end && used[j].start < end) {
                return false;
            }
        }
        used[used_count++] = p;
    }
    return active <= 1;
}

bool valid_boot_record(const uint8_t* sector, bool master_boot_record, uint32_t disk_sectors) {
    if (!has_signature(sector)) {
        return false;
    }
    if (!master_boot_record) {
        return true;
    }
    bool describes_a_partition = false;
    for (int i = 0; i < kPartitionEntries; ++i) {
        describes_a_partition = describes_a_partition || extent_of(sector, i).type != 0;
    }
    return describes_a_partition && partition_table_sound(sector, disk_sectors);
}

namespace {

// The disk's size when it is known: function 15h counts the sectors that CHS addresses, so a
// disk whose geometry reaches the last cylinder CHS can name may be larger (its partitions
// may end past that count); its size is then unknown.
uint32_t known_disk_size(uint16_t drive) {
    uint16_t heads = 0;
    uint16_t cylinders = 0;
    uint16_t sectors = 0;
    get_drive_geometry(drive, heads, cylinders, sectors);
    if (cylinders == 0 || cylinders >= 1024) {
        return 0;
    }
    return hard_disk_sector_count(drive);
}

// Reads what place holds into on_disk; answers whether writing record there replaces a valid
// boot record that differs from it.
bool judge_replacement(const boot_record_place& place, const uint8_t* record, uint8_t* on_disk) {
    if (read_sector(place.drive, place.head, place.cylinder, place.sector, on_disk) != 0) {
        return false;  // an unreadable sector holds nothing worth keeping
    }
    if (std::memcmp(on_disk, record, kSectorSize) == 0) {
        return false;
    }
    return valid_boot_record(on_disk, place.master_boot_record, known_disk_size(place.drive));
}

}  // namespace

bool replaces_valid_record(const boot_record_place& place, const uint8_t* record) {
    uint8_t on_disk[kSectorSize];
    return judge_replacement(place, record, on_disk);
}

void confirm_replacement(const boot_record_place& place, const uint8_t* record) {
    uint8_t on_disk[kSectorSize];
    if (!judge_replacement(place, record, on_disk)) {
        return;
    }
    if (place.master_boot_record) {
        print("\nDrive %x holds a valid master boot record that differs from the saved one.\n",
              place.drive);
        show_partition_table("Partition table on the disk:", on_disk);
        show_partition_table("Partition table in the saved record:", record);
    } else {
        print(
            "\nThe boot sector at Hd: %d  Cyl: %d  Sect: %d of drive %x is valid and differs "
            "from the saved one.\n",
            place.head, place.cylinder, place.sector, place.drive);
    }
    if (ask_yes_no("Do you want to replace it? ") == 'N') {
        print("Nothing was written.\n");
        pc::exit_program(1);
    }
}
