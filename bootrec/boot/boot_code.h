// The boot code that REPAIR writes to disks, assembled from mbr_loader.asm and
// floppy_boot.asm at build time.
#pragma once

// The master-boot-record loader: the 446 bytes in front of a hard disk's partition table.
extern "C" const unsigned char mbr_loader_image[];
extern "C" const unsigned long mbr_loader_image_size;

// The floppy boot code and its zero-terminated message, for offsets 3Eh to 8Ah of the
// standard floppy boot sector.
extern "C" const unsigned char floppy_boot_image[];
extern "C" const unsigned long floppy_boot_image_size;
