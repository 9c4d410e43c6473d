// The question before a boot record on a disk is replaced: asked only when the disk's sector
// is a valid boot record that differs from the one about to be written. An identical sector,
// a wiped one (no 55AAh signature) or a damaged one (a master boot record whose partition
// table is not sound), or one that cannot be read, is written without a question: putting
// back such a sector is what the restoring commands are for.
#pragma once

#include <cstdint>

// Where a boot record goes, and whether it is a master boot record (with a partition table)
// or the boot sector of a partition.
struct boot_record_place {
    uint16_t drive;
    uint16_t head;
    uint16_t cylinder;
    uint16_t sector;
    bool master_boot_record;
};

// Whether the partition table of a master boot record is sound: every boot flag is 00h or
// 80h and at most one is 80h; an unused entry (type 00h) has no boot flag and no sectors; a
// used entry starts behind the master boot record, holds sectors, and ends inside the disk
// (disk_sectors; 0 when the disk's size is unknown, and then inside what 32-bit sector
// numbers reach); no two used entries overlap.
bool partition_table_sound(const uint8_t* master_boot_record, uint32_t disk_sectors);

// Whether the 512 bytes are a valid boot record of that kind: the 55AAh signature and, for a
// master boot record, a sound partition table that describes at least one partition (one
// without any describes nothing that a replacement could lose).
bool valid_boot_record(const uint8_t* sector, bool master_boot_record, uint32_t disk_sectors);

// Whether writing record to place replaces a valid boot record that differs from it.
bool replaces_valid_record(const boot_record_place& place, const uint8_t* record);

// Before record is written to place: when it would replace a valid, different boot record,
// shows what the disk holds and what the record holds and asks. "N" prints "Nothing was
// written." and ends the program with status 1; otherwise it comes back.
void confirm_replacement(const boot_record_place& place, const uint8_t* record);
