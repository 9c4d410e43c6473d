// Standard boot records: the floppy boot sector of each format and the master-boot-record
// loader, and the last step of REPAIR that writes them.
#pragma once

#include <cstdint>

constexpr int16_t kMediaTypeCount = 5;
constexpr uint16_t kLoaderSize = 446;  // boot code in front of a hard disk's partition table

// "360K", "1.2M", "720K", "1.44M" or "2.88M" for media types 0 to 4.
const char* media_name(int16_t media);

// Fills the 512 bytes of `sector` with the standard floppy boot sector of media type 0 to 4:
// jump, OEM name, the format's BIOS parameter block, boot code, message, boot signature.
void build_floppy_boot_sector(int16_t media, uint8_t* sector);

// Copies the master-boot-record loader over bytes 0 to 445 of `master_boot_record`; the
// partition table and the signature bytes behind it stay as they are.
void put_mbr_loader(uint8_t* master_boot_record);

// Replaces the boot record of `drive` by the standard one: a floppy gets the boot sector of its
// format (status 0); a hard disk's master boot record gets the loader when its partition table
// is usable, otherwise the search for a saved record is offered (status 1 in every case).
[[noreturn]] void write_standard_boot_record(uint16_t drive);
