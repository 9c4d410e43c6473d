// ZELKARD.EXE: the boot-record utility on the DOS PC.
#include "bootrec/command_line.h"
#include "pc/dos/dos_main.h"

int dos_main(int argc, char** argv) {
    zelkard_main(argc, argv);
}
