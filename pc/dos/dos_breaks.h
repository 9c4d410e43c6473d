// The Ctrl-C and Ctrl-Break handlers of the DOS PC (break_handlers.S).
#pragma once

#include <cstdint>

extern "C" {
// Open write sequences; the handlers only note a request while it is not 0.
extern volatile uint32_t pc_dos_sequence_depth;
// Set by a handler for a request that came during a sequence.
extern volatile uint8_t pc_dos_break_held;
// Sets INT 1Bh and INT 23h at start; gives back INT 1Bh before the program ends.
void pc_dos_install_break_handlers();
void pc_dos_restore_break_handlers();
}

namespace pc {
// The status of a program ended by Ctrl-C or Ctrl-Break (the handler's own, too).
constexpr int kInterruptedStatus = 1;
}  // namespace pc
