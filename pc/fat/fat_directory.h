// Directories of a FAT volume: names by their 8.3 form, entries found, made and written.
#pragma once

#include <cstdint>

#include "pc/fat/fat_volume.h"

namespace pc::fat {

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;

constexpr uint8_t kDeleted = 0xE5;

// One directory entry and where it lies.
struct Entry {
    uint32_t sector = 0;  // the volume sector that holds it
    uint16_t index = 0;   // its place in that sector (0 .. 15)
    uint8_t bytes[32];
};

// The 8.3 form of one part of a name as a directory holds it (blank-padded, upper case), as
// DOS makes it: a longer name is cut to 8 and 3 characters; a character DOS does not take, a
// wildcard, a second dot or nothing before the dot is refused (false).
bool directory_name(const char* part, uint32_t length, uint8_t name[11]);

// Resolves `path` (parts separated by '\' or '/', "." dropped and ".." taking back the part
// before it, by the text as DOS does) into the first cluster of the folder that holds its last
// part (0: the root) and that part's 8.3 form. Answers kOk, kNotFound (a folder on the way is
// missing, or ".." above the root; also an empty path) or kInvalid (a name DOS refuses).
int resolve(Volume& volume, const char* path, uint16_t& folder, uint8_t name[11]);

// Finds the entry named `name` in `folder`. Answers kOk, kNotFound, or kIoError when two
// entries have that name (damage: which one is meant cannot be told).
int find_entry(Volume& volume, uint16_t folder, const uint8_t name[11], Entry& entry);
// Finds a free entry in `folder`, growing a sub-folder by a cleared cluster when it is full.
// Answers kOk, kDenied (the root is full), kFull or a device error.
int free_entry(Volume& volume, uint16_t folder, Entry& entry);
// Writes `entry` back into its sector.
int store_entry(Volume& volume, const Entry& entry);

// Field access.
uint16_t entry_cluster(const Entry& entry);
uint32_t entry_size(const Entry& entry);
void set_entry_cluster(Entry& entry, uint16_t cluster);
void set_entry_size(Entry& entry, uint32_t size);
// Marks the entry as changed now: the archive bit and the volume's date and time.
void touch_entry(Volume& volume, Entry& entry);

}  // namespace pc::fat
