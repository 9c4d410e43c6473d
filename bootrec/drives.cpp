// Drives and geometry: what a drive number names, the floppy format in a drive, parameters.
#include "bootrec/drives.h"

#include <cstdio>

#include "bootrec/console_dialogue.h"
#include "bootrec/sector_access.h"
#include "pc/chs_address.h"
#include "pc/pc.h"

namespace {

// One floppy format. The first three fields hold the BIOS answer unchanged, so they are highest
// numbers and not counts: 1, 39, 9 means heads 0 to 1, cylinders 0 to 39, sectors 1 to 9. A row's
// position in the table is its media_type value, so the rows must keep the order of that enum.
struct media_row {
    uint8_t max_head;
    uint8_t max_cylinder;
    uint8_t max_sector;
    uint16_t sectors;
};

// By media type: the function 08h answer (DH, CH, CL) that selects it, sectors per track.
constexpr media_row kMediaTable[] = {
    {1, 39, 9, 9}, {1, 79, 15, 15}, {1, 79, 9, 9}, {1, 79, 18, 18}, {1, 79, 36, 36},
};

char floppy_letter(uint16_t drive) {
    return static_cast<char>('A' + drive);
}

[[noreturn]] void end_with(const char* format, char letter) {
    print(format, letter);
    pc::exit_program(1);
}

// Answers the format of the disk in the drive, or ends the program. Carry with AH = 1 means that
// the BIOS lacks function 15h, which proves nothing about the drive, so the parameters still
// decide.
int16_t floppy_media_type(uint16_t drive) {
    const char letter = floppy_letter(drive);
    const pc::Int13Regs type = ask_drive_type(drive);
    if (type.carry) {
        if (type.ah != 1) {
            end_with("BIOS error on drive %c:\n", letter);
        }
    } else if (type.ah == 0) {
        end_with("Drive %c: does not exist.\n", letter);
    } else if (type.ah != 1 && type.ah != 2) {
        end_with("Drive %c: is not a floppy drive.\n", letter);
    }

    const pc::Int13Regs params = ask_drive_parameters(drive);
    int16_t media = -1;
    for (int16_t row = 0; row < static_cast<int16_t>(sizeof kMediaTable / sizeof kMediaTable[0]);
         ++row) {
        const media_row& m = kMediaTable[row];
        if (params.dh == m.max_head && params.ch == m.max_cylinder && params.cl == m.max_sector) {
            media = row;
            break;
        }
    }
    if (media < 0) {
        print("BIOS reports an unknown drive type, with %d heads, %d tracks and %d sectors.\n ",
              params.dh + 1, params.ch + 1, pc::chs_sector(params.cl));
        pc::exit_program(1);
    }

    uint8_t scratch[kSectorSize];
    // With no readable disk the answer is the drive's own format, the largest it takes.
    if (read_sector(drive, 0, 0, 1, scratch) != 0) {
        print("Error reading disk in drive %c:\n", letter);
        return media;
    }
    // A drive also reads smaller formats, so the last sector of the first track is tried: a 360K
    // disk in a 1.2M drive has no sector 15.
    if (media == media_1200k && read_sector(drive, 0, 0, 15, scratch) != 0) {
        media = media_360k;
    }
    // This test must precede the 1.44M one, because a 720K disk in a 2.88M drive steps down twice:
    // sector 36 fails, then sector 18.
    if (media == media_2880k && read_sector(drive, 0, 0, 36, scratch) != 0) {
        media = media_1440k;
    }
    if (media == media_1440k && read_sector(drive, 0, 0, 18, scratch) != 0) {
        media = media_720k;
    }
    return media;
}

}  // namespace

int16_t detect_drive_type(uint16_t drive) {
    const pc::Int13Regs type = ask_drive_type(drive);
    int16_t kind;
    if (type.carry) {
        kind = 0;
    } else if (type.ah == 1 || type.ah == 2) {
        kind = 1;
    } else if (type.ah == 3) {
        kind = 0x80;
    } else {
        kind = -1;
    }
    // Type 0 on a floppy unit leaves here as -1, without the message and exit that
    // floppy_media_type would give.
    if (drive >= kFirstHardDisk || kind == -1) {
        return kind;
    }
    return floppy_media_type(drive);
}

uint16_t sectors_per_track(uint16_t drive) {
    if (drive < kFirstHardDisk) {
        const int16_t media = detect_drive_type(drive);
        if (media >= media_360k && media <= media_2880k) {
            return kMediaTable[media].sectors;
        }
        return 0;
    }
    const pc::Int13Regs params = ask_drive_parameters(drive);
    if (params.carry) {
        // A nonzero answer, unlike the 0 of an unknown floppy, makes collect_disk try the track
        // instead of skipping the disk.
        return 5;
    }
    return pc::chs_sector(params.cl);
}

uint16_t count_hard_disks() {
    return ask_drive_parameters(kFirstHardDisk).dl;
}

// All three stay 0 when the query fails. Heads and cylinders are numbered from 0 and need one
// added, while sectors start at 1: DH = 15 gives 16 heads, but a highest sector of 63 gives 63.
void get_drive_geometry(uint16_t drive, uint16_t& heads, uint16_t& cylinders, uint16_t& sectors) {
    heads = 0;
    cylinders = 0;
    sectors = 0;
    const pc::Int13Regs params = ask_drive_parameters(drive);
    if (params.carry) {
        return;
    }
    heads = static_cast<uint16_t>(params.dh + 1);
    cylinders = static_cast<uint16_t>(pc::chs_cylinder(params.ch, params.cl) + 1);
    sectors = pc::chs_sector(params.cl);
}

uint16_t floppy_sectors_per_track(int16_t media) {
    return media >= media_360k && media <= media_2880k ? kMediaTable[media].sectors : 0;
}

uint16_t floppy_total_sectors(int16_t media) {
    if (media < media_360k || media > media_2880k) {
        return 0;
    }
    const media_row& m = kMediaTable[media];
    // For 360K this is (39 + 1) * (1 + 1) * 9 = 720; the largest, 5760 for 2.88M, fits 16 bits.
    return static_cast<uint16_t>((m.max_cylinder + 1) * (m.max_head + 1) * m.sectors);
}

uint32_t hard_disk_sector_count(uint16_t drive) {
    if (drive < kFirstHardDisk) {
        return 0;
    }
    const pc::Int13Regs type = ask_drive_type(drive);
    if (type.carry || type.ah != 3) {
        return 0;
    }
    // The count is CX:DX with the high word in CX: CX = 1, DX = 0 gives 65536.
    return static_cast<uint32_t>(type.ch) << 24 | static_cast<uint32_t>(type.cl) << 16 |
           static_cast<uint32_t>(type.dh) << 8 | type.dl;
}

// Hard disks count from 1 and floppies from 0: 80h gives "physical hard drive 1", 2 gives
// "physical floppy 2".
const char* describe_drive(uint16_t drive) {
    static char description[32];
    if (drive >= kFirstHardDisk) {
        std::snprintf(description, sizeof description, "physical hard drive %c",
                      static_cast<char>('1' + (drive - kFirstHardDisk)));
    } else if (drive <= 1) {
        std::snprintf(description, sizeof description, "%c drive", static_cast<char>('A' + drive));
    } else {
        std::snprintf(description, sizeof description, "physical floppy %c",
                      static_cast<char>('0' + drive));
    }
    return description;
}
