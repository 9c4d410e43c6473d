// The bare-metal probe: pc/dos's INT 13h under SeaBIOS, through the core's own operations, on
// what DOSBox cannot show: function 15h of a floppy drive (and the floppy format found from
// it), reads that the disk fails, and a write to a write-protected diskette, which ends the
// program with the core's message and status.
#include <cstdint>

#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

// One raw call of the function on the drive; prints its answer.
void show_call(const char* what, uint8_t function, uint8_t drive, uint8_t cylinder,
               uint8_t* buffer) {
    pc::Int13Regs regs;
    regs.ah = function;
    regs.al = 1;
    regs.ch = cylinder;
    regs.cl = 1;
    regs.dl = drive;
    pc::int13(regs, buffer, 512);
    print("%s: carry %d AH %02x\n", what, regs.carry ? 1 : 0, regs.ah);
}

}  // namespace

extern "C" [[noreturn]] void bare_start() {
    uint8_t sector[512];
    show_call("15h on A:", 0x15, 0, 0, nullptr);
    print("A: media type %d, %u sectors per track, %s\n", detect_drive_type(0),
          sectors_per_track(0), describe_drive(0));
    uint8_t* track = RFT(0, 18);
    print("A: first track %s, signature %02x %02x\n", track != nullptr ? "read" : "not read",
          track != nullptr ? track[510] : 0, track != nullptr ? track[511] : 0);
    pc::memory_release(track);
    print("hard disks: %u\n", count_hard_disks());
    print("80h cylinder 0: read_sector %d\n", read_sector(0x80, 0, 0, 1, sector));
    print("80h cylinder 1: read_sector %d\n", read_sector(0x80, 0, 1, 1, sector));
    show_call("80h cylinder 1", 0x02, 0x80, 1, sector);
    write_sector(0, 0, 0, 1, sector);
    print("not reached\n");
    pc::exit_program(0);
}
