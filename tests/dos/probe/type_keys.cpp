// KEYS.EXE: types keys for the program that runs after it, as a user at the keyboard would:
// each character of its words goes into the BIOS keyboard buffer (INT 16h function 05h), a
// '~' as the Enter key (a CR alone, as a keyboard gives it). The buffer holds 15 keys; the
// status is 1 when they did not all fit, else 0.
#include <cstdint>

#include "pc/dos/dos_main.h"

namespace {

constexpr uint8_t kEnterScanCode = 0x1C;

// Answers whether the BIOS took the key.
bool type_key(uint8_t ascii, uint8_t scan_code) {
    uint16_t ax = 0x0500;
    const uint16_t cx = static_cast<uint16_t>(scan_code << 8 | ascii);
    asm volatile("int $0x16" : "+a"(ax) : "c"(cx) : "memory", "cc");
    return (ax & 0xFF) == 0;
}

}  // namespace

int dos_main(int argc, char** argv) {
    for (int word = 1; word < argc; ++word) {
        for (const char* c = argv[word]; *c != '\0'; ++c) {
            const bool enter = *c == '~';
            if (!type_key(enter ? 0x0D : static_cast<uint8_t>(*c), enter ? kEnterScanCode : 0)) {
                return 1;
            }
        }
    }
    return 0;
}
