// The part of INT 13h that both PCs answer alike: which functions there are, what they answer
// for a floppy drive or a hard disk, the CHS addressing of functions 02h and 03h, their checks
// against a disk's geometry and their status codes. Each PC only says what drives it has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/floppy_formats.h"
#include "pc/pc.h"

namespace pc {

// BIOS status codes (AH after the call).
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kStatusBadCommand = 0x01;
constexpr uint8_t kStatusWriteProtected = 0x03;
constexpr uint8_t kStatusSectorNotFound = 0x04;
constexpr uint8_t kStatusDmaBoundary = 0x09;
constexpr uint8_t kStatusReadError = 0x10;
constexpr uint8_t kStatusTimeOut = 0x80;
constexpr uint8_t kStatusWriteFault = 0xCC;

// Drive types of function 15h.
constexpr uint8_t kTypeNone = 0;
constexpr uint8_t kTypeFloppyWithChangeLine = 2;
constexpr uint8_t kTypeFixedDisk = 3;

// The geometry of a disk (or of the medium in a floppy drive).
struct DiskShape {
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectors = 0;  // per track

    uint64_t total_sectors() const { return uint64_t{cylinders} * heads * sectors; }
};

// The geometry of a floppy disk of the given format.
DiskShape floppy_shape(FloppyFormat format);

// Where the sectors of a disk live; offsets are bytes from the start of the disk.
class SectorStore {
public:
    virtual ~SectorStore() = default;
    // Each moves `count` consecutive 512-byte sectors from `offset` on and answers how many
    // of them were moved whole, in order from the first; fewer than `count` means that the
    // transfer failed at the sector after the last one moved.
    virtual uint32_t read_sectors_at(uint64_t offset, uint8_t* data, uint32_t count) = 0;
    virtual uint32_t write_sectors_at(uint64_t offset, const uint8_t* data, uint32_t count) = 0;
};

// The cylinder, head, sector and count of a 02h/03h request.
struct ChsRequest {
    uint32_t cylinder;
    uint32_t head;
    uint32_t sector;
    uint32_t count;
};
ChsRequest decode_chs(const Int13Regs& regs);

// Performs function 02h or 03h (regs.ah) on a present disk of the given shape and sets the
// answer registers: the sectors from the first one up to the count, or up to the last one
// that lies inside the shape, are moved as one run; a request that runs outside the shape
// gets 04h after that run, a failing store 10h (read) or CCh (write); AL tells how many
// sectors were moved. A buffer smaller than AL * 512 gets
// 09h, a count of 0 gets 01h, a write to a disk that cannot be written gets 03h.
void bios_transfer(Int13Regs& regs, const DiskShape& shape, SectorStore& store, bool writable,
                   uint8_t* buffer, size_t buffer_size);

// Sets the answer of a failed call: AH = status, AL = 0, carry set.
void bios_fail(Int13Regs& regs, uint8_t status);

// The answer registers of function 08h for a disk of the given shape (hard disk: CH/CL carry
// the maximum cylinder and sector, DH the maximum head; carry clear, AH = 0).
void bios_parameters(Int13Regs& regs, const DiskShape& shape);

// The answer of function 15h for a fixed disk of `total_sectors` sectors (CX:DX).
void bios_fixed_disk_type(Int13Regs& regs, uint64_t total_sectors);

// One BIOS drive as a PC has it, for bios_answer.
struct BiosDrive {
    bool floppy = false;
    FloppyFormat capacity = FloppyFormat::f1440k;  // of a floppy drive
    bool has_disk = true;                          // false: a floppy drive without a disk
    DiskShape shape;                               // of the disk in the drive
    bool writable = true;
    SectorStore* store = nullptr;  // the disk's sectors, when has_disk
};

// Answers an INT 13h call for the drive that DL names (null: no drive has that number);
// `drives_of_kind` is how many floppy drives (DL below 80h) or hard disks (from 80h) there
// are. 00h answers 0; 15h the drive's type (0 for no drive, 2 for a floppy drive with change
// line, 3 and the sector count for a hard disk); 08h the parameters (a floppy drive's capacity
// and its type in BL) and the count in DL; 02h and 03h the transfer (80h for a floppy drive
// without a disk); any other function, or a drive that is not there, 01h.
void bios_answer(Int13Regs& regs, const BiosDrive* drive, uint8_t drives_of_kind, uint8_t* buffer,
                 size_t buffer_size);

}  // namespace pc
