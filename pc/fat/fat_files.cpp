// Files of a FAT volume.
#include "pc/fat/fat_files.h"

#include <cstring>

namespace pc::fat {
namespace {

// Clusters a write takes from the free ones in one step, so that its journal always fits.
constexpr uint32_t kStepClusters = 16;

const uint8_t kZeros[kSectorSize] = {};

// The cluster that holds cluster `index` of the file's chain.
int cluster_at(Volume& v, File& f, uint32_t index, uint16_t& cluster) {
    uint16_t at = entry_cluster(f.entry);
    uint32_t from = 0;
    if (f.walk_cluster != 0 && index >= f.walk_index) {
        at = f.walk_cluster;
        from = f.walk_index;
    }
    if (!is_cluster(v, at)) {
        return kIoError;
    }
    for (uint32_t i = from; i < index; ++i) {
        uint16_t next = 0;
        const int error = table_get(v, at, next);
        if (error != kOk) {
            return error;
        }
        // A chain that ends early, leaves the volume or runs longer than it: damage.
        if (!is_cluster(v, next) || i - from > v.cluster_count) {
            return kIoError;
        }
        at = next;
    }
    f.walk_cluster = at;
    f.walk_index = index;
    cluster = at;
    return kOk;
}

// Frees the chain that starts at `first`.
int free_chain(Volume& v, uint16_t first) {
    uint16_t cluster = first;
    for (uint32_t steps = 0; steps <= v.cluster_count; ++steps) {
        if (!is_cluster(v, cluster)) {
            return kIoError;
        }
        uint16_t next = 0;
        int error = table_get(v, cluster, next);
        if (error == kOk) {
            error = table_set(v, cluster, 0);
        }
        if (error != kOk) {
            return error;
        }
        if (is_end_of_chain(v, next)) {
            return kOk;
        }
        cluster = next;
    }
    return kIoError;  // the chain loops
}

// Empties or drops the file of `entry` (its first byte becomes `first_byte` when not 0): the
// entry is written first, then the chain freed. A failure takes both back while the journal
// holds every change; a longer chain stays allocated and unreachable, which loses no data.
int release(Volume& v, Entry& entry, uint8_t first_byte) {
    begin(v);
    const Entry old = entry;
    const uint16_t chain = entry_cluster(entry);
    if (first_byte != 0) {
        entry.bytes[0] = first_byte;
    } else {
        set_entry_cluster(entry, 0);
        set_entry_size(entry, 0);
        touch_entry(v, entry);
    }
    int error = store_entry(v, entry);
    if (error != kOk) {
        entry = old;
        return error;
    }
    if (chain != 0) {
        error = free_chain(v, chain);
    }
    if (error != kOk && !v.journal_lost) {
        roll_back(v);
        entry = old;
        store_entry(v, entry);
    }
    commit(v);
    return error;
}

int find(Volume& v, const char* path, Entry& entry) {
    uint16_t folder = 0;
    uint8_t name[11];
    const int error = resolve(v, path, folder, name);
    return error != kOk ? error : find_entry(v, folder, name, entry);
}

// Writes the bytes of one step: at most kStepClusters new clusters. Answers kOk with `done`
// (fewer than `count` when the step ended at its clusters' end), kFull when no cluster was
// free for it, or an error with nothing of the step left behind but data over old data.
int write_step(Volume& v, File& f, const uint8_t* data, uint32_t count, uint32_t& done) {
    done = 0;
    const uint32_t bytes_per_cluster = cluster_bytes(v);
    const uint32_t have = (f.size + bytes_per_cluster - 1) / bytes_per_cluster;
    uint32_t end = f.position + count;
    if (end < f.position) {
        end = 0xFFFFFFFF;  // a FAT file ends before 4 GiB
    }
    const uint32_t need = end / bytes_per_cluster + (end % bytes_per_cluster != 0);
    begin(v);
    uint16_t last = 0;
    int error = kOk;
    if (have > 0 && need > have) {
        error = cluster_at(v, f, have - 1, last);
    }
    uint32_t added = 0;
    uint16_t first_added = 0;
    while (error == kOk && have + added < need && added < kStepClusters) {
        const uint16_t cluster = find_free(v, last != 0 ? last : 2, error);
        if (cluster == 0) {
            break;
        }
        error = table_set(v, cluster, end_of_chain(v));
        if (error == kOk && last != 0) {
            error = table_set(v, last, cluster);
        }
        if (first_added == 0) {
            first_added = cluster;
        }
        last = cluster;
        ++added;
    }
    const uint32_t room = (have + added) * bytes_per_cluster;
    if (end > room) {
        end = room;
    }
    if (error == kOk && end <= f.position) {
        error = kFull;
    }
    Entry entry = f.entry;
    if (error == kOk && have == 0) {
        set_entry_cluster(entry, first_added);
    }
    // The data, sector by sector, through the chain as it now stands.
    File walk = f;
    walk.entry = entry;
    walk.walk_cluster = 0;
    for (uint32_t at = f.position; error == kOk && at < end;) {
        uint16_t cluster = 0;
        error = cluster_at(v, walk, at / bytes_per_cluster, cluster);
        if (error != kOk) {
            break;
        }
        const uint32_t in_cluster = at % bytes_per_cluster;
        const uint32_t sector = cluster_sector(v, cluster) + in_cluster / kSectorSize;
        const uint32_t offset = in_cluster % kSectorSize;
        uint32_t length = kSectorSize - offset;
        if (length > end - at) {
            length = end - at;
        }
        if (length < kSectorSize) {
            // Old bytes of the sector stay; beyond the file's end it starts cleared.
            if (at - offset < f.size) {
                error = v.device.read(v.device.context, sector, v.sector);
            } else {
                std::memset(v.sector, 0, kSectorSize);
            }
        }
        if (error == kOk) {
            std::memcpy(v.sector + offset, data + (at - f.position), length);
            error = v.device.write(v.device.context, sector, v.sector);
        }
        at += length;
    }
    if (error == kOk) {
        set_entry_size(entry, end > f.size ? end : f.size);
        touch_entry(v, entry);
        error = store_entry(v, entry);
    }
    if (error != kOk) {
        roll_back(v);
        f.walk_cluster = 0;
        return error;
    }
    commit(v);
    f.entry = entry;
    f.size = entry_size(entry);
    f.walk_cluster = 0;
    done = end - f.position;
    f.position = end;
    return kOk;
}

}  // namespace

int open_file(Volume& v, const char* path, Access access, File& file) {
    file = File();
    uint16_t folder = 0;
    uint8_t name[11];
    int error = resolve(v, path, folder, name);
    if (error != kOk) {
        return error;
    }
    Entry entry;
    error = find_entry(v, folder, name, entry);
    if (error == kOk) {
        const uint8_t attributes = entry.bytes[11];
        if (attributes & kAttrDirectory) {
            return kDenied;
        }
        if (access != Access::read && (attributes & kAttrReadOnly)) {
            return kDenied;
        }
        if (access == Access::create) {
            error = release(v, entry, 0);
            if (error != kOk) {
                return error;
            }
        }
    } else if (error == kNotFound && access == Access::create) {
        begin(v);
        error = free_entry(v, folder, entry);
        if (error == kOk) {
            std::memset(entry.bytes, 0, 32);
            std::memcpy(entry.bytes, name, 11);
            touch_entry(v, entry);
            error = store_entry(v, entry);
        }
        if (error != kOk) {
            roll_back(v);
            return error;
        }
        commit(v);
    } else {
        return error;
    }
    file.entry = entry;
    file.size = entry_size(entry);
    file.writable = access != Access::read;
    file.append = access == Access::append;
    return kOk;
}

int read_file(Volume& v, File& f, void* data, uint32_t count, uint32_t& done) {
    done = 0;
    if (f.position >= f.size) {
        return kOk;
    }
    if (count > f.size - f.position) {
        count = f.size - f.position;
    }
    const uint32_t bytes_per_cluster = cluster_bytes(v);
    auto* into = static_cast<uint8_t*>(data);
    while (done < count) {
        uint16_t cluster = 0;
        int error = cluster_at(v, f, f.position / bytes_per_cluster, cluster);
        const uint32_t in_cluster = f.position % bytes_per_cluster;
        if (error == kOk) {
            error = v.device.read(v.device.context,
                                  cluster_sector(v, cluster) + in_cluster / kSectorSize, v.sector);
        }
        if (error != kOk) {
            return error;
        }
        const uint32_t offset = in_cluster % kSectorSize;
        uint32_t length = kSectorSize - offset;
        if (length > count - done) {
            length = count - done;
        }
        std::memcpy(into + done, v.sector + offset, length);
        done += length;
        f.position += length;
    }
    return kOk;
}

int write_file(Volume& v, File& f, const void* data, uint32_t count, uint32_t& done) {
    done = 0;
    if (!f.writable) {
        return kDenied;
    }
    if (f.append) {
        f.position = f.size;
    }
    if (count == 0) {
        return kOk;
    }
    // A position past the end: the gap is written with zeros first.
    while (f.size < f.position) {
        const uint32_t target = f.position;
        f.position = f.size;
        const uint32_t gap = target - f.size;
        uint32_t step = 0;
        const int error = write_step(v, f, kZeros, gap < kSectorSize ? gap : kSectorSize, step);
        const uint32_t reached = f.position;
        f.position = target;
        if (error != kOk) {
            return error;
        }
        if (reached < target && step == 0) {
            return kFull;
        }
    }
    const auto* from = static_cast<const uint8_t*>(data);
    while (done < count) {
        uint32_t step = 0;
        const int error = write_step(v, f, from + done, count - done, step);
        if (error != kOk) {
            return error;
        }
        done += step;
    }
    return kOk;
}

void seek_file(File& f, uint32_t position) {
    f.position = position;
}

int get_attributes(Volume& v, const char* path, uint8_t& attributes) {
    Entry entry;
    const int error = find(v, path, entry);
    if (error == kOk) {
        attributes = entry.bytes[11];
    }
    return error;
}

int set_attributes(Volume& v, const char* path, uint8_t attributes) {
    Entry entry;
    const int error = find(v, path, entry);
    if (error != kOk) {
        return error;
    }
    entry.bytes[11] = static_cast<uint8_t>((entry.bytes[11] & (kAttrDirectory | kAttrVolume)) |
                                           (attributes & 0x27));
    return store_entry(v, entry);
}

int rename_file(Volume& v, const char* from, const char* to) {
    uint16_t from_folder = 0;
    uint16_t to_folder = 0;
    uint8_t from_name[11];
    uint8_t to_name[11];
    int error = resolve(v, from, from_folder, from_name);
    if (error == kOk) {
        error = resolve(v, to, to_folder, to_name);
    }
    Entry entry;
    if (error == kOk) {
        error = find_entry(v, from_folder, from_name, entry);
    }
    if (error != kOk) {
        return error;
    }
    Entry existing;
    error = find_entry(v, to_folder, to_name, existing);
    if (error != kNotFound) {
        return error == kOk ? kExists : error;
    }
    if (from_folder == to_folder) {
        // One sector write: the file has one name or the other.
        std::memcpy(entry.bytes, to_name, 11);
        return store_entry(v, entry);
    }
    if (entry.bytes[11] & kAttrDirectory) {
        return kDenied;  // a folder's ".." would still name its old parent
    }
    // Into another folder: the new entry first, then the old one dropped.
    begin(v);
    Entry moved;
    error = free_entry(v, to_folder, moved);
    if (error == kOk) {
        std::memcpy(moved.bytes, entry.bytes, 32);
        std::memcpy(moved.bytes, to_name, 11);
        error = store_entry(v, moved);
        if (error == kOk) {
            entry.bytes[0] = kDeleted;
            error = store_entry(v, entry);
            if (error != kOk) {
                moved.bytes[0] = kDeleted;
                store_entry(v, moved);
            }
        }
    }
    if (error != kOk) {
        roll_back(v);
        return error;
    }
    commit(v);
    return kOk;
}

int delete_file(Volume& v, const char* path) {
    Entry entry;
    const int error = find(v, path, entry);
    if (error != kOk) {
        return error;
    }
    if (entry.bytes[11] & (kAttrDirectory | kAttrReadOnly)) {
        return kDenied;
    }
    return release(v, entry, kDeleted);
}

int free_space(Volume& v, uint32_t& free_clusters) {
    return count_free(v, free_clusters);
}

}  // namespace pc::fat
