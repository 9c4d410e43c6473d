// Files of a FAT volume as DOS's handle calls see them: open, create or empty, read, write,
// seek, attributes, rename and delete. The caller keeps the open files and their handles.
#pragma once

#include <cstdint>

#include "pc/fat/fat_directory.h"
#include "pc/fat/fat_volume.h"

namespace pc::fat {

enum class Access {
    read,        // an existing file, reading
    read_write,  // an existing file, reading and writing (refused for a read-only file)
    create,      // writing; made when missing, emptied when present (refused when read-only)
    append,      // writing at the end of an existing file
};

struct File {
    Entry entry;  // the file's directory entry as last written
    uint32_t size = 0;
    uint32_t position = 0;
    bool writable = false;
    bool append = false;
    // The cluster that holds byte `walk_index` * cluster size, to read on without walking again.
    uint16_t walk_cluster = 0;
    uint32_t walk_index = 0;
};

// Opens `path` on the volume. Answers kOk, kNotFound, kDenied (a folder, a read-only file for
// writing, a full root), kInvalid, kFull or a device error.
int open_file(Volume& volume, const char* path, Access access, File& file);
// Reads up to `count` bytes at the position into `data`; `done` says how many (0 at the end).
int read_file(Volume& volume, File& file, void* data, uint32_t count, uint32_t& done);
// Writes `count` bytes at the position (at the end in append mode); `done` says how many were
// written. A full disk answers kFull with the bytes that fitted. Each call leaves the file
// system consistent: what could not be written whole is taken back.
int write_file(Volume& volume, File& file, const void* data, uint32_t count, uint32_t& done);
// Moves the position; a position past the end is allowed and filled with zeros by a write.
void seek_file(File& file, uint32_t position);

int get_attributes(Volume& volume, const char* path, uint8_t& attributes);
// Sets the read-only, hidden, system and archive bits of a file or folder (the folder bit
// stays as it is).
int set_attributes(Volume& volume, const char* path, uint8_t attributes);
// Renames or moves a file within the volume; the new name must not exist (kExists).
int rename_file(Volume& volume, const char* from, const char* to);
// Deletes a file (refused for a folder or a read-only file).
int delete_file(Volume& volume, const char* path);
// Sectors per cluster and free clusters, as INT 21h 36h answers them.
int free_space(Volume& volume, uint32_t& free_clusters);

}  // namespace pc::fat
