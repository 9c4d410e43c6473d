// A DOS program's entry after the start-up code: the constructors run, the command tail of
// the PSP split into words, then the program's dos_main; its result ends the program.
#include "pc/dos/command_tail.h"
#include "pc/dos/dos_breaks.h"
#include "pc/dos/dos_main.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

extern "C" {
uint16_t pc_dos_psp_segment;
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

namespace {

constexpr uint16_t kCommandTailOffset = 0x80;  // length byte, then up to 127 characters
char g_tail[129];
char g_words[129 + 2];
char* g_argv[pc::dos::kMostWords + 2];
char g_program_name[] = "ZELKARD";

}  // namespace

extern "C" [[noreturn]] void dos_start() {
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end;
         ++constructor) {
        (*constructor)();
    }
    pc_dos_install_break_handlers();
    uint8_t length = 0;
    pc::dos::copy_from_segment(pc_dos_psp_segment, kCommandTailOffset, &length, 1);
    if (!pc::dos::command_tail_whole(length)) {
        static const char kTooLong[] =
            "The command line is too long: DOS passes at most 125 characters to a program.\n";
        pc::console_write(kTooLong, sizeof kTooLong - 1);
        pc::exit_program(1);
    }
    pc::dos::copy_from_segment(pc_dos_psp_segment, kCommandTailOffset + 1, g_tail, length);
    g_tail[length] = '\0';

    g_argv[0] = g_program_name;
    const int words = pc::dos::split_command_tail(g_tail, g_words, g_argv + 1);
    g_argv[words + 1] = nullptr;
    pc::exit_program(dos_main(words + 1, g_argv));
}
