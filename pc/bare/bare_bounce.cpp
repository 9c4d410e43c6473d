// The bare PC's bounce block for BIOS disk transfers: a fixed 64 KiB aligned segment of
// conventional memory that nothing else uses.
#include "pc/bare/bare_memory_map.h"
#include "pc/dos/bios_int13.h"

namespace pc::dos {

uint16_t dma_bounce_segment(uint32_t size) {
    return size <= 0x10000 ? bare::kBounceSegment : 0;
}

}  // namespace pc::dos
