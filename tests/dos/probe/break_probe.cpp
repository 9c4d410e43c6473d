// BRKPROBE.EXE: the DOS PC's Ctrl-C and Ctrl-Break handlers, called by the probe itself
// (INT 23h and INT 1Bh, as DOS and the BIOS call them).
//   BRKPROBE HELD  both come during a write sequence: noted, the probe goes on; INT 1Bh is
//                  given back as found at start; the end of the sequence ends it (status 1).
//   BRKPROBE FREE  Ctrl-C outside a sequence ends the probe at once (status 1).
#include <cstdint>
#include <cstring>

#include "pc/dos/dos_breaks.h"
#include "pc/dos/dos_main.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

extern "C" uint32_t pc_dos_old_int1b;  // the vector found at start, segment in the high word

namespace {

void say(const char* text) {
    pc::console_write(text, std::strlen(text));
}

// INT 21h 351Bh: the vector now, segment in the high word.
uint32_t vector_1b() {
    pc::dos::DosRegs r;
    r.ax = 0x351B;
    uint16_t es = 0;
    asm volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %%cx\n\t"
        "popw %%es"
        : "+a"(r.ax), "=b"(r.bx), "=c"(es)
        :
        : "memory");
    return uint32_t{es} << 16 | r.bx;
}

}  // namespace

int dos_main(int argc, char** argv) {
    say("start\n");
    if (argc == 2 && std::strcmp(argv[1], "FREE") == 0) {
        asm volatile("int $0x23" ::: "memory");
        say("not ended\n");
        return 0;
    }
    pc::begin_write_sequence();
    asm volatile("int $0x23" ::: "memory");
    say("Ctrl-C held\n");
    asm volatile("int $0x1b" ::: "memory");
    say("Ctrl-Break held\n");
    pc_dos_restore_break_handlers();
    say(vector_1b() == pc_dos_old_int1b ? "INT 1Bh given back\n" : "INT 1Bh not given back\n");
    pc::end_write_sequence();
    say("not ended\n");
    return 0;
}
