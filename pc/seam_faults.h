// Faults made to strike the seam's calls, on any PC that consults them (the fake PC and the
// hosted PC alike): a fault names the call and the time it strikes. A PC asks at the start of
// every call a fault can name, and fails that call when a fault strikes it. Tests check at
// their end that every fault they armed did strike.
//
// Built in steps:
//   arm(on_int13(0x02).drive(0x80).at(0, 0, 1).times(3).status(0x10));
//   arm(on_dos_file().nth(2).fails_with(EIO));
//   arm(on_dos_file().nth(1).always().fails_with(EACCES));
//   arm(on_memory_obtain().nth(4));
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
    int13,          // INT 13h of one function, on a drive and at a C/H/S when those are given
    dos_file,       // any DOS file call: dos_open, dos_read, dos_write, dos_seek, dos_close,
                    // dos_set_attributes, dos_get_attributes, dos_rename, dos_delete
    memory_obtain,  // memory_obtain, refused (it answers null)
    medium,         // the disk itself beneath the BIOS: a read (02h) or write (03h) of its
                    // sectors, by the hosted PC's image or device, by the fake's sector store
};

// Which calls something names, and when it applies to them: the INT 13h function, drive and
// C/H/S (-1 = any; the C/H/S is compared for 02h and 03h only), the named calls that pass
// before it applies, and how many it applies to then (-1 = every one from then on). Shared by
// faults and by the fake PC's scripted answers; Derived is the type the steps answer.
template <typename Derived>
struct call_selection {
    int function = -1;
    int drive_number = -1;
    int cylinder = -1;
    int head = -1;
    int sector = -1;
    int skip_count = 0;
    int use_count = 1;

    Derived& drive(int number) {
        drive_number = number;
        return self();
    }
    Derived& at(int c, int h, int s) {
        cylinder = c;
        head = h;
        sector = s;
        return self();
    }
    Derived& skip(int calls) {
        skip_count = calls;
        return self();
    }
    // Applies from the nth call it names from when it is armed (1 = the next one).
    Derived& nth(int call_number) {
        skip_count = call_number - 1;
        return self();
    }
    Derived& times(int calls) {
        use_count = calls;
        return self();
    }
    Derived& always() {
        use_count = -1;
        return self();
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
    // Counts a call it names: true when it applies to that call (`skipped` and `used` are the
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

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

struct fault : call_selection<fault> {
    call target = call::dos_file;
    // What the struck call fails with: for DOS calls and the medium an errno value (ENOSPC,
    // EACCES, EIO, ...); for INT 13h the status (AH, carry set unless 0), with `transferred`
    // sectors reported in AL (none are moved).
    int error = 0;
    uint8_t transferred = 0;

    fault& status(uint8_t value, uint8_t sectors_reported = 0) {
        error = value;
        transferred = sectors_reported;
        return *this;
    }
    fault& fails_with(int errno_value) {
        error = errno_value;
        return *this;
    }
};

inline fault on_int13(uint8_t function) {
    fault f;
    f.target = call::int13;
    f.function = function;
    return f;
}
inline fault on_dos_file() {
    fault f;
    f.target = call::dos_file;
    return f;
}
inline fault on_memory_obtain() {
    fault f;
    f.target = call::memory_obtain;
    return f;
}
// A failing disk: function 0x02 names the medium's reads, 0x03 its writes. With at(c, h, s)
// (-1 = any) it names the transfers that include such a sector, and the transfer stops at the
// first one: the sectors before it are moved, as a device that fails at a bad sector moves
// them; without at(), it names every transfer, which stops at its first sector. The BIOS
// then answers 10h or CCh with the sectors moved in AL.
inline fault on_medium(uint8_t function) {
    fault f;
    f.target = call::medium;
    f.function = function;
    return f;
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
// Called by a PC at the start of an INT 13h call: true when a fault strikes it, its answer
// (AH, AL, carry) then set in regs.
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
