// The geometry a master boot record's partition table was written for. Each entry gives its
// first and last sector twice, as cylinder/head/sector and as a linear sector number; the
// heads and sectors per track that turn the one into the other are the geometry the tool that
// wrote the table assumed (fdisk and testdisk infer it so). The hosted PC takes it for a disk
// that has no geometry of its own, and the boot-record utility says so when the BIOS gives the
// disk another one, since it reads the boot sectors at the places the table names by CHS.
// Plain fixed-size code: the DOS program uses it too.
#pragma once

#include <cstdint>

#include "common/little_endian.h"

namespace partition_geometry {

// One sector that the table names both ways.
struct table_point {
    uint32_t cylinder;
    uint32_t head;
    uint32_t sector;  // from 1
    uint32_t lba;
};

struct chs_geometry {
    uint32_t heads;
    uint32_t sectors;  // per track
};

constexpr uint32_t kTableOffset = 446;
constexpr uint32_t kMostPoints = 8;
// A CHS field that says "beyond the reach of CHS": its cylinder is the last one.
constexpr uint32_t kLastCylinder = 1023;

inline table_point read_chs(const uint8_t* field, uint32_t lba) {
    table_point p;
    p.head = field[0];
    p.sector = field[1] & 0x3Fu;
    p.cylinder = field[2] | (uint32_t{field[1]} & 0xC0u) << 2;
    p.lba = lba;
    return p;
}

// The points of the used entries of a master boot record (signature 55AAh) whose CHS fields
// say something: an entry of type 0, of no sectors or starting at sector 0 names nothing, and a
// field of sector 0 or on the last cylinder carries no CHS. Answers how many (at most 8);
// `last` receives, for each point, whether it is an entry's last sector.
inline uint32_t table_points(const uint8_t* mbr, table_point* points, bool* last) {
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) {
        return 0;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t* entry = mbr + kTableOffset + 16 * i;
        const uint32_t start = little_endian::read32(entry + 8);
        const uint32_t size = little_endian::read32(entry + 12);
        if (entry[4] == 0 || size == 0 || start == 0) {
            continue;
        }
        const table_point both[2] = {read_chs(entry + 1, start),
                                     read_chs(entry + 5, start + size - 1)};
        for (uint32_t k = 0; k < 2; ++k) {
            if (both[k].sector == 0 || both[k].cylinder >= kLastCylinder) {
                continue;
            }
            last[n] = k == 1;
            points[n++] = both[k];
        }
    }
    return n;
}

// Whether every point lies where the geometry puts it.
inline bool table_fits(const table_point* points, uint32_t n, uint32_t heads, uint32_t sectors) {
    for (uint32_t i = 0; i < n; ++i) {
        const table_point& p = points[i];
        if (p.head >= heads || p.sector > sectors ||
            (p.cylinder * heads + p.head) * sectors + p.sector - 1 != p.lba) {
            return false;
        }
    }
    return true;
}

// The geometry the points agree on: first the classic rule (every entry ends on the last head
// and sector of a cylinder), then any heads and sectors that put every point in its place; when
// several do (all points on cylinder 0), 255 heads and 63 sectors, the usual translation, if
// it is one of them. False when the points agree on none.
inline bool table_geometry(const table_point* points, const bool* last, uint32_t n,
                           chs_geometry& found) {
    if (n == 0) {
        return false;
    }
    uint32_t end_heads = 0;
    uint32_t end_sectors = 0;
    bool ends_agree = true;
    uint32_t most_head = 0;
    uint32_t most_sector = 0;
    for (uint32_t i = 0; i < n; ++i) {
        most_head = points[i].head > most_head ? points[i].head : most_head;
        most_sector = points[i].sector > most_sector ? points[i].sector : most_sector;
        if (!last[i]) {
            continue;
        }
        if (end_heads == 0) {
            end_heads = points[i].head + 1;
            end_sectors = points[i].sector;
        } else if (end_heads != points[i].head + 1 || end_sectors != points[i].sector) {
            ends_agree = false;
        }
    }
    if (ends_agree && end_heads != 0 && table_fits(points, n, end_heads, end_sectors)) {
        found = {end_heads, end_sectors};
        return true;
    }
    uint32_t solutions = 0;
    bool usual = false;
    chs_geometry first = {0, 0};
    for (uint32_t sectors = most_sector; sectors <= 63; ++sectors) {
        // A point past cylinder 0 fixes the heads; without one, any number above the
        // highest head serves, and 255 stands for them all.
        uint32_t heads = 255;
        for (uint32_t i = 0; i < n; ++i) {
            const table_point& p = points[i];
            if (p.cylinder == 0) {
                continue;
            }
            const uint32_t track = p.lba - (p.sector - 1);
            if (p.lba < p.sector - 1 || track % sectors != 0 || track / sectors < p.head ||
                (track / sectors - p.head) % p.cylinder != 0) {
                heads = 0;
            } else {
                heads = (track / sectors - p.head) / p.cylinder;
            }
            break;
        }
        if (heads <= most_head || heads > 255 || !table_fits(points, n, heads, sectors)) {
            continue;
        }
        if (solutions++ == 0) {
            first = {heads, sectors};
        }
        usual = usual || (heads == 255 && sectors == 63);
    }
    if (solutions == 1) {
        found = first;
        return true;
    }
    if (usual) {
        found = {255, 63};
        return true;
    }
    return false;
}

}  // namespace partition_geometry
