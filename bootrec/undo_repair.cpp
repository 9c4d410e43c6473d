// UNDO: the first 512 bytes of a saved-track file become the drive's first sector again.
// Only a file that SAVE or REPAIR made for a drive of this kind is taken: its length is the
// drive's first track (for a hard disk, followed by the rescue record SAVE appends), and a
// diskette's boot sector, when it describes a format, describes the diskette's own.
#include <cstring>

#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/file_transfer.h"
#include "bootrec/sector_access.h"
#include "bootrec/standard_boot_records.h"
#include "pc/pc.h"

namespace {

uint16_t word_at(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

bool begins_with_marker(const uint8_t* bytes) {
    return std::memcmp(bytes, "MBR", 3) == 0;
}

// The length of the file, and the three bytes at `at` when the file reaches them (else
// zeros); false when the file cannot be opened or measured (the read that follows says why).
bool measure(const char* name, uint32_t at, int64_t& length, uint8_t* bytes_at) {
    std::memset(bytes_at, 0, 3);
    const int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        return false;
    }
    length = pc::dos_seek(handle, 0, 2);
    if (length >= int64_t{at} + 3 && pc::dos_seek(handle, at, 0) == at) {
        pc::dos_read(handle, bytes_at, 3);
    }
    pc::dos_close(handle);
    return length >= 0;
}

// Whether a diskette boot sector describes a format (512-byte sectors and a sector count)
// other than the diskette's.
bool names_another_format(const uint8_t* sector, int16_t media) {
    const uint16_t bytes_per_sector = word_at(sector + 11);
    const uint16_t total = word_at(sector + 19);
    if (bytes_per_sector != kSectorSize || total == 0) {
        return false;  // no BIOS parameter block to judge by
    }
    return total != floppy_total_sectors(media) ||
           word_at(sector + 24) != floppy_sectors_per_track(media);
}

// Answers whether the file may be put back, after the one message that says why not.
bool fits_the_drive(uint16_t drive, const char* name, const uint8_t* sector) {
    if (begins_with_marker(sector)) {
        print("%s holds a saved record, not a saved first track: nothing was written.\n", name);
        return false;
    }
    const uint32_t track = uint32_t{sectors_per_track(drive)} * kSectorSize;
    int64_t length = 0;
    uint8_t behind_track[3];
    if (!measure(name, track, length, behind_track)) {
        report_transfer_failure(2, name);
        return false;
    }
    if (drive >= kFirstHardDisk) {
        if (length == track || (length > track && begins_with_marker(behind_track))) {
            return true;
        }
        print("%s is not a save file of this hard disk: nothing was written.\n", name);
        return false;
    }
    const int16_t media = detect_drive_type(drive);
    if (length != track || names_another_format(sector, media)) {
        print("%s is not a save file of a %s diskette: nothing was written.\n", name,
              media_name(media));
        return false;
    }
    return true;
}

}  // namespace

int16_t undo_repair(uint16_t drive) {
    print("Please enter the name of the rescue file: ");
    char name[kNameBufferSize];
    read_word(name);
    uint8_t sector[kSectorSize];
    int32_t got = 0;
    const int16_t result = read_file(name, sector, kSectorSize, &got);
    if (result == 2 && got >= 0) {
        print("%s is too short: it holds fewer than %u bytes.\n", name,
              static_cast<unsigned>(kSectorSize));
    } else {
        report_transfer_failure(result, name);
    }
    if (result != 0 || !fits_the_drive(drive, name, sector)) {
        return -1;  // the disk is left alone
    }
    write_first_sector(drive, sector);
    print("Drive successfully restored!\n");
    return 0;
}
