// Write sequences on the DOS PC: Ctrl-C and Ctrl-Break are held by the handlers of
// break_handlers.S while a sequence is open, and end the program at the end of the outermost.
#include "pc/dos/dos_breaks.h"
#include "pc/pc.h"

namespace pc {

void begin_write_sequence() {
    ++pc_dos_sequence_depth;
}

void end_write_sequence() {
    if (pc_dos_sequence_depth == 0 || --pc_dos_sequence_depth != 0) {
        return;
    }
    if (pc_dos_break_held != 0) {
        pc_dos_break_held = 0;
        exit_program(kInterruptedStatus);
    }
}

}  // namespace pc
