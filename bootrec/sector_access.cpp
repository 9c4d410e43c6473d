// BIOS disk access: the core's only INT 13h requests.
#include "bootrec/sector_access.h"

#include "bootrec/console_dialogue.h"
#include "pc/chs_address.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kReset = 0x00;
constexpr uint8_t kDriveParameters = 0x08;
constexpr uint8_t kDriveType = 0x15;

// The registers of a read or write of the request.
pc::Int13Regs transfer_registers(uint8_t function, const disk_request& request) {
    pc::Int13Regs regs;
    regs.ah = function;
    regs.al = static_cast<uint8_t>(request.count);
    regs.ch = pc::chs_cylinder_byte(request.cylinder);
    regs.cl = pc::chs_sector_byte(request.cylinder, request.sector);
    regs.dh = static_cast<uint8_t>(request.head);
    regs.dl = static_cast<uint8_t>(request.drive);
    return regs;
}

// One read or write of the request; answers the result word.
uint16_t transfer_once(uint8_t function, const disk_request& request) {
    pc::Int13Regs regs = transfer_registers(function, request);
    pc::int13(regs, request.buffer, static_cast<size_t>(request.count & 0xFF) * kSectorSize);
    return static_cast<uint16_t>(regs.ah << 8 | regs.al);
}

pc::Int13Regs ask(uint8_t function, uint16_t drive) {
    pc::Int13Regs regs;
    regs.ah = function;
    regs.dl = static_cast<uint8_t>(drive);
    pc::int13(regs, nullptr, 0);
    return regs;
}

// The character that names a drive in a write error: a floppy's letter, or a hard disk's
// number as the command line writes it ("1" for 80h).
char drive_character(uint16_t drive) {
    if (drive >= 0x80) {
        return static_cast<char>('1' + (drive - 0x80));
    }
    return static_cast<char>(65 + drive);
}

// The status reported for a sector that reads back other than it was written: the BIOS's
// "write fault" of a fixed disk.
constexpr uint8_t kReadsBackDifferently = 0xCC;

// Reads a written sector back (with the retries of a read) and compares it; answers 0 when it
// holds the bytes written, else the read's status or kReadsBackDifferently.
uint8_t verify_written(const disk_request& written) {
    uint8_t sector[kSectorSize];
    const disk_request request{written.drive, written.head, written.cylinder, written.sector, 1,
                               sector};
    const uint8_t status = status_of(transfer_sectors(kBiosRead, request, kSectorRetries));
    if (status != 0) {
        return status;
    }
    for (uint16_t i = 0; i < kSectorSize; ++i) {
        if (sector[i] != written.buffer[i]) {
            return kReadsBackDifferently;
        }
    }
    return 0;
}

}  // namespace

void reset_disk_system(uint16_t drive) {
    ask(kReset, drive);
}

uint16_t transfer_sectors(uint8_t function, const disk_request& request,
                          const retry_policy& policy) {
    uint16_t result = 0;
    for (uint8_t attempt = 0; attempt < policy.attempts; ++attempt) {
        if (policy.reset == reset_timing::before_each) {
            reset_disk_system(request.drive);
        }
        result = transfer_once(function, request);
        const bool failed = status_of(result) != 0;
        if (failed && policy.reset == reset_timing::after_failure) {
            reset_disk_system(request.drive);
        }
        if (!failed && policy.stop_at_success) {
            break;
        }
    }
    return result;
}

const uint8_t* read_view(const disk_request& request) {
    return pc::int13_read_view(transfer_registers(kBiosRead, request));
}

pc::Int13Regs ask_drive_parameters(uint16_t drive) {
    return ask(kDriveParameters, drive);
}

pc::Int13Regs ask_drive_type(uint16_t drive) {
    return ask(kDriveType, drive);
}

int16_t read_sector(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sector,
                    uint8_t* buffer) {
    const disk_request request{drive, head, cylinder, sector, 1, buffer};
    return status_of(transfer_sectors(kBiosRead, request, kSectorRetries)) == 0 ? 0 : 1;
}

int16_t write_sector(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sector,
                     const uint8_t* buffer) {
    // The BIOS only reads the buffer of a write.
    const disk_request request{drive, head, cylinder, sector, 1, const_cast<uint8_t*>(buffer)};
    pc::begin_write_sequence();
    uint8_t status = status_of(transfer_sectors(kBiosWrite, request, kSectorRetries));
    if (status == 0) {
        status = verify_written(request);
    }
    if (status != 0) {
        print("Error 0x%02x on drive %c.\n", status, drive_character(drive));
        pc::exit_program(1);
    }
    pc::end_write_sequence();
    return 0;
}

uint8_t* RFT(uint16_t drive, uint16_t sectors_per_track) {
    auto* track = static_cast<uint8_t*>(pc::memory_obtain(size_t{sectors_per_track} * kSectorSize));
    if (track == nullptr) {
        print("Out of memory \n");
        return nullptr;
    }
    const disk_request request{drive, 0, 0, 1, sectors_per_track, track};
    const uint16_t result = transfer_sectors(kBiosRead, request, kFirstTrackPasses);
    if (status_of(result) != 0) {
        pc::memory_release(track);
        print("RFT(): [%d]\n", static_cast<int>(static_cast<int16_t>(result)));
        return nullptr;
    }
    return track;
}

int16_t write_first_sector(uint16_t drive, const uint8_t* buffer) {
    const disk_request request{drive, 0, 0, 1, 1, const_cast<uint8_t*>(buffer)};
    pc::begin_write_sequence();
    uint8_t status = status_of(transfer_sectors(kBiosWrite, request, kFirstTrackPasses));
    if (status == 0) {
        status = verify_written(request);
    }
    if (status != 0) {
        print("Error writing to wDrive (0x%02x).\n", status);
        pc::exit_program(1);
    }
    pc::end_write_sequence();
    return 0;
}
