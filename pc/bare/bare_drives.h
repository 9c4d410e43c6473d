// The bare PC's DOS drives: A: and B: for the floppy units, then C:, D:, ... for the FAT
// partitions of the hard disks in DOS's order, each a FAT volume (pc/fat) over INT 13h.
// Volumes are mounted when a call needs them; one is mounted at a time.
#pragma once

#include <cstdint>

#include "pc/fat/fat_volume.h"

namespace pc::bare {

// Whether drive `letter` (0 = A:) exists on this PC (with or without a readable disk in it).
bool drive_exists(uint8_t letter);

// The mounted volume of drive `letter`: mounted afresh (a diskette may have been changed)
// unless a file is open on it. Answers kOk and the volume in `volume`, or a pc/fat error:
// kNotFound for a drive that does not exist, kTooManyOpen while files of another drive are
// open.
int volume_of(uint8_t letter, fat::Volume*& volume);

// Counts a file opened (+1) or closed (-1) on the volume of drive `letter`, which keeps that
// volume mounted as it is while the count is not 0.
void count_open_file(uint8_t letter, int change);

}  // namespace pc::bare
