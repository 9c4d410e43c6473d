// Little-endian fields of on-disk structures (boot sectors, FATs, directory entries, partition
// tables), read byte by byte so that no alignment or host byte order is assumed. Freestanding.
#pragma once

#include <cstdint>

namespace little_endian {

inline uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t read32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace little_endian
