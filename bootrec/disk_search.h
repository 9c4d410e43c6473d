// The raw search for a saved record: the first hard disk read track by track through the BIOS,
// the start of every sector tested for a valid saved record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bootrec/commands.h"

// The search covers what CHS can address: cylinders 0 to 1023.
constexpr uint16_t kSearchableCylinders = 1024;
// Tolerated read failures in a row before the search gives up (reset after every good track).
constexpr int16_t kSearchErrorBudget = 10;
constexpr int kSearchReadsPerTrack = 3;

// Reads the disk track by track (cylinder by cylinder, head by head) from cylinder 0 head 0
// and answers the place of the first valid saved record (its "MBR" in the track buffer, its
// data unscrambled), or null. The track buffer is obtained once per search (a run makes one)
// and stays valid until release_search_buffer.
uint8_t* search_disk(uint16_t drive, uint16_t heads, uint16_t cylinders, uint16_t sectors);

// Releases the track buffer of the last search (nothing happens without one).
void release_search_buffer();

// Room for the longest progress line, "Head: 65535   Cylinder: 65535   \r", and a zero.
constexpr size_t kSearchProgressSize = 40;
// Writes the search's progress line for a track into line (kSearchProgressSize bytes), the
// bytes that "Head: %2d   Cylinder: %4d   \r" gives, without the printf machinery: the line is
// written once per track. Answers its length (no terminating zero is written).
size_t format_search_progress(char* line, uint16_t head, uint16_t cylinder);
