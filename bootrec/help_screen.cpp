// The help screen. With the banner it fits a DOS screen: at most 79 columns and 24 lines, so
// that nothing scrolls away before the prompt.
#include "bootrec/help_screen.h"

#include <cstring>

#include "bootrec/console_dialogue.h"
#include "pc/pc.h"

namespace {

// The literals join into one string of 20 lines, which leaves four of the 24 for the banner, so a
// line added here needs one taken out. The exit statuses repeat what the commands answer, such as
// the 1 that restore_from_repair_file returns after a good write, and must change with them.
constexpr const char kHelpCommands[] =
    "Usage:  ZELKARD command [words]   (in any case; drive: A: or B:, C:, D:, ...\n"
    "        with or without the colon; hard disk 1, 2, ...; FLOPPY 1 (A:), 2, ...)\n"
    "SAVE drive          Saves the first track to a file (its name is asked for);\n"
    "                    for a hard disk the rescue record of all hard disks too.\n"
    "UNDO drive          Writes the first sector of a save file (asked for) back.\n"
    "REPAIR drive        Saves as SAVE does, asks, writes a standard boot record: a\n"
    "                    diskette's says it cannot boot; a hard disk's loader keeps\n"
    "                    the partitions (it asks if the PC was started from A:).\n"
    "REPAIR name.MBR     Writes a repair file's master boot record to hard disk 1.\n"
    "INSTALL             Writes the rescue record (the boot records of all hard\n"
    "                    disks) to C:\\VELDOR.SYS, hidden, read-only and system.\n"
    "RESCUE CREATE [to]  As INSTALL, and also to 'to' (A: alone: A:RESCUE.DAT);\n"
    "                    without C: a name is asked for (Enter alone: RESCUE.DAT).\n"
    "RESCUE RESTORE      Writes a rescue file's boot records (asked for) back.\n"
    "FIND                Searches hard disk 1 for a saved record, writes it back.\n"
    "/?                  Shows this help.\n"
    "UNDO writes at once; REPAIR name.MBR, RESCUE RESTORE and FIND ask before they\n"
    "replace a valid boot record that differs from the saved one.\n"
    "Exit status 0: done; 1: refused, aborted or failed, and after every repair of\n"
    "a hard disk; 4: no memory; 5: the first track could not be read.\n";

}  // namespace

// The comparison is exact, so a word in lower case is not recognised. "/?" is tested first and
// therefore works without a platform.
bool is_help_word(const char* word, const platform_help* platform) {
    if (std::strcmp(word, "/?") == 0) {
        return true;
    }
    if (platform == nullptr || platform->words == nullptr) {
        return false;
    }
    // Only the null entry ends this walk; a list without one would be read past its end.
    for (const char* const* known = platform->words; *known != nullptr; ++known) {
        if (std::strcmp(word, *known) == 0) {
            return true;
        }
    }
    return false;
}

void show_help(const platform_help* platform) {
    print("%s", kHelpCommands);
    if (platform != nullptr && platform->settings != nullptr) {
        // Printed through "%s", so a percent sign in the platform's text stays plain text.
        print("\n%s", platform->settings);
    }
    // The exit keeps the promise of [[noreturn]]: no caller gets control back to run a command
    // after the help.
    pc::exit_program(0);
}
