// The PC seam of ZELKARD: everything the boot-record utility asks of the machine.
//
// One header, four implementations chosen by the build: pc/host (the hosted PC on disk
// images, host folders and the terminal; linked into the zelkard executable), pc/fake (the
// scriptable PC of the tests), pc/dos (a real PC in real mode through INT 13h and INT 21h;
// linked into ZELKARD.EXE) and pc/bare (a real PC with no DOS, through the BIOS alone and
// pc/fat; the rescue diskette's program). The core calls only what is declared here.
//
// Every call's contract is written beside it. Unless a comment says otherwise, calls never
// end the program and never throw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// ---------------------------------------------------------------------------------------------
// BIOS disk service (INT 13h) at register level.
//
// The caller fills the registers the function needs; the service answers in the same record
// exactly as a PC BIOS does. All packing (cylinder bits 8-9 in CL bits 6-7, pc/chs_address.h) is
// the caller's. Functions served: 00h reset, 02h read, 03h write, 08h drive parameters, 15h drive
// type.
struct Int13Regs {
    uint8_t ah = 0;      // in: function; out: status (0 = success) or, for 15h, the drive type
    uint8_t al = 0;      // in: sector count for 02h/03h; out: sectors transferred
    uint8_t bl = 0;      // out of 08h: floppy drive type (1..5 = 360K, 1.2M, 720K, 1.44M, 2.88M)
    uint8_t ch = 0;      // in: cylinder bits 0-7; out of 08h: maximum cylinder bits 0-7
                         //   out of 15h for a fixed disk: sector count bits 24-31
    uint8_t cl = 0;      // in: sector (bits 0-5) and cylinder bits 8-9 (bits 6-7);
                         //   out of 08h: maximum sector and maximum cylinder bits 8-9;
                         //   out of 15h for a fixed disk: sector count bits 16-23
    uint8_t dh = 0;      // in: head; out of 08h: maximum head; out of 15h: sector count bits 8-15
    uint8_t dl = 0;      // in: drive; out of 08h: number of drives of that kind (floppies or hard
                         //   disks); out of 15h for a fixed disk: sector count bits 0-7
    bool carry = false;  // out: the carry flag (set on failure)
};

// Performs one INT 13h call. For 02h and 03h, `buffer` is ES:BX and holds `buffer_size`
// bytes; a transfer of AL sectors needs AL * 512 bytes, and a request that does not fit is
// refused with status 09h (as a BIOS refuses a transfer across a DMA boundary) without
// touching memory. Other functions ignore the buffer, which may then be null.
void int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size);

// Optional: a read without a copy, for a PC that already holds the sectors in memory (the
// hosted PC's read-ahead). `regs` are filled as for a read (02h) and are not changed. When
// int13 would move all AL sectors of that read with status 0 and the PC holds them, answers
// their AL * 512 bytes; they are only to be read, and stay valid until the next call of any
// function declared here. Answers null otherwise ("use int13"); null is always a correct
// answer, and the fake and DOS PCs always give it. Either way the bytes are those int13
// would read.
const uint8_t* int13_read_view(const Int13Regs& regs);
// Whether the bytes of the last view that int13_read_view answered stayed the disk's while
// they were read: false when the disk failed under them (an image that shrank, a part of it
// that could not be read in). What was read of them is then not to be used, and the read is
// made with int13. Asked after reading the view, before any other call declared here; always
// true on a PC that gives no views.
bool int13_view_intact();

// ---------------------------------------------------------------------------------------------
// DOS services, as the C run-time library of a DOS compiler offers them.
//
// Names are DOS names: an optional drive letter and colon, then a path with '\' (or '/')
// separators, matched without regard to case. Handles are small non-negative integers.
// A failing call answers -1 and leaves its reason for last_error()/error_text().

enum class OpenMode {
    read_only,     // existing file, reading
    read_write,    // existing file, reading and writing (refused for a read-only file)
    create_write,  // writing; created when missing, emptied when present (refused read-only)
    append,        // writing at the end of an existing file; never creates
};

// Opens `name`; answers a handle or -1.
int dos_open(const char* name, OpenMode mode);
// Reads up to `count` bytes at the file position; answers the bytes read (0 at the end) or -1.
int32_t dos_read(int handle, void* buffer, uint32_t count);
// Writes `count` bytes at the file position (at the end in append mode); answers the bytes
// written, fewer when the disk is full, or -1.
int32_t dos_write(int handle, const void* data, uint32_t count);
// Moves the file position as lseek does (whence 0 = start, 1 = current, 2 = end); answers the
// new position or -1. Positions are 64-bit, so that the length of any file can be learnt.
int64_t dos_seek(int handle, int64_t offset, int whence);
// Closes the handle; answers 0 or -1.
int dos_close(int handle);

// DOS file attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// INT 21h 4301h: sets the attribute byte of an existing file; answers 0 or -1.
int dos_set_attributes(const char* name, uint8_t attributes);
// INT 21h 4300h: answers the attribute byte of an existing file, or -1.
int dos_get_attributes(const char* name);

// The reason of the last failing DOS call, as errno values: ENOENT (no such file or path),
// EACCES (a read-only file, a directory), ENOSPC (the disk is full), EROFS (the disk is
// write-protected), ENOMEDIUM and EMEDIUMTYPE (the drive is not ready: no diskette, or no file
// system that DOS reads), ...
int last_error();
// The run-time library's text for last_error(), such as "No such file or directory" or
// "Permission denied".
const char* error_text();

// INT 21h 30h: the DOS version, major in the high byte, minor in the low byte (6.22 = 0x0616).
uint16_t dos_version();
// INT 21h 3305h: the boot drive, 1 = A:, 2 = B:, 3 = C:, ... (meaningful from DOS 4.0 on).
uint8_t dos_boot_drive();
// INT 21h 19h: the current drive, 0 = A:.
uint8_t dos_current_drive();
// INT 21h 0Eh: makes `drive` (0 = A:) the current drive when that drive exists; otherwise
// nothing changes. Success is seen by reading the current drive back.
void dos_select_drive(uint8_t drive);
// INT 21h 36h: sectors per cluster of `drive` (0 = current, 1 = A:, 2 = B:, 3 = C:, ...), or
// 0xFFFF when the drive is not valid.
uint16_t dos_sectors_per_cluster(uint8_t drive);

// ---------------------------------------------------------------------------------------------
// Whole writes: write sequences, and the rename and delete that replacing a file needs.

// Opens a write sequence: until the matching end_write_sequence the PC holds the requests to
// stop the program (the hosted PC SIGINT, SIGTERM and SIGQUIT; the DOS PC Ctrl-C and
// Ctrl-Break), so that writes that belong together are all made. Sequences nest; only the end
// of the outermost one releases what was held.
void begin_write_sequence();
// Closes a write sequence. At the end of the outermost one a request held meanwhile takes
// effect as it would have at once outside a sequence: the program ends (output written first).
// exit_program inside a sequence ends the program with its status; what was held is dropped.
void end_write_sequence();

// INT 21h 56h: gives the existing file `from` the name `to`, in the same folder of the same
// drive; its contents and attributes stay. Answers 0, or -1 (nothing changed) when `from` is
// missing or a folder, `to` exists already, names another drive or folder, or the disk cannot
// be written.
int dos_rename(const char* from, const char* to);
// INT 21h 41h: deletes the existing file `name`; answers 0, or -1 (nothing changed) when it is
// missing, a folder or read-only (EACCES), or the disk cannot be written.
int dos_delete(const char* name);

// ---------------------------------------------------------------------------------------------
// Console.

// Writes bytes to standard output. What is written is on the screen before any read below
// waits for input, and before the program ends.
void console_write(const char* text, size_t length);
// Writes bytes to standard error (the "Reason" line of a repair-file error).
void console_write_error(const char* text, size_t length);
// Reads one key without echo and without waiting for Enter; answers its byte (0..255), or -1
// when the input has ended.
int console_read_key();
// Reads one word as scanf("%s") does: leading blanks, tabs and line ends are skipped, the word
// ends at the next blank, tab or line end, and one line end right after the word is consumed.
// Stores at most `size` - 1 bytes and a terminating zero in `buffer`. Answers the word's full
// length (more than `size` - 1 when it was cut), or -1 when the input ended before a word.
int console_read_word(char* buffer, size_t size);

// ---------------------------------------------------------------------------------------------
// Memory for the core's large buffers (tracks, rescue blocks, files).

// Obtains `size` bytes of uninitialised memory; answers null when the request is refused.
void* memory_obtain(size_t size);
// Releases memory from memory_obtain (null is allowed).
void memory_release(void* block);

// ---------------------------------------------------------------------------------------------
// Ends the program with `status`. Standard output and standard error are flushed first.
// The hosted PC ends the process; the fake PC unwinds to the test that ran the core.
[[noreturn]] void exit_program(int status);

}  // namespace pc
