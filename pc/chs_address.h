// How INT 13h and a partition table's entries pack a cylinder and a sector into two bytes:
// cylinder bits 0-7 in the first (CH), sector bits 0-5 and cylinder bits 8-9 in the second (CL).
#pragma once

#include <cstdint>

namespace pc {

// CL of a request, or the sector byte of a partition entry: sector bits 0-5, cylinder bits 8-9
// in bits 6-7.
constexpr uint8_t chs_sector_byte(uint32_t cylinder, uint32_t sector) {
    return static_cast<uint8_t>((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
}

// CH of a request, or the cylinder byte of a partition entry: cylinder bits 0-7.
constexpr uint8_t chs_cylinder_byte(uint32_t cylinder) {
    return static_cast<uint8_t>(cylinder & 0xFF);
}

// The cylinder that a CH and CL pair names (0 to 1023).
constexpr uint16_t chs_cylinder(uint8_t ch, uint8_t cl) {
    return static_cast<uint16_t>(ch | (cl & 0xC0) << 2);
}

// The sector that CL names (1 to 63).
constexpr uint8_t chs_sector(uint8_t cl) {
    return static_cast<uint8_t>(cl & 0x3F);
}

}  // namespace pc
