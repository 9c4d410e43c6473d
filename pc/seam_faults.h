// Faults made to strike the seam's calls, on any PC that consults them (the fake PC and the
// hosted PC alike): a fault names the call and the time it strikes. A PC asks strike() at
// the start of every call a fault can name, and fails that call when a fault strikes it.
// Tests check at their end that every fault they armed did strike.
#pragma once

#include <string>
#include <vector>

namespace pc::faults {

// The calls a fault can name.
enum class call {
    dos_file,  // any DOS file call: dos_open, dos_read, dos_write, dos_seek, dos_close,
               // dos_set_attributes, dos_get_attributes, dos_rename, dos_delete
};

// The time a fault strikes: the `nth` call it names from when it is armed (1 = the next one),
// and with `persistent` every later one too. `error` is what the call fails with (for DOS
// calls an errno value: ENOSPC, EACCES, EIO, ...).
struct fault {
    call target = call::dos_file;
    int nth = 1;
    int error = 0;
    bool persistent = false;
};

// Arms a fault; from now on the calls it names are counted for it.
void arm(const fault& f);

// Called by a PC at the start of a call of kind `c`: counts it for every armed fault that
// names it; true when one strikes it, its error then in `error` (the first armed one's).
bool strike(call c, int& error);

// Disarms every fault. Those that never struck are kept for missed().
void disarm_all();

// The faults armed since the last take_missed() that were disarmed (or are still armed)
// without having struck, described one a line; taking them forgets them.
std::vector<std::string> take_missed();

}  // namespace pc::faults
