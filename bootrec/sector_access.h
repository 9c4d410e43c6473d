// BIOS disk access: every INT 13h request of the core (reset, read, write, drive parameters,
// drive type) is made here. Single sectors get up to 4 attempts, whole first tracks 4 passes;
// other callers name their own retry policy.
#pragma once

#include <cstdint>

#include "pc/pc.h"

constexpr uint16_t kSectorSize = 512;

// One BIOS transfer: drive, head, cylinder, sector, count and the buffer.
struct disk_request {
    uint16_t drive;
    uint16_t head;
    uint16_t cylinder;
    uint16_t sector;
    uint16_t count;
    uint8_t* buffer;
};

// When a transfer's attempts reset the disk system: before each attempt, or after each failed
// one.
enum class reset_timing : uint8_t { before_each, after_failure };

// How a transfer is retried: how many attempts, when the disk system is reset, and whether the
// first success ends them (otherwise every attempt is made and the last one decides).
struct retry_policy {
    uint8_t attempts;
    reset_timing reset;
    bool stop_at_success;
};

// A single sector's policy: up to 4 attempts, each after a reset.
constexpr retry_policy kSectorRetries{4, reset_timing::before_each, true};
// A first track's policy: 4 passes, each after a reset; the last one decides.
constexpr retry_policy kFirstTrackPasses{4, reset_timing::before_each, false};

// Function 00h for the drive.
void reset_disk_system(uint16_t drive);
// Function 02h (read) or 03h (write) of the request, with its count's sectors of 512 bytes in
// the buffer, made as the policy says; answers the result word of the last attempt: status in
// the high byte, sectors transferred in the low byte.
uint16_t transfer_sectors(uint8_t function, const disk_request& request,
                          const retry_policy& policy);
// The bytes a whole read of the request would give, when the PC holds them in memory
// (pc::int13_read_view; the request's buffer is not used), valid until the next PC call; null
// when they are to be read with transfer_sectors. What is read of them is the disk's only while
// pc::int13_view_intact answers true after it.
const uint8_t* read_view(const disk_request& request);
// The status in a result word of transfer_sectors (0 = success).
constexpr uint8_t status_of(uint16_t result) {
    return static_cast<uint8_t>(result >> 8);
}
// Function 08h and function 15h for the drive: the BIOS's answer registers.
pc::Int13Regs ask_drive_parameters(uint16_t drive);
pc::Int13Regs ask_drive_type(uint16_t drive);

constexpr uint8_t kBiosRead = 0x02;
constexpr uint8_t kBiosWrite = 0x03;

// Reads one sector into a 512-byte buffer; 0 when read, 1 when all 4 attempts failed.
int16_t read_sector(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sector,
                    uint8_t* buffer);
// The writes are one write sequence each, and read the sector back: a sector that does not
// hold what was written is a failed write (status CCh, or the status of the failed read).
// Writes one sector; returns 0, or prints "Error 0x%02x on drive %c.\n" and ends with 1.
int16_t write_sector(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sector,
                     const uint8_t* buffer);
// Reads the first track (n sectors) into a new buffer from pc::memory_obtain, which the
// caller releases with pc::memory_release; null on failure (a message was printed).
uint8_t* RFT(uint16_t drive, uint16_t sectors_per_track);
// Writes the first sector in 4 passes judged by the last; returns 0 or ends with status 1.
int16_t write_first_sector(uint16_t drive, const uint8_t* buffer);
