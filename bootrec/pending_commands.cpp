// Commands whose flows are not part of this build yet: each says so and ends with status 1,
// so that no run mistakes a missing flow for success.
#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "pc/pc.h"

namespace {

[[noreturn]] void not_built(const char* flow) {
    print("%s: this command is not built yet.\n", flow);
    pc::exit_program(1);
}

}  // namespace

int16_t save_first_track(uint16_t) {
    not_built("save_first_track");
}
int16_t undo_repair(uint16_t) {
    not_built("undo_repair");
}
void confirm_repair(uint16_t) {
    not_built("confirm_repair");
}
