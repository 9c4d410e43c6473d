// restore_rescue_data: writes the entries of a rescue record back to the disks, from a rescue
// file that the user names or from a record that the raw search found.
#include <cstring>

#include "bootrec/boot_record_replacement.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/file_transfer.h"
#include "bootrec/rescue_file.h"
#include "bootrec/table_geometry.h"
#include "bootrec/saved_record.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

constexpr uint16_t kNoDrive = 0xFFFF;

uint16_t read_word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Reads the rescue file whole into a new buffer. Answers 0 with file and size set, or the
// result of restore_rescue_data (1 not opened, 2 not read, 6 not a rescue record) after a
// message that says why.
int16_t read_rescue_file(const char* name, uint8_t*& file, uint32_t& size) {
    switch (read_whole_file(name, kLargestRescueFile, file, size)) {
        case whole_read::done:
            return 0;
        case whole_read::not_opened:
            return 1;
        case whole_read::not_read:
            return 2;
        case whole_read::too_large:
            print("%s is too large for a rescue file (at most %lu bytes).\n", name,
                  static_cast<unsigned long>(kLargestRescueFile));
            return 6;
        case whole_read::no_memory:
            break;
    }
    pc::exit_program(4);
}

// Whether validated rescue data begin with an entry, so that restoring them writes something.
bool holds_an_entry(const uint8_t* data, uint16_t length) {
    return length >= kEntrySize && std::memcmp(data, "ZELKARD", 8) == 0;
}

// What the walk over rescue data does with each sector it meets, at the place it belongs.
enum class walk_step {
    confirm,  // ask before a valid, different boot record would be replaced
    write,    // write the sector back
};

void walk_rescue_entries(const uint8_t* data, uint16_t length, walk_step step) {
    uint8_t sector_copy[512];
    uint8_t partition_table[kPartitionTableSize] = {};
    uint16_t current_drive = kNoDrive;

    uint32_t position = 0;
    while (position + kEntryHeaderSize <= length) {
        const uint8_t* header = data + position;
        if (std::memcmp(header, "ZELKARD", 8) != 0) {
            return;
        }
        const uint8_t* sector = header + kEntryHeaderSize;
        if (position + kEntryHeaderSize + 512 > length) {
            return;
        }
        uint16_t drive = read_word(header + 10);
        uint16_t index = read_word(header + 14);
        position += kEntryHeaderSize + read_word(header + 12);
        std::memcpy(sector_copy, sector, 512);

        if (drive != 0) {
            current_drive = drive;
            std::memcpy(partition_table, sector_copy + kPartitionTableOffset, kPartitionTableSize);
            if (step == walk_step::confirm) {
                // A record made under another geometry names its boot sectors by places
                // this BIOS does not have: say so before anything is written.
                report_table_geometry(drive, sector_copy);
                confirm_replacement({drive, 0, 0, 1, true}, sector_copy);
            } else {
                print("Writing MBR drive %x\n", drive);
                write_first_sector(drive, sector_copy);
            }
            continue;
        }
        if (current_drive == kNoDrive || index > 3) {
            continue;
        }
        partition_place place = read_partition_entry(partition_table, index);
        if (step == walk_step::confirm) {
            confirm_replacement({current_drive, place.head, place.cylinder, place.sector, false},
                                sector_copy);
        } else {
            print("Writing BS  drive %x, Hd: %d  Cyl: %d  Sect: %d\n", current_drive, place.head,
                  place.cylinder, place.sector);
            write_sector(current_drive, place.head, place.cylinder, place.sector, sector_copy);
        }
    }
}

}  // namespace

uint16_t foreign_drive_word(const uint8_t* data, uint16_t length) {
    for (uint32_t position = 0; position + kEntryHeaderSize <= length;) {
        const uint8_t* header = data + position;
        if (std::memcmp(header, "ZELKARD", 8) != 0 || position + kEntryHeaderSize + 512 > length) {
            break;
        }
        const uint16_t drive = read_word(header + 10);
        if (drive != 0 && (drive < kFirstHardDisk || drive > 0xFF)) {
            return drive;
        }
        position += kEntryHeaderSize + read_word(header + 12);
    }
    return 0;
}

int16_t restore_rescue_entries(const uint8_t* data, uint16_t length) {
    // Every question comes before the first write: a "No" leaves every disk as it was.
    walk_rescue_entries(data, length, walk_step::confirm);
    // Then every sector of the record, or none: a request to stop waits for the last one.
    pc::begin_write_sequence();
    walk_rescue_entries(data, length, walk_step::write);
    pc::end_write_sequence();
    return 0;
}

int16_t restore_rescue_data(uint8_t* rescue_data) {
    if (rescue_data != nullptr) {
        // Handed over from a validated rescue record: L stands in the two bytes before it.
        return restore_rescue_entries(rescue_data, read_word(rescue_data - 2));
    }

    print("Please enter the directory path and name of the rescue file: ");
    char name[kNameBufferSize];
    upper_case(read_word(name));

    uint8_t* file = nullptr;
    uint32_t size = 0;
    int16_t result = read_rescue_file(name, file, size);
    if (result != 0) {
        return result;
    }
    uint8_t* data = nullptr;
    uint16_t length = 0;
    if (open_saved_record(file, size, record_kind::rescue, data, length) == 0 ||
        !holds_an_entry(data, length) || foreign_drive_word(data, length) != 0) {
        // Not a rescue record, a damaged one, one without a boot record, or one with an entry
        // for a drive that is no hard disk: nothing is written.
        print("%s is an invalid rescue file.\n", name);
        pc::memory_release(file);
        return 6;
    }
    result = restore_rescue_entries(data, length);
    pc::memory_release(file);
    return result;
}
