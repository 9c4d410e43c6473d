// A FAT12 or FAT16 file system over a sector device, for a PC that has no DOS: the rescue
// diskette's program serves the DOS file calls of the core with it. Freestanding: fixed
// buffers, no library beyond <cstring>'s memory functions, so that it builds for real mode.
//
// Consistency: every change of the file allocation table is journalled, and a change that
// cannot be written whole is taken back, so that one failing sector write leaves the file
// system as it was before the call (fsck.fat finds nothing). Data go into free clusters
// before the table links them, and a directory entry is written last.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::fat {

// Failures, as the seam's errno values.
constexpr int kOk = 0;
constexpr int kNotFound = 2;         // ENOENT: no such file or path
constexpr int kIoError = 5;          // EIO: a sector that cannot be read or written, damage
constexpr int kBadHandle = 9;        // EBADF
constexpr int kDenied = 13;          // EACCES: read-only file, a directory, a full root
constexpr int kExists = 17;          // EEXIST
constexpr int kInvalid = 22;         // EINVAL: a name DOS does not take, a bad seek
constexpr int kTooManyOpen = 24;     // EMFILE
constexpr int kFull = 28;            // ENOSPC
constexpr int kWriteProtected = 30;  // EROFS
constexpr int kNotFat = 124;         // EMEDIUMTYPE: no FAT12/FAT16 file system DOS would mount

constexpr uint32_t kSectorSize = 512;

// The sectors of one volume, numbered from its boot sector. Each call answers kOk or an error
// above (kIoError, kWriteProtected, ...).
struct SectorDevice {
    void* context = nullptr;
    int (*read)(void* context, uint32_t sector, uint8_t* data) = nullptr;
    int (*write)(void* context, uint32_t sector, const uint8_t* data) = nullptr;
};

// One change of the allocation table, kept so that it can be taken back.
struct TableChange {
    uint16_t cluster;
    uint16_t old_value;
};

constexpr int kJournalSize = 64;

struct Volume {
    SectorDevice device;
    uint32_t total_sectors = 0;
    uint32_t fat_start = 0;    // first sector of the first FAT
    uint32_t fat_sectors = 0;  // sectors of one FAT
    uint32_t root_start = 0;   // first sector of the root directory
    uint32_t root_sectors = 0;
    uint32_t data_start = 0;     // first sector of cluster 2
    uint32_t cluster_count = 0;  // clusters 2 .. cluster_count + 1 exist
    uint16_t root_entries = 0;
    uint8_t fat_count = 0;
    uint8_t sectors_per_cluster = 0;
    bool fat16 = false;

    // The one cached sector of the first FAT (none: 0xFFFFFFFF), and a sector for the rest.
    uint32_t cached_sector = 0xFFFFFFFF;
    uint8_t cache[kSectorSize];
    uint8_t sector[kSectorSize];

    // The date and time written into the entries of files that change, in DOS's packing
    // (the caller sets them from its clock; 1 January 1980 until then).
    uint16_t date = 0x0021;
    uint16_t time = 0;

    // The journal of the change under way; `journal_lost` when it outgrew its room.
    TableChange journal[kJournalSize];
    int journal_length = 0;
    bool journal_lost = false;
};

// Reads the volume's boot sector and takes it when it describes a file system DOS would
// mount: 512-byte sectors, a power of two sectors per cluster, at least one reserved sector,
// one or two FATs, a root directory, and FATs, root and data inside both the volume's own
// sector count and `device_sectors` (the partition or diskette). Answers kOk, kNotFat or the
// device's error.
int mount(Volume& volume, const SectorDevice& device, uint32_t device_sectors);

// The first sector of cluster `cluster` (2 ..).
uint32_t cluster_sector(const Volume& volume, uint16_t cluster);
// Bytes in one cluster.
uint32_t cluster_bytes(const Volume& volume);

// The table's value for `cluster` into `value`; answers kOk or an error.
int table_get(Volume& volume, uint16_t cluster, uint16_t& value);
// Sets the table's value for `cluster` in every FAT, journalled; answers kOk or an error.
int table_set(Volume& volume, uint16_t cluster, uint16_t value);

// Whether a table value ends a chain, and whether it names a cluster that exists.
bool is_end_of_chain(const Volume& volume, uint16_t value);
bool is_cluster(const Volume& volume, uint16_t value);
// The table value that ends a chain.
uint16_t end_of_chain(const Volume& volume);

// Starts a journalled change; `commit` forgets it, `roll_back` takes back every table change
// since `begin` (best effort: a device that fails again leaves what it leaves).
void begin(Volume& volume);
void commit(Volume& volume);
void roll_back(Volume& volume);

// Finds a free cluster at or after `from` (wrapping round); answers it, or 0 when none is free.
uint16_t find_free(Volume& volume, uint16_t from, int& error);
// Counts the free clusters into `count`; answers kOk or an error.
int count_free(Volume& volume, uint32_t& count);

}  // namespace pc::fat
