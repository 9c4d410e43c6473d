// UNDO: the first 512 bytes of a saved-track file become the drive's first sector again.
#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/file_transfer.h"
#include "bootrec/sector_access.h"

int16_t undo_repair(uint16_t drive) {
    print("Please enter the name of the rescue file: ");
    char name[kNameBufferSize];
    read_word(name);
    uint8_t sector[kSectorSize];
    if (read_file(name, sector, kSectorSize) != 0) {
        return -1;  // missing, read-only or short: the disk is left alone
    }
    write_first_sector(drive, sector);
    print("Drive successfully restored!\n");
    return 0;
}
