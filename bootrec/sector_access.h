// BIOS sector access: single sectors with up to 4 attempts, whole first tracks in 4 passes.
#pragma once

#include <cstdint>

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
