// Read-ahead for the hosted PC's disks: reads of an image or block device go through one
// cached block of kReadAheadBytes, read whole at a block-aligned offset (or, for a view, from
// the viewed bytes on), so that a search that reads track after track costs one system call
// per block instead of one per track.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::host {

constexpr size_t kReadAheadBytes = size_t{512} << 10;

// Reads `count` 512-byte sectors at byte `offset` of the disk open as `fd` into `data`;
// answers how many were read whole, in order from the first, before an error or the end of
// the disk (the same answer as reading them directly).
uint32_t read_ahead_sectors(int fd, uint64_t offset, uint8_t* data, uint32_t count);

// The `size` bytes (at most kReadAheadBytes) at `offset` of the disk open as `fd`, in the
// cached block; when the block does not hold them all, a block beginning at `offset` is read
// first. Null when the disk ends or fails before their end, or there is no room for a block.
// Valid until the next call here.
const uint8_t* read_ahead_view(int fd, uint64_t offset, size_t size);

// Forgets the cached block and the mapped window (disk_map_window.h), so that the next read or
// view sees the disk as it is now. Called after every write through the BIOS and when the
// machine's disks are closed; to be called as well whenever a disk image has changed outside
// the BIOS.
void invalidate_read_ahead();

}  // namespace pc::host
