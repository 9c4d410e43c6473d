// REPAIR: save the first track as SAVE does, ask, then write the standard boot record.
#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/standard_boot_records.h"
#include "pc/pc.h"

void confirm_repair(uint16_t drive) {
    // Without its backup the disk is never written: save_first_track has said why.
    if (save_first_track(drive, save_contents::first_track) != 0) {
        print("Repair aborted\n");
        pc::exit_program(1);
    }
    if (ask_yes_no("Are you certain you wish to repair the disk? ") == 'Y') {
        write_standard_boot_record(drive);
    }
    print("Repair aborted\n");
    pc::exit_program(1);
}
