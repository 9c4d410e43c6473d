// The volume: its boot sector, the allocation table and its journal.
#include "pc/fat/fat_volume.h"

#include <cstring>

#include "common/little_endian.h"

namespace pc::fat {
namespace {

// Turns a boot sector into the volume's layout, then reads and changes the allocation table
// through one cached sector of the first FAT. `mount` has to succeed first, because the other
// functions compute from the fields it sets. Reads go byte by byte through the cache; each changed
// byte is written through to the FATs at once, so no dirty sector waits to be flushed. `table_set`
// notes the old value in the journal before it stores, and `roll_back` replays those notes.
constexpr uint32_t kNoSector = 0xFFFFFFFF;

using little_endian::read16;
using little_endian::read32;

bool power_of_two(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// Loads sector `index` of the first FAT into the cache.
int load_table_sector(Volume& v, uint32_t index) {
    if (v.cached_sector == index) {
        return kOk;
    }
    // Forget the old sector before reading: a failed read may leave the buffer half overwritten,
    // and it must not count as a hit later.
    v.cached_sector = kNoSector;
    const int error = v.device.read(v.device.context, v.fat_start + index, v.cache);
    if (error == kOk) {
        v.cached_sector = index;
    }
    return error;
}

// Writes the cached table sector into every FAT.
int store_table_sector(Volume& v) {
    // `cached_sector` counts from the start of a FAT, so a sector must be loaded here. With
    // `fat_start` 1, 9 sectors per FAT and cached sector 2, the writes go to sectors 3 and 12.
    for (uint8_t copy = 0; copy < v.fat_count; ++copy) {
        const int error = v.device.write(
            v.device.context, v.fat_start + copy * v.fat_sectors + v.cached_sector, v.cache);
        if (error != kOk) {
            // What the disk holds is no longer known: read it again next time.
            v.cached_sector = kNoSector;
            return error;
        }
    }
    return kOk;
}

// Reads the table byte at `offset` from the start of the first FAT.
int table_byte(Volume& v, uint32_t offset, uint8_t& byte) {
    const int error = load_table_sector(v, offset / kSectorSize);
    if (error == kOk) {
        byte = v.cache[offset % kSectorSize];
    }
    return error;
}

// Replaces the bits `mask` of the table byte at `offset` with those of `bits`.
int put_table_byte(Volume& v, uint32_t offset, uint8_t bits, uint8_t mask) {
    int error = load_table_sector(v, offset / kSectorSize);
    if (error != kOk) {
        return error;
    }
    uint8_t& byte = v.cache[offset % kSectorSize];
    byte = static_cast<uint8_t>((byte & ~mask) | (bits & mask));
    return store_table_sector(v);
}

// Sets a table value without journalling it.
int table_store(Volume& v, uint16_t cluster, uint16_t value) {
    if (v.fat16) {
        const uint32_t offset = uint32_t{cluster} * 2;
        const int error = put_table_byte(v, offset, static_cast<uint8_t>(value), 0xFF);
        return error != kOk ? error : put_table_byte(v, offset + 1, value >> 8, 0xFF);
    }
    // FAT12: two entries share three bytes; an odd entry takes the upper 12 bits.
    const uint32_t offset = uint32_t{cluster} + cluster / 2;
    // Value 0xABC for cluster 3 lies at offset 4: 0xC goes into the upper half of byte 4 and 0xAB
    // into byte 5. For cluster 2 it lies at offset 3: byte 3 takes 0xBC and the lower half of byte
    // 4 takes 0xA. The masks keep the neighbour's half.
    if (cluster & 1) {
        const int error = put_table_byte(v, offset, static_cast<uint8_t>(value << 4), 0xF0);
        return error != kOk ? error : put_table_byte(v, offset + 1, value >> 4, 0xFF);
    }
    const int error = put_table_byte(v, offset, static_cast<uint8_t>(value), 0xFF);
    return error != kOk ? error : put_table_byte(v, offset + 1, (value >> 8) & 0x0F, 0x0F);
}

}  // namespace

int mount(Volume& v, const SectorDevice& device, uint32_t device_sectors) {
    v = Volume();
    v.device = device;
    uint8_t* boot = v.cache;  // the cache is free until the table is read
    const int error = device.read(device.context, 0, boot);
    if (error != kOk) {
        return error;
    }
    const uint16_t bytes_per_sector = read16(boot + 11);
    const uint8_t per_cluster = boot[13];
    const uint16_t reserved = read16(boot + 14);
    const uint8_t fats = boot[16];
    const uint16_t root_entries = read16(boot + 17);
    const uint16_t fat_sectors = read16(boot + 22);
    const uint32_t total = read16(boot + 19) != 0 ? read16(boot + 19) : read32(boot + 32);
    // `power_of_two` also refuses 0, which keeps the division by `per_cluster` below defined.
    if (bytes_per_sector != kSectorSize || !power_of_two(per_cluster) || reserved == 0 ||
        fats < 1 || fats > 2 || root_entries == 0 || fat_sectors == 0 || total == 0 ||
        total > device_sectors) {
        return kNotFat;
    }
    v.total_sectors = total;
    v.fat_start = reserved;
    v.fat_sectors = fat_sectors;
    v.fat_count = fats;
    v.root_entries = root_entries;
    v.root_start = reserved + uint32_t{fats} * fat_sectors;
    v.root_sectors = (uint32_t{root_entries} * 32 + kSectorSize - 1) / kSectorSize;
    v.data_start = v.root_start + v.root_sectors;
    v.sectors_per_cluster = per_cluster;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge cluster
    // count.
    if (v.data_start >= total) {
        return kNotFat;
    }
    const uint32_t clusters = (total - v.data_start) / per_cluster;
    // The cluster count alone says which FAT a volume has; FAT32 is not DOS's.
    if (clusters == 0 || clusters >= 65525) {
        return kNotFat;
    }
    v.fat16 = clusters >= 4085;
    v.cluster_count = clusters;
    // Two table entries precede cluster 2, hence the + 2. FAT12 takes 1.5 bytes an entry, rounded
    // up: 2847 clusters need 4274 bytes, which fit in 9 sectors (4608).
    const uint32_t table_bytes = v.fat16 ? (clusters + 2) * 2 : ((clusters + 2) * 3 + 1) / 2;
    if (table_bytes > uint32_t{fat_sectors} * kSectorSize) {
        return kNotFat;
    }
    v.cached_sector = kNoSector;
    return kOk;
}

uint32_t cluster_sector(const Volume& v, uint16_t cluster) {
    // Needs a cluster of 2 or more; 0 or 1 would wrap. Callers check with `is_cluster` first.
    return v.data_start + uint32_t{cluster - 2u} * v.sectors_per_cluster;
}

uint32_t cluster_bytes(const Volume& v) {
    return uint32_t{v.sectors_per_cluster} * kSectorSize;
}

int table_get(Volume& v, uint16_t cluster, uint16_t& value) {
    uint8_t low = 0;
    uint8_t high = 0;
    const uint32_t offset = v.fat16 ? uint32_t{cluster} * 2 : uint32_t{cluster} + cluster / 2;
    // The two bytes are fetched separately because a FAT12 entry can straddle sectors: cluster 341
    // has its bytes at offsets 511 and 512.
    int error = table_byte(v, offset, low);
    if (error == kOk) {
        error = table_byte(v, offset + 1, high);
    }
    if (error != kOk) {
        return error;
    }
    const uint16_t both = static_cast<uint16_t>(low | high << 8);
    value = v.fat16 ? both : static_cast<uint16_t>((cluster & 1) ? both >> 4 : both & 0x0FFF);
    return kOk;
}

int table_set(Volume& v, uint16_t cluster, uint16_t value) {
    uint16_t old_value = 0;
    int error = table_get(v, cluster, old_value);
    if (error != kOk) {
        return error;
    }
    // Noted before the store, so that a value only half written can be restored too. When the
    // journal is full the change is still made, but `roll_back` cannot undo it; `release` tests
    // `journal_lost` for that reason.
    if (v.journal_length < kJournalSize) {
        v.journal[v.journal_length++] = TableChange{cluster, old_value};
    } else {
        v.journal_lost = true;
    }
    return table_store(v, cluster, value);
}

bool is_end_of_chain(const Volume& v, uint16_t value) {
    return value >= (v.fat16 ? 0xFFF8 : 0x0FF8);
}

bool is_cluster(const Volume& v, uint16_t value) {
    // Numbering starts at 2, so 2847 clusters are 2 .. 2848. Free (0), 1 and end marks fail this
    // test.
    return value >= 2 && value <= v.cluster_count + 1;
}

uint16_t end_of_chain(const Volume& v) {
    return v.fat16 ? 0xFFFF : 0x0FFF;
}

void begin(Volume& v) {
    v.journal_length = 0;
    v.journal_lost = false;
}

void commit(Volume& v) {
    begin(v);
}

void roll_back(Volume& v) {
    // Newest first, since one cluster may be noted twice: a new cluster goes from 0 to the end
    // mark and then to its successor, and only the reverse order ends at 0. `table_store` is used
    // because `table_set` would journal the undo itself and the loop would not end.
    while (v.journal_length > 0) {
        const TableChange& change = v.journal[--v.journal_length];
        table_store(v, change.cluster, change.old_value);
    }
    v.journal_lost = false;
}

uint16_t find_free(Volume& v, uint16_t from, int& error) {
    error = kOk;
    if (!is_cluster(v, from)) {
        from = 2;
    }
    uint16_t cluster = from;
    // Looks at each cluster once at most. A result of 0 with `error` kOk means the volume is full;
    // with another `error` the table could not be read.
    for (uint32_t n = 0; n < v.cluster_count; ++n) {
        uint16_t value = 0;
        error = table_get(v, cluster, value);
        if (error != kOk) {
            return 0;
        }
        if (value == 0) {
            return cluster;
        }
        cluster = cluster == v.cluster_count + 1 ? 2 : static_cast<uint16_t>(cluster + 1);
    }
    return 0;
}

int count_free(Volume& v, uint32_t& count) {
    count = 0;
    // On an error `count` holds only the free clusters met so far.
    for (uint32_t c = 2; c < v.cluster_count + 2; ++c) {
        uint16_t value = 0;
        const int error = table_get(v, static_cast<uint16_t>(c), value);
        if (error != kOk) {
            return error;
        }
        if (value == 0) {
            ++count;
        }
    }
    return kOk;
}

}  // namespace pc::fat
