// zelkard: the boot-record utility on the hosted PC.
#include "bootrec/command_line.h"
#include "pc/host/host_pc.h"

int main(int argc, char** argv) {
    pc::host::start(argc, argv);
    zelkard_main(argc, argv);
}
