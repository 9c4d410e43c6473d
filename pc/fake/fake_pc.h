// The fake PC: a scriptable machine behind pc/pc.h for the tests of the ZELKARD core.
//
// One machine per process, set back to its start state by reset() (the fixture in
// fake_pc_fixture.h does that before every test). After reset() the machine has:
//   - no BIOS drives at all (add floppy drives and hard disks as a test needs them);
//   - DOS 6.22, booted from C:, current drive C:; DOS drives A: and C: exist, both empty, C:
//     with 4 sectors per cluster, A: with 1; no size limit on either;
//   - no input (a read answers "input ended"), empty captured output;
//   - memory that is always granted.
//
// BIOS answers follow a real PC's: function 15h gives type 0 for an unmapped number, type 2
// (change line) for a floppy drive, type 3 with the sector count in CX:DX for a hard disk;
// 08h gives the drive's parameters (a floppy drive's capacity, whatever disk is in it), BL the
// floppy drive type and DL the number of drives of that kind; 02h/03h check C/H/S against the
// disk (04h), refuse writes to a protected disk (03h), time out on an empty floppy drive (80h)
// and refuse a buffer too small (09h); 00h answers 0. Faults (pc/seam_faults.h) come before
// all of that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/floppy_formats.h"
#include "pc/pc.h"
#include "pc/seam_faults.h"

namespace pc::fake {

void reset();

// ------------------------------------------------------------------------------------------
// BIOS drives.

// Adds floppy unit `unit` (0 = A:, below 80h) of the given capacity, empty.
void add_floppy_drive(uint8_t unit, FloppyFormat capacity);
// Puts a zero-filled disk of `format` into floppy unit `unit` (replacing any disk).
void insert_floppy(uint8_t unit, FloppyFormat format, bool write_protected = false);
// Removes the disk from floppy unit `unit`.
void eject_floppy(uint8_t unit);
// Adds the next hard disk (80h, 81h, ...) of the given geometry, zero-filled; answers its
// drive number.
uint8_t add_hard_disk(uint16_t cylinders, uint8_t heads, uint8_t sectors,
                      bool write_protected = false);

// Disks are sparse: a sector never written reads as 512 zero bytes, so that large disks
// cost nothing until used. These accessors, and insert_floppy/eject_floppy, throw
// std::out_of_range for a drive never added (or not a floppy drive), an empty floppy drive or
// a C/H/S that the disk does not have; nothing is read or stored then.
// The 512 bytes of one sector of `drive`, as a copy.
std::vector<uint8_t> sector(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector);
// Stores 512 bytes (`data` is padded with zeros or cut) as one sector of `drive`.
void set_sector(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector,
                std::vector<uint8_t> data);

// One INT 13h call as the core made it and as it was answered.
struct Int13Call {
    Int13Regs in;
    Int13Regs out;
};
const std::vector<Int13Call>& int13_log();
// How many calls of `function` (on `drive`, or any drive for -1) were made.
int int13_count(uint8_t function, int drive = -1);

// ------------------------------------------------------------------------------------------
// DOS.

void set_dos_version(uint8_t major, uint8_t minor);
void set_boot_drive(uint8_t drive);     // 1 = A:, 3 = C:
void set_current_drive(uint8_t drive);  // 0 = A:
// Adds (or changes) DOS drive `letter` with its cluster size in sectors. A limit of free
// bytes makes writes beyond it short (disk full); nullopt = no limit.
void add_dos_drive(char letter, uint16_t sectors_per_cluster,
                   std::optional<uint64_t> free_bytes = std::nullopt);
void remove_dos_drive(char letter);

// Files by full DOS name ("C:\DIR\NAME.EXT"; case does not matter). Names without a drive
// are on the current drive; all names are relative to the drive's root. put_file and
// add_directory throw std::invalid_argument for a name that climbs above the root or names
// the root itself.
void add_directory(std::string_view name);
void put_file(std::string_view name, std::vector<uint8_t> bytes, uint8_t attributes = 0);
void put_file(std::string_view name, std::string_view text, uint8_t attributes = 0);
bool file_present(std::string_view name);
std::vector<uint8_t> file_bytes(std::string_view name);  // empty when missing
int file_attributes(std::string_view name);              // -1 when missing
// How many DOS handles are open now.
int open_handles();

// DOS faults are armed with pc::faults::arm (pc/seam_faults.h), naming faults::call::dos_file;
// reset() disarms them. A failing call answers -1 and changes nothing, except that a failing
// dos_close still frees its handle.
// How many DOS file calls were made since reset().
int dos_calls();

// ------------------------------------------------------------------------------------------
// Interruptions and writes that do not take.

// What run_to_exit answers when an interruption (Ctrl-C, a signal) ended the program.
constexpr int kInterrupted = -1001;
// Seam calls that an interruption can arrive at: every INT 13h call and every DOS file call
// (those that a DOS file fault counts, dos_rename and dos_delete included), counted from reset().
int interruptible_calls();
// An interruption arrives just before the `nth` of those calls from now (1 = the next one).
// Outside a write sequence it ends the program at once; inside one it is held, and the end of
// the outermost sequence ends the program.
void interrupt_at_call(int nth);
// How deep in write sequences the core is now (0 = none).
int write_sequence_depth();
// Every later INT 13h write to `drive` is answered as done but stores nothing, as a disk
// that loses its writes does.
void lose_sector_writes(uint8_t drive);
// The `nth` dos_write from now (1 = the next one) answers all its bytes as written but
// stores none of them.
void lose_dos_write(int nth);

// ------------------------------------------------------------------------------------------
// Read views (pc::int13_read_view).

// After reset() the machine gives no views, so that every read goes through int13, its faults
// and its log. After serve_read_views() it views each read (02h) that int13 would serve whole
// with status 0 and that no armed fault names (pc::faults::armed_for_int13): the view holds the
// bytes int13 would read, and no INT 13h call is made or logged for it.
void serve_read_views();
// The disk fails under the views of the track at (cylinder, head) of `drive`, as under a
// mapping of a shrinking image: they read as zeros, and int13_view_intact answers false after
// each (int13 still reads the track).
void lose_read_view(uint8_t drive, uint16_t cylinder, uint8_t head);
// How many views were answered since reset().
int read_views();

// ------------------------------------------------------------------------------------------
// Console.

// Appends bytes to standard input; keys and words are read from the same stream. When it
// is used up, reads answer "input ended".
void add_input(std::string_view text);
// What is left unread of the input.
std::string remaining_input();
// What the core wrote to standard output and standard error.
const std::string& output();
const std::string& error_output();
void clear_output();

// ------------------------------------------------------------------------------------------
// Memory.

// A refused memory_obtain is a fault: pc::faults::on_memory_obtain().
// Blocks obtained and not yet released.
int memory_blocks_held();

// ------------------------------------------------------------------------------------------
// Program end.

// What run_to_exit answers when the code returned without ending the program.
constexpr int kReturnedWithoutExit = -1000;

// Runs `body`; answers the status given to pc::exit_program, or kReturnedWithoutExit.
int run_to_exit(const std::function<void()>& body);

}  // namespace pc::fake
