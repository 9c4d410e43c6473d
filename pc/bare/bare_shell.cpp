// The rescue diskette's program: its prompt, at which each typed line is one run of the
// core, as ZELKARD.EXE runs with that command line at the DOS prompt.
//
// Each command starts from the data segment as it was when the program was loaded (the
// start-up code kept a copy), so that nothing of one command (the core's run state, the heap,
// open files, the typed line) reaches the next, as with a program that DOS loads afresh.
// exit_program returns here. An empty line or EXIT restarts the PC by INT 19h; when a hard
// disk is to start it, the user is asked to take the diskette out first.
#include <cstdint>

#include "bootrec/command_line.h"
#include "bootrec/console_dialogue.h"
#include "pc/bare/bare_console.h"
#include "pc/bare/bare_memory_map.h"
#include "pc/dos/command_tail.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

extern "C" {
extern char __bss_end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
[[noreturn]] void bare_start();
}

namespace {

constexpr size_t kLineRoom = 128;

void* g_exit_jump[5];  // where exit_program goes: back into the prompt's loop

// Puts the data segment back as it was loaded (.bss zero) and runs the constructors.
void start_afresh() {
    const auto length = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__bss_end));
    pc::dos::copy_from_segment(pc::bare::kFreshDataSegment, 0, nullptr, length);
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end;
         ++constructor) {
        (*constructor)();
    }
}

bool same_word(const char* word, const char* upper) {
    for (; *upper != '\0'; ++word, ++upper) {
        const char c = *word >= 'a' && *word <= 'z' ? static_cast<char>(*word - 32) : *word;
        if (c != *upper) {
            return false;
        }
    }
    return *word == '\0';
}

bool has_hard_disk() {
    pc::Int13Regs regs;
    regs.ah = 0x08;
    regs.dl = 0x80;
    pc::int13(regs, nullptr, 0);
    return !regs.carry && regs.dl > 0;
}

[[noreturn]] void restart() {
    if (has_hard_disk()) {
        pc::bare::write_text(
            "Take the diskette out of drive A: and press a key to start the PC from its hard "
            "disk.\n");
        uint16_t ax = 0x0000;
        asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    }
    pc::bare::write_text("Restarting the PC.\n");
    asm volatile("int $0x19");
    for (;;) {
        asm volatile("hlt");
    }
}

}  // namespace

namespace pc {

void exit_program(int) {
    __builtin_longjmp(g_exit_jump, 1);
}

}  // namespace pc

extern "C" void bare_start() {
    volatile bool first = true;
    for (;;) {
        start_afresh();
        if (first) {
            first = false;
            show_banner();
            pc::bare::write_text(
                "Rescue diskette: type a command as after ZELKARD at the DOS prompt, such as\n"
                "SAVE C: or FIND (/? shows the help, no words the usage pages). An empty line\n"
                "or EXIT restarts the PC.\n");
        }
        pc::bare::write_text("\nZELKARD> ");
        char line[kLineRoom];
        if (pc::bare::read_line(line, sizeof line) < 0) {
            continue;
        }
        char words[kLineRoom + 2];
        char* argv[pc::dos::kMostWords + 2];
        static char program_name[] = "ZELKARD";
        argv[0] = program_name;
        int count = pc::dos::split_command_tail(line, words, argv + 1);
        if (count == 0 || (count == 1 && same_word(argv[1], "EXIT"))) {
            restart();
        }
        char** first_word = argv + 1;
        if (same_word(argv[1], "ZELKARD")) {  // the program's own name, typed out of habit
            ++first_word;
            --count;
        }
        first_word[-1] = program_name;
        first_word[count] = nullptr;
        if (__builtin_setjmp(g_exit_jump) == 0) {
            zelkard_main(count + 1, first_word - 1);
        }
    }
}
