// Faults made to strike the seam's calls, on any PC that consults them (the fake PC and the
// hosted PC alike): a fault names the call and the time it strikes. A PC asks at the start of
// every call a fault can name, and fails that call when a fault strikes it (or, for INT 13h,
// gives the answer the fault holds). Tests check at their end that every fault they armed
// did strike.
//
// Built in steps:
//   arm(on_int13(0x02).drive(0x80).at(0, 0, 1).times(3).status(0x10));
//   arm(on_dos_file().nth(2).fails_with(EIO));
//   arm(on_dos_file().nth(1).always().fails_with(EACCES));
//   arm(on_memory_obtain().nth(4));
//   arm(on_dos_free_space().drive(3).always());
//   arm(on_int13(0x15).drive(0x81).always().type(0));   // carry clear, AH = 0: no drive
//   arm(on_int13(0x08).drive(0).answer(regs));           // the whole answer
//   arm(on_medium(0x02).drive(0x80).at(0, 0, 3).always().fails_with(EIO));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios_disk.h"
#include "pc/chs_address.h"
#include "pc/pc.h"

namespace pc::faults {

// The calls a fault can name.
enum class call {
    int13,           // INT 13h of one function, on a drive and at a C/H/S when those are given
    dos_file,        // any DOS file call: dos_open, dos_read, dos_write, dos_seek, dos_close,
                     // dos_set_attributes, dos_get_attributes, dos_rename, dos_delete
    memory_obtain,   // memory_obtain, refused (it answers null)
    dos_free_space,  // dos_sectors_per_cluster (INT 21h 36h), of a DOS drive number as the
                     // call gives it (0 = current, 3 = C:) when drive() is given; it answers
                     // FFFFh, as for a drive that is not valid
    medium,          // the disk itself beneath the BIOS: a read (02h) or write (03h) of its
                     // sectors, by the hosted PC's image or device, by the fake's sector store
};

// A fault: the calls it names (the INT 13h or medium function, the drive and C/H/S, -1 = any;
// for INT 13h the C/H/S is compared for 02h and 03h only), when it strikes them (the named
// calls that pass first, and how many it strikes then, -1 = every one from then on) and what
// the struck call answers.
struct fault {
    call target = call::dos_file;
    int function = -1;
    int drive_number = -1;
    int cylinder = -1;
    int head = -1;
    int sector = -1;
    int skip_count = 0;
    int use_count = 1;
    // What the struck call fails with: for DOS calls and the medium an errno value (ENOSPC,
    // EACCES, EIO, ...); for INT 13h the status (AH, carry set unless 0, or as `carry` says
    // when it is 0 or 1), with `transferred` sectors reported in AL (none are moved).
    int error = 0;
    uint8_t transferred = 0;
    int carry = -1;
    // For INT 13h, an answer in whole instead (a BIOS that answers 08h or 15h its own way).
    bool whole_answer = false;
    Int13Regs answer_regs;

    fault& drive(int number) {
        drive_number = number;
        return *this;
    }
    fault& at(int c, int h, int s) {
        cylinder = c;
        head = h;
        sector = s;
        return *this;
    }
    fault& skip(int calls) {
        skip_count = calls;
        return *this;
    }
    // Strikes from the nth call it names from when it is armed (1 = the next one).
    fault& nth(int call_number) {
        skip_count = call_number - 1;
        return *this;
    }
    fault& times(int calls) {
        use_count = calls;
        return *this;
    }
    fault& always() {
        use_count = -1;
        return *this;
    }

    fault& status(uint8_t value, uint8_t sectors_reported = 0) {
        error = value;
        transferred = sectors_reported;
        return *this;
    }
    // An INT 13h answer of AH = `value` and the carry flag as given, AL = 0 (for function 15h,
    // a drive type).
    fault& type(uint8_t value, bool carry_flag = false) {
        error = value;
        carry = carry_flag ? 1 : 0;
        return *this;
    }
    fault& answer(const Int13Regs& out) {
        whole_answer = true;
        answer_regs = out;
        return *this;
    }
    fault& fails_with(int errno_value) {
        error = errno_value;
        return *this;
    }

    // Whether an INT 13h request is one it names.
    bool names_int13(const Int13Regs& in) const {
        if (function != in.ah || (drive_number >= 0 && drive_number != in.dl)) {
            return false;
        }
        if (in.ah != 0x02 && in.ah != 0x03) {
            return true;
        }
        return (cylinder < 0 || cylinder == chs_cylinder(in.ch, in.cl)) &&
               (head < 0 || head == in.dh) && (sector < 0 || sector == chs_sector(in.cl));
    }
    // Counts a call it names: true when it strikes that call (`skipped` and `used` are the
    // calls counted so far).
    bool takes_turn(int& skipped, int& used) const {
        if (skipped < skip_count) {
            ++skipped;
            return false;
        }
        if (use_count >= 0 && used >= use_count) {
            return false;
        }
        ++used;
        return true;
    }
};

// A fault that names the calls of `target` (of `function`, for INT 13h and the medium).
inline fault on_call(call target, int function = -1) {
    fault f;
    f.target = target;
    f.function = function;
    return f;
}
inline fault on_int13(uint8_t function) {
    return on_call(call::int13, function);
}
inline fault on_dos_file() {
    return on_call(call::dos_file);
}
inline fault on_memory_obtain() {
    return on_call(call::memory_obtain);
}
inline fault on_dos_free_space() {
    return on_call(call::dos_free_space);
}
// A failing disk: function 0x02 names the medium's reads, 0x03 its writes. With at(c, h, s)
// (-1 = any) it names the transfers that include such a sector, and the transfer stops at the
// first one: the sectors before it are moved, as a device that fails at a bad sector moves
// them; without at(), it names every transfer, which stops at its first sector. The BIOS
// then answers 10h or CCh with the sectors moved in AL.
inline fault on_medium(uint8_t function) {
    return on_call(call::medium, function);
}

// Arms a fault; from now on the calls it names are counted for it. Faults are asked in the
// order they were armed: a call that one strikes is not counted by those armed after it.
void arm(const fault& f);

// Called by a PC at the start of a DOS file call: true when a fault strikes it, its error then
// in `error`.
bool strike_dos_file(int& error);
// Called by a PC at the start of memory_obtain: true when a fault strikes it (the request is
// then refused).
bool strike_memory_obtain();
// Called by a PC at the start of dos_sectors_per_cluster(drive): true when a fault strikes it
// (the call then answers FFFFh).
bool strike_dos_free_space(uint8_t drive);
// Called by a PC at the start of an INT 13h call: true when a fault strikes it, its answer
// (AH, AL, carry, or the whole answer) then set in regs.
bool strike_int13(Int13Regs& regs);

// How a medium fault stops the transfer it strikes.
struct medium_failure {
    uint32_t sectors_before = 0;  // the sectors moved before the failing one
    int error = 0;                // the errno of the failing sector
};
// Called by a PC's sector store at the start of a transfer (function 0x02 or 0x03) of `count`
// sectors from `first_sector` (counted from 0) on a drive of `shape`: the failure when a fault
// strikes it.
std::optional<medium_failure> strike_medium(uint8_t function, uint8_t drive, const DiskShape& shape,
                                            uint64_t first_sector, uint32_t count);

// Whether an armed fault that can still strike names this INT 13h request, or a read of the
// medium of its drive (nothing is counted): a PC that can answer a call another way than by
// performing it (a read served from memory) performs it instead, so that the fault is met.
bool armed_for_int13(const Int13Regs& regs);

// Disarms every fault. Those that never struck are kept for take_missed().
void disarm_all();

// The faults armed since the last take_missed() that were disarmed (or are still armed)
// without having struck, described one a line; taking them forgets them.
std::vector<std::string> take_missed();

}  // namespace pc::faults
