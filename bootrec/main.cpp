// zelkard: the boot-record utility on the hosted PC.
#include "bootrec/command_line.h"
#include "bootrec/help_screen.h"
#include "pc/host/host_pc.h"
#include "pc/host/host_settings_help.h"

int main(int argc, char** argv) {
    pc::host::start(argc, argv);
    const platform_help hosted{pc::host::kHelpWords, pc::host::kSettingsHelp};
    zelkard_main(argc, argv, &hosted);
}
