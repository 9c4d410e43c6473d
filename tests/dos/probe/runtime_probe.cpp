// RTPROBE.EXE: prints the answers of the DOS run-time for the shared cases of
// tests/common/rt, one line each, without the run-time's own formatting.
#include <cstddef>
#include <cstdio>

#include "pc/dos/dos_main.h"
#include "pc/pc.h"
#include "tests/common/rt/runtime_lines.h"

int dos_main(int, char**) {
    runtime_lines::all_lines(
        [](const char* text) {
            pc::console_write(text, std::strlen(text));
            pc::console_write("\n", 1);
        },
        snprintf);
    return 0;
}
