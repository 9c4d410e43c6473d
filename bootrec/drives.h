// Drives and geometry: drive types, floppy formats, parameters, descriptions.
#pragma once

#include <cstdint>

// Floppy media types; the order indexes the table of standard boot sectors.
enum media_type : int16_t {
    media_360k = 0,
    media_1200k = 1,
    media_720k = 2,
    media_1440k = 3,
    media_2880k = 4,
};

constexpr uint16_t kFirstHardDisk = 0x80;

// -1 no such drive; hard disk: 0 query failed, 1 floppy type, 80h fixed disk;
// floppy unit: the media type (may print a message and end the program with status 1).
int16_t detect_drive_type(uint16_t drive);
uint16_t sectors_per_track(uint16_t drive);
uint16_t count_hard_disks();
void get_drive_geometry(uint16_t drive, uint16_t& heads, uint16_t& cylinders, uint16_t& sectors);
// A floppy format's sectors per track and sectors in all (media types 0 to 4; else 0).
uint16_t floppy_sectors_per_track(int16_t media);
uint16_t floppy_total_sectors(int16_t media);
// A fixed disk's size in sectors as function 15h reports it; 0 when it is unknown.
uint32_t hard_disk_sector_count(uint16_t drive);
// The drive's description in a static 32-byte buffer that each call overwrites.
const char* describe_drive(uint16_t drive);
