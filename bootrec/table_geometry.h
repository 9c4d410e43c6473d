// Whether a hard disk's partition table fits the geometry the BIOS gives the disk.
#pragma once

#include <cstdint>

// Prints a warning when the CHS places of the table in `mbr` (the disk's first sector) do not
// lie where the BIOS geometry of `drive` puts them: the boot sectors the table names by CHS are
// then read from other places or not at all. The run goes on either way.
void report_table_geometry(uint16_t drive, const uint8_t* mbr);
