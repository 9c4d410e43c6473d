// The DOS PC's bounce block for BIOS disk transfers: a block of DOS memory (INT 21h 48h) twice
// the size asked for, in which a run of that size never crosses a 64 KiB boundary.
#include "pc/dos/bios_int13.h"
#include "pc/dos/dos_services.h"

namespace pc::dos {
namespace {

// A DOS memory block of 2 * capacity bytes, in which a run of `capacity` bytes never
// crosses a 64 KiB boundary.
uint16_t g_bounce_segment = 0;
uint32_t g_bounce_capacity = 0;

}  // namespace

uint16_t dma_bounce_segment(uint32_t size) {
    if (size > g_bounce_capacity) {
        if (g_bounce_segment != 0) {
            DosRegs free_block;
            free_block.ax = 0x4900;
            int21_es(free_block, g_bounce_segment);
            g_bounce_segment = 0;
            g_bounce_capacity = 0;
        }
        DosRegs obtain;
        obtain.ax = 0x4800;
        obtain.bx = static_cast<uint16_t>((2 * size + 15) / 16);
        int21(obtain);
        if (obtain.carry) {
            return 0;
        }
        g_bounce_segment = obtain.ax;
        g_bounce_capacity = size;
    }
    if (!crosses_dma_boundary(g_bounce_segment, 0, size)) {
        return g_bounce_segment;
    }
    const uint32_t physical = uint32_t{g_bounce_segment} * 16;
    return static_cast<uint16_t>(((physical | 0xFFFF) + 1) / 16);
}

}  // namespace pc::dos
