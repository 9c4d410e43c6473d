// The hosted PC's DOS drives on FAT file systems: a diskette's image or a hard disk's
// partition, worked on through mtools. Names, attributes, free space and cluster size are the
// file system's own; nothing here reads or writes FAT structures itself.
//
// A file opened on a FAT drive is a host temporary copy while it is open: read from the file
// system at the open, written back with its attributes at the close when it was changed.
// Nothing of a volume is kept between calls, so sector writes through the BIOS and file work
// always see each other's results.
//
// Failures answer a negative errno value: ENOENT (no such file or path), EACCES (read-only
// file, directory), EROFS (write-protected disk), ENOSPC (disk or directory full),
// ENOMEDIUM (no diskette in the drive) and EMEDIUMTYPE (no file system DOS can read: the
// drive is not ready), EUCLEAN (a damaged file system: fat_damage_text() says what is
// wrong), EIO (the engine failed otherwise).
//
// A volume is used only when its boot sector describes a file system DOS would mount inside
// its partition and its disk; before every call that writes, its FATs and folders are checked
// (fat_check.h), so that the engine never writes into a damaged one.
#pragma once

#include <cstdint>

#include "pc/host/host_machine.h"
#include "pc/pc.h"

namespace pc::host {

// What a volume holds, as DOS would judge it when it reads the boot sector.
enum class FatState {
    readable,    // a FAT12 or FAT16 file system with 512-byte sectors
    no_medium,   // an empty floppy drive
    damaged,     // a FAT boot sector that DOS would refuse, or that does not fit its room
    unreadable,  // anything else (no file system, FAT32, an image that mtools refuses)
    no_engine,   // mtools cannot be run
};

// Judges the volume's boot sector and reads it through the engine; `sectors_per_cluster`
// receives the cluster size when it is readable.
FatState probe_fat(const FatVolume& volume, uint16_t* sectors_per_cluster = nullptr);

// Opens `path` (the name after the drive letter and colon) on `drive`; answers a host
// descriptor of the file's temporary copy, or a negative errno value.
int fat_open(const DosDrive& drive, const char* path, OpenMode mode);
// How many of `count` bytes written at the descriptor's position fit into the file system;
// `count` for descriptors that are not FAT files. Marks the file as changed.
uint32_t fat_write_room(int fd, uint32_t count);
// Closes a descriptor from fat_open, writing a changed file back; answers 0 or a negative
// errno value. Descriptors that are not FAT files are only closed.
int fat_close(int fd);

// Drops every open FAT file without writing it back (the machine is going away).
void fat_forget_open_files();

// INT 21h 4300h and 4301h on a FAT drive.
int fat_get_attributes(const DosDrive& drive, const char* path);
int fat_set_attributes(const DosDrive& drive, const char* path, uint8_t attributes);

// INT 21h 56h and 41h on a FAT drive (mren, mdel): `from` and `to` in one folder. The
// engine's exit status is not trusted: the folder is listed again and must show the change.
int fat_rename(const DosDrive& drive, const char* from, const char* to);
int fat_delete(const DosDrive& drive, const char* path);

// INT 21h 36h: sectors per cluster, or 0xFFFF when the drive is not ready. A drive whose
// file system is damaged reports the cluster size its boot sector gives, as DOS does.
uint16_t fat_sectors_per_cluster(const DosDrive& drive);

// What the last call that answered EUCLEAN found: a sentence that names the drive and
// fsck.fat, such as "The file system of drive C: is damaged (the FAT chain of \VELDOR.SYS
// loops): nothing is written to it. Check it with fsck.fat."
const char* fat_damage_text();

}  // namespace pc::host
