// The BIOS disk service of the PCs that run in real mode (the DOS PC and the bare PC): INT 13h
// itself, with the buffer at ES:BX. Each of those PCs says where a transfer that would cross a
// 64 KiB boundary of physical memory goes instead.
#pragma once

#include <cstdint>

namespace pc::dos {

// Whether `size` bytes at `segment`:`offset` cross a 64 KiB boundary of physical memory.
inline bool crosses_dma_boundary(uint16_t segment, uint16_t offset, uint32_t size) {
    const uint32_t physical = uint32_t{segment} * 16 + offset;
    return (physical & 0xFFFF) + size > 0x10000;
}

// A segment whose first `size` bytes (at most 127 sectors) cross no 64 KiB boundary of
// physical memory and hold nothing of the program, or 0 when there is none.
uint16_t dma_bounce_segment(uint32_t size);

}  // namespace pc::dos
