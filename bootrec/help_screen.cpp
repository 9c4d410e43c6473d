// The help screen. Its lines are kept within 79 columns, so that it fits a DOS screen's width.
#include "bootrec/help_screen.h"

#include <cstring>

#include "bootrec/console_dialogue.h"
#include "pc/pc.h"

namespace {

constexpr const char kHelpCommands[] =
    "Usage:  ZELKARD command [words]     (words in any case)\n"
    "\n"
    "SAVE drive          Saves the drive's first track to a file whose name is asked\n"
    "                    for; for a hard disk the rescue record of all hard disks\n"
    "                    follows the track in the same file.\n"
    "UNDO drive          Writes the first sector of a saved track file (name asked\n"
    "                    for) back to the drive, without asking again.\n"
    "REPAIR drive        Saves the first track as SAVE does, asks, then writes a\n"
    "                    standard boot record: a diskette gets a boot sector that\n"
    "                    says it cannot boot; a hard disk a standard master boot\n"
    "                    record loader that keeps the partition table (unless DOS\n"
    "                    knows it started from a diskette, it asks that first).\n"
    "REPAIR name.MBR     Writes the master boot record of a repair file (one that\n"
    "                    technical support sends) to the first hard disk.\n"
    "INSTALL             Writes the rescue record (the master boot records and\n"
    "                    active boot sectors of all hard disks) to C:\\VELDOR.SYS,\n"
    "                    hidden, read-only and system.\n"
    "RESCUE CREATE [to]  As INSTALL, and also to the file 'to' (A: or B: alone:\n"
    "                    RESCUE.DAT there). Without a drive C: the name is asked for\n"
    "                    (Enter alone: RESCUE.DAT).\n"
    "RESCUE RESTORE      Writes the boot records of a rescue file (name asked for)\n"
    "                    back to the hard disks.\n"
    "FIND                Searches the first hard disk sector by sector for a saved\n"
    "                    record and writes it back.\n"
    "/?                  Shows this help.\n"
    "\n"
    "drive   A: or B: (diskettes), C:, D:, ... (the hard disks in BIOS order), with\n"
    "        or without the colon; a hard disk number (1 = the first); FLOPPY n\n"
    "        (floppy unit n, 1 = A:).\n"
    "UNDO writes at once; REPAIR name.MBR, RESCUE RESTORE and FIND ask before they\n"
    "replace a valid boot record that differs from the saved one.\n"
    "Exit status 0: done; 1: refused, aborted or failed (each with its message),\n"
    "also after every repair of a hard disk; 4: no memory; 5: the first track\n"
    "could not be read.\n";

}  // namespace

bool is_help_word(const char* word, const platform_help* platform) {
    if (std::strcmp(word, "/?") == 0) {
        return true;
    }
    if (platform == nullptr || platform->words == nullptr) {
        return false;
    }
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
        print("\n%s", platform->settings);
    }
    pc::exit_program(0);
}
