// SAVE: the first track of a drive into a file the user names; for a hard disk the rescue
// record of all hard disks follows it in the same file.
#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/file_replace.h"
#include "bootrec/file_transfer.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

int16_t save_first_track(uint16_t drive, save_contents contents) {
    const uint16_t sectors = sectors_per_track(drive);
    uint8_t* track = RFT(drive, sectors);
    if (track == nullptr) {
        print("Error reading disk \n");
        pc::exit_program(5);
    }
    char name[kNameBufferSize];
    ask_file_name(name);
    // The file is put in place only when it is whole: the track, and for a hard disk the
    // rescue record behind it.
    staged_file file;
    int16_t result = stage_begin(file, name, false);
    if (result == 0) {
        result = stage_append(file, track, static_cast<uint16_t>(sectors * kSectorSize));
    }
    pc::memory_release(track);
    if (result != 0) {
        return result;  // a backup that is not whole is no backup: the caller stops here
    }
    if (contents == save_contents::first_track_and_rescue_record &&
        create_rescue_data_into(name, &file) != 0) {
        stage_abandon(file);
        return 3;  // the rescue record behind the track is not whole; it said why
    }
    return stage_commit(file, -1, false);
}
