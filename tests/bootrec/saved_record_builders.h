// Builders of saved records and rescue data for the tests, written independently of the
// readers under test: they follow the record layouts byte by byte. Self-contained (no part of
// the core is linked, so the tests of the built program use them too); only the scramble
// constants come from the core's header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bootrec/saved_record.h"
#include "pc/chs_address.h"

namespace records {

using Bytes = std::vector<uint8_t>;

// A recognisable 512-byte sector: every byte differs from its neighbours, seeded by tag.
inline Bytes patterned_sector(uint8_t tag) {
    Bytes s(512);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<uint8_t>(tag * 37 + i * 13 + (i >> 8));
    }
    return s;
}

inline void put_word(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t word_at(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The checksum as its definition gives it, kept apart from the code under test.
inline uint32_t reference_checksum(const uint8_t* data, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum = (sum << 1) | (sum >> 31);
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(data[i])));
    }
    return sum;
}

inline Bytes trailer_for(const uint8_t* plain, size_t n) {
    uint32_t c = reference_checksum(plain, n);
    return {'[',
            static_cast<uint8_t>(c),
            static_cast<uint8_t>(c >> 8),
            static_cast<uint8_t>(c >> 16),
            static_cast<uint8_t>(c >> 24),
            ']'};
}

// The scramble as its definition gives it: XOR with a mask that counts up from its start,
// wrapping from its highest value to its lowest.
inline Bytes scrambled(Bytes data) {
    uint8_t mask = kScrambleStart;
    for (uint8_t& b : data) {
        b ^= mask;
        mask = mask == kScrambleHighest ? kScrambleLowest : static_cast<uint8_t>(mask + 1);
    }
    return data;
}

// "MBR", the sector scrambled, the trailer: 521 bytes.
inline Bytes plain_record(const Bytes& sector) {
    Bytes r = {'M', 'B', 'R'};
    Bytes s = scrambled(sector);
    r.insert(r.end(), s.begin(), s.end());
    Bytes t = trailer_for(sector.data(), sector.size());
    r.insert(r.end(), t.begin(), t.end());
    return r;
}

// "MBRZK", L, the data scrambled, the trailer, zeros up to total (when larger).
inline Bytes rescue_record(const Bytes& data, size_t total = 0) {
    Bytes r = {'M', 'B', 'R', 'Z', 'K', 0, 0};
    put_word(r, 5, static_cast<uint16_t>(data.size()));
    Bytes s = scrambled(data);
    r.insert(r.end(), s.begin(), s.end());
    Bytes t = trailer_for(data.data(), data.size());
    r.insert(r.end(), t.begin(), t.end());
    if (r.size() < total) {
        r.resize(total, 0);
    }
    return r;
}

// One 576-byte entry of rescue data.
// The entry is sized once and the sector copied in place: growing a 64-byte vector by an
// insert makes GCC 12 at -O2 and above warn about a copy past the header's end.
inline Bytes rescue_entry(uint16_t drive, uint16_t index, const Bytes& sector) {
    Bytes e(64 + sector.size(), 0);
    std::memcpy(e.data(), "ZELKARD", 8);
    put_word(e, 8, 1);
    put_word(e, 10, drive);
    put_word(e, 12, 512);
    put_word(e, 14, index);
    std::memset(e.data() + 16, '-', 48);
    std::copy(sector.begin(), sector.end(), e.begin() + 64);
    return e;
}

inline void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A master boot record: the pattern, a partition table and the 55AAh signature.
struct Partition {
    uint8_t boot_indicator;
    uint8_t head;
    uint16_t cylinder;
    uint8_t sector;
};
inline Bytes master_boot_record(uint8_t tag, const std::vector<Partition>& partitions) {
    Bytes s = patterned_sector(tag);
    std::memset(s.data() + 446, 0, 64);
    for (size_t i = 0; i < partitions.size() && i < 4; ++i) {
        uint8_t* e = s.data() + 446 + 16 * i;
        const Partition& p = partitions[i];
        e[0] = p.boot_indicator;
        e[1] = p.head;
        e[2] = pc::chs_sector_byte(p.cylinder, p.sector);
        e[3] = pc::chs_cylinder_byte(p.cylinder);
        e[4] = 0x06;
    }
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

inline Bytes slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

}  // namespace records
