// The last step of REPAIR: the standard boot record of a floppy or a hard disk.
#include "bootrec/standard_boot_records.h"

#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kDosDriveC = 2;          // DOS drive number of C: (0 = A:)
constexpr uint8_t kBootDriveC = 3;         // boot drive number of C: (1 = A:)
constexpr uint16_t kPartitionTable = 446;  // offset of the four entries in the record
constexpr int kTableEntries = 4;
constexpr int kTableEntrySize = 16;

[[noreturn]] void repair_floppy(uint16_t drive) {
    const int16_t media = detect_drive_type(drive);
    const char letter = static_cast<char>(65 + drive);
    if (media < 0 || media >= kMediaTypeCount) {
        // The drive has gone since the command line was read.
        print("Drive %c: does not exist.\n", letter);
        pc::exit_program(1);
    }
    print("Writing a standard %s boot sector to drive %c:\n", media_name(media), letter);
    uint8_t sector[kSectorSize];
    build_floppy_boot_sector(media, sector);
    write_sector(drive, 0, 0, 1, sector);
    pc::exit_program(0);
}

// From DOS 4 on DOS knows the boot drive; a start from A: or B: needs no question.
void make_sure_booted_from_floppy() {
    const uint8_t major = static_cast<uint8_t>(pc::dos_version() >> 8);
    const uint8_t boot_drive = pc::dos_boot_drive();
    if (major >= 4 && boot_drive < kBootDriveC) {
        return;
    }
    if (ask_yes_no("Did you boot from the A: drive? ") == 'N') {
        print("\nYou must reboot from a floppy drive.\n");
        pc::exit_program(1);
    }
}

// Every boot indicator is 00h or 80h; how many are 80h does not matter here.
bool partition_table_plausible(const uint8_t* master_boot_record) {
    for (int i = 0; i < kTableEntries; ++i) {
        const uint8_t indicator = master_boot_record[kPartitionTable + i * kTableEntrySize];
        if (indicator != 0x00 && indicator != 0x80) {
            return false;
        }
    }
    return true;
}

// Whether DOS can make C: its current drive; the current drive is put back afterwards.
bool drive_c_selectable() {
    const uint8_t remembered = pc::dos_current_drive();
    pc::dos_select_drive(kDosDriveC);
    const bool selected = pc::dos_current_drive() == kDosDriveC;
    pc::dos_select_drive(remembered);
    return selected;
}

[[noreturn]] void offer_search() {
    print("Current partition table is invalid and therefore\n");
    print("unusable in a generic overwrite.\n");
    if (ask_yes_no("Would you like to search for a previously saved MBR? ") == 'N') {
        show_failure_notice();
    }
    if (find_saved_mbr() != 1) {
        print("Please contact your system administrator for your saved file.\n");
    }
    pc::exit_program(1);
}

// The generic overwrite: the loader replaces the boot code, the table and signature stay.
[[noreturn]] void repair_hard_disk(uint16_t drive) {
    make_sure_booted_from_floppy();
    uint8_t record[kSectorSize];
    if (read_sector(drive, 0, 0, 1, record) != 0) {
        print("Error reading the MBR. Could be caused by a hardware failure.\n");
        pc::exit_program(1);
    }
    const bool table_usable = partition_table_plausible(record);
    const bool c_usable = drive_c_selectable();
    if (!table_usable || !c_usable) {
        offer_search();
    }
    put_mbr_loader(record);
    write_sector(drive, 0, 0, 1, record);
    print("Finished writing the new Master Boot Record. Please re-boot now.\n");
    pc::exit_program(1);
}

}  // namespace

void write_standard_boot_record(uint16_t drive) {
    if (drive < kFirstHardDisk) {
        repair_floppy(drive);
    }
    repair_hard_disk(drive);
}
