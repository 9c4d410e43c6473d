// Directories of a FAT volume.
#include "pc/fat/fat_directory.h"

#include <cstring>

#include "common/little_endian.h"

namespace pc::fat {
namespace {

// Directory entries are 32 bytes long, so a 512-byte sector holds 16; walk_folder uses this to
// bound its index within one sector.
constexpr uint32_t kEntriesPerSector = kSectorSize / 32;
// Enough because each part needs at least one character and a separator: 64 / 2 = 32. It sizes the
// fixed arrays in resolve, which refuses a path that would overrun them.
constexpr int kMostParts = 32;  // a DOS path holds at most 64 characters

// Expects letters already in upper case, as directory_name passes them; a lower-case letter is
// refused here. Bytes from 80h up pass unchanged, whatever the code page.
bool name_character(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) {
        return true;
    }
    for (const char* other = "!#$%&'()-@^_`{}~"; *other != '\0'; ++other) {
        if (c == static_cast<uint8_t>(*other)) {
            return true;
        }
    }
    return false;
}

// The volume sector that holds sector `n` of `folder`; kNotFound past its end.
int folder_sector(Volume& v, uint16_t folder, uint32_t n, uint32_t& sector) {
    // Folder 0 stands for the root, a fixed run of sectors with no cluster chain to follow.
    if (folder == 0) {
        if (n >= v.root_sectors) {
            return kNotFound;
        }
        sector = v.root_start + n;
        return kOk;
    }
    uint16_t cluster = folder;
    // Follows the chain from its start on every call. With 4 sectors per cluster, n = 9 takes two
    // links and then sector 1 of the third cluster.
    for (uint32_t steps = n / v.sectors_per_cluster; steps > 0; --steps) {
        uint16_t next = 0;
        const int error = table_get(v, cluster, next);
        if (error != kOk) {
            return error;
        }
        if (is_end_of_chain(v, next)) {
            return kNotFound;
        }
        // A link that is neither an end mark nor a usable cluster means a damaged chain, so it is
        // reported as an error and not as the end of the folder.
        if (!is_cluster(v, next)) {
            return kIoError;
        }
        cluster = next;
    }
    sector = cluster_sector(v, cluster) + n % v.sectors_per_cluster;
    return kOk;
}

// Calls `visit` with each entry of `folder` until it answers true or the folder ends (an
// entry whose first byte is 0). Answers kOk, kNotFound when it never answered true, or an error.
template <typename Visit>
int walk_folder(Volume& v, uint16_t folder, Entry& entry, Visit visit) {
    // Caps the walk at what the whole volume could hold, so that a chain that loops back on itself
    // still ends.
    const uint32_t most = folder == 0 ? v.root_sectors : v.cluster_count * v.sectors_per_cluster;
    for (uint32_t n = 0; n < most; ++n) {
        int error = folder_sector(v, folder, n, entry.sector);
        if (error != kOk) {
            return error;
        }
        error = v.device.read(v.device.context, entry.sector, v.sector);
        if (error != kOk) {
            return error;
        }
        for (uint16_t i = 0; i < kEntriesPerSector; ++i) {
            entry.index = i;
            // The copy outlives v.sector, which later reads and writes reuse; sector and index
            // tell store_entry where to put it back.
            std::memcpy(entry.bytes, v.sector + i * 32, 32);
            // The visitor sees the entry before the end test, so free_entry can accept the 0 entry
            // that ends the folder.
            if (visit(entry)) {
                return kOk;
            }
            if (entry.bytes[0] == 0) {
                return kNotFound;
            }
        }
    }
    return kNotFound;
}

bool names_match(const Entry& entry, const uint8_t name[11]) {
    if (entry.bytes[0] == 0 || entry.bytes[0] == kDeleted ||
        (entry.bytes[11] & kAttrLongName) == kAttrLongName || (entry.bytes[11] & kAttrVolume)) {
        return false;
    }
    // A first byte 05h stands for E5h, which would read as a deleted entry.
    const uint8_t first = entry.bytes[0] == 0x05 ? kDeleted : entry.bytes[0];
    return first == name[0] && std::memcmp(entry.bytes + 1, name + 1, 10) == 0;
}

// Clears every sector of `cluster`.
int clear_cluster(Volume& v, uint16_t cluster) {
    // Overwrites the shared v.sector, so whatever it held is lost. Zeros matter because a first
    // byte of 0 ends a folder; old data would read as entries.
    std::memset(v.sector, 0, kSectorSize);
    for (uint32_t s = 0; s < v.sectors_per_cluster; ++s) {
        const int error =
            v.device.write(v.device.context, cluster_sector(v, cluster) + s, v.sector);
        if (error != kOk) {
            return error;
        }
    }
    return kOk;
}

}  // namespace

// Turns one path part into the 11-byte, space-padded form without a dot: "longname1.text" becomes
// "LONGNAMETEX". A second dot, a refused character or an empty base (".TXT") answers false, with
// `name` already overwritten.
bool directory_name(const char* part, uint32_t length, uint8_t name[11]) {
    std::memset(name, ' ', 11);
    uint32_t base = 0;
    uint32_t extension = 0;
    bool dotted = false;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(part[i]);
        if (c >= 'a' && c <= 'z') {
            c = static_cast<uint8_t>(c - 'a' + 'A');
        }
        if (c == '.') {
            if (dotted) {
                return false;
            }
            dotted = true;
            continue;
        }
        if (!name_character(c)) {
            return false;
        }
        // Characters beyond 8 or 3 are dropped silently, but only after passing the check above.
        if (!dotted && base < 8) {
            name[base++] = c;
        } else if (dotted && extension < 3) {
            name[8 + extension++] = c;
        }
    }
    if (base == 0) {
        return false;
    }
    if (name[0] == kDeleted) {
        name[0] = 0x05;
    }
    return true;
}

// On kOk, `folder` holds the last part and `name` is its 11-byte form. The last part itself is not
// looked up, so it may be missing, as when a file is to be created.
int resolve(Volume& v, const char* path, uint16_t& folder, uint8_t name[11]) {
    // The parts by their text first, as DOS reads them.
    const char* starts[kMostParts];
    uint32_t lengths[kMostParts];
    int parts = 0;
    const char* at = path;
    while (true) {
        const char* end = at;
        while (*end != '\0' && *end != '\\' && *end != '/') {
            ++end;
        }
        const uint32_t length = static_cast<uint32_t>(end - at);
        // ".." drops the previous part unseen: "\NONE\..\A.TXT" reaches A.TXT even if NONE does
        // not exist. Climbing above the root fails.
        if (length == 2 && at[0] == '.' && at[1] == '.') {
            if (parts == 0) {
                return kNotFound;
            }
            --parts;
        } else if (length > 0 && !(length == 1 && at[0] == '.')) {
            if (parts == kMostParts) {
                return kNotFound;
            }
            starts[parts] = at;
            lengths[parts] = length;
            ++parts;
        }
        if (*end == '\0') {
            break;
        }
        at = end + 1;
    }
    // The path names the root itself, as "\" or "X\.." does, and the root has no entry.
    if (parts == 0) {
        return kNotFound;
    }
    folder = 0;
    for (int p = 0; p < parts; ++p) {
        if (!directory_name(starts[p], lengths[p], name)) {
            return kInvalid;
        }
        if (p == parts - 1) {
            return kOk;
        }
        Entry entry;
        const int error = find_entry(v, folder, name, entry);
        if (error != kOk) {
            return error;
        }
        // A start cluster of 0 must not get through, since the next round would take it for the
        // root.
        if (!(entry.bytes[11] & kAttrDirectory) || !is_cluster(v, entry_cluster(entry))) {
            return kNotFound;
        }
        folder = entry_cluster(entry);
    }
    return kOk;
}

// Reads on after the first match to detect a duplicate name, which is answered as kIoError because
// either entry could be the right one. `entry` may already be filled when an error is returned.
int find_entry(Volume& v, uint16_t folder, const uint8_t name[11], Entry& entry) {
    int found = 0;
    Entry scan;
    const int error = walk_folder(v, folder, scan, [&](const Entry& e) {
        if (names_match(e, name)) {
            if (found++ == 0) {
                entry = e;
            }
        }
        return found > 1;
    });
    if (found > 1) {
        return kIoError;
    }
    // With a single match the visitor never answers true, so the walk ends with kNotFound; that is
    // success here. A read error after the match is still passed on.
    if (found == 1 && (error == kOk || error == kNotFound)) {
        return kOk;
    }
    return error;
}

// Finds a slot but does not reserve it: until store_entry writes there, another call can answer
// the same one. A reused slot still carries its old bytes.
int free_entry(Volume& v, uint16_t folder, Entry& entry) {
    int error = walk_folder(
        v, folder, entry, [](const Entry& e) { return e.bytes[0] == 0 || e.bytes[0] == kDeleted; });
    if (error != kNotFound) {
        return error;
    }
    if (folder == 0) {
        return kDenied;  // the root has a fixed size
    }
    // A full sub-folder gets one more cluster, cleared, at the end of its chain.
    uint16_t last = folder;
    for (uint32_t steps = 0;; ++steps) {
        uint16_t next = 0;
        error = table_get(v, last, next);
        if (error != kOk) {
            return error;
        }
        if (is_end_of_chain(v, next)) {
            break;
        }
        // The step count stops a looping chain that never reaches an end mark.
        if (!is_cluster(v, next) || steps > v.cluster_count) {
            return kIoError;
        }
        last = next;
    }
    const uint16_t added = find_free(v, last, error);
    if (added == 0) {
        return error != kOk ? error : kFull;
    }
    // The order matters: the cluster is cleared and marked as the chain's end before the folder
    // links to it. A failure in between leaves the folder's own chain as it was, at worst with one
    // cluster marked used but unreachable.
    error = clear_cluster(v, added);
    if (error == kOk) {
        error = table_set(v, added, end_of_chain(v));
    }
    if (error == kOk) {
        error = table_set(v, last, added);
    }
    if (error != kOk) {
        return error;
    }
    entry.sector = cluster_sector(v, added);
    entry.index = 0;
    std::memset(entry.bytes, 0, 32);
    return kOk;
}

// Reads the sector first so that its other entries survive the write. `entry` must carry the
// sector and index set by find_entry or free_entry.
int store_entry(Volume& v, const Entry& entry) {
    int error = v.device.read(v.device.context, entry.sector, v.sector);
    if (error != kOk) {
        return error;
    }
    std::memcpy(v.sector + entry.index * 32, entry.bytes, 32);
    return v.device.write(v.device.context, entry.sector, v.sector);
}

uint16_t entry_cluster(const Entry& e) {
    return little_endian::read16(e.bytes + 26);
}

uint32_t entry_size(const Entry& e) {
    return little_endian::read32(e.bytes + 28);
}

void set_entry_cluster(Entry& e, uint16_t cluster) {
    e.bytes[26] = static_cast<uint8_t>(cluster);
    e.bytes[27] = static_cast<uint8_t>(cluster >> 8);
}

void set_entry_size(Entry& e, uint32_t size) {
    // Lowest byte first: 12345h is stored as 45 23 01 00.
    for (int i = 0; i < 4; ++i) {
        e.bytes[28 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
}

// Changes only the copy in memory; store_entry must follow to put it on the disk. The stamp is
// whatever v.time and v.date hold at that moment.
void touch_entry(Volume& v, Entry& e) {
    e.bytes[11] |= kAttrArchive;
    e.bytes[22] = static_cast<uint8_t>(v.time);
    e.bytes[23] = static_cast<uint8_t>(v.time >> 8);
    e.bytes[24] = static_cast<uint8_t>(v.date);
    e.bytes[25] = static_cast<uint8_t>(v.date >> 8);
}

}  // namespace pc::fat
