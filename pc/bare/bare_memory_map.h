// Where the bare PC keeps things in conventional memory. The boot sector loads the program
// (an MZ image whose code and data segments follow its 32-byte header) at kLoadSegment; the
// code segment and the 64 KiB data segment end below 3002h:0000. Above them lie the
// bounce block of the disk transfers and the untouched copy of the data segment from which
// each command starts afresh. All of it lies below 320 KiB.
#pragma once

#include <cstdint>

namespace pc::bare {

constexpr uint16_t kLoadSegment = 0x1000;
// 64 KiB aligned, so that no transfer of at most 127 sectors crosses a DMA boundary there.
constexpr uint16_t kBounceSegment = 0x4000;
constexpr uint16_t kFreshDataSegment = 0x5000;

}  // namespace pc::bare
