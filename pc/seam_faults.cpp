/*
 * Keeps the armed faults in one process-wide list and decides, call by call, whether one of them
 * strikes. arm() appends to the list, and the strike functions walk it in order, counting a call
 * for each fault that names it until one strikes and supplies the failure. Faults that end without
 * a strike are turned into text lines, which outlive disarm_all() until take_missed() hands them
 * over. The lists have no lock, so calls must not overlap.
 */
#include "pc/seam_faults.h"

namespace pc::faults {
namespace {

struct armed_fault {
    fault f;
    // Calls let pass so far, up to the fault's skip_count; takes_turn() advances this and `used`.
    int skipped = 0;
    int used = 0;
    // Set once keep_missed() has looked at the fault, so that a second look does not list it
    // again.
    bool reported = false;
};

std::vector<armed_fault>& armed() {
    static std::vector<armed_fault> faults;
    return faults;
}

std::vector<std::string>& missed() {
    static std::vector<std::string> lines;
    return lines;
}

// Prints the low byte only: 0x80 gives "80h", and an unset -1 would give "FFh".
std::string hex(int value) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[(value >> 4) & 0xF], kDigits[value & 0xF], 'h'};
}

std::string describe(const fault& f) {
    std::string text = f.target == call::int13            ? "INT 13h " + hex(f.function)
                       : f.target == call::medium         ? "disk medium " + hex(f.function)
                       : f.target == call::memory_obtain  ? "memory_obtain"
                       : f.target == call::dos_free_space ? "DOS free-space query"
                                                          : "DOS file call";
    if (f.drive_number >= 0) {
        text += " on drive " + hex(f.drive_number);
    }
    // One given coordinate is enough to print all three; those left open show as -1, as in "at
    // 0/-1/1".
    if (f.cylinder >= 0 || f.head >= 0 || f.sector >= 0) {
        text += " at " + std::to_string(f.cylinder) + "/" + std::to_string(f.head) + "/" +
                std::to_string(f.sector);
    }
    const std::string answer = f.whole_answer ? "answered in whole"
                               : f.carry >= 0 ? "answers AH " + hex(f.error)
                                              : "fails with " + std::to_string(f.error);
    // The call number counts only calls the fault names: nth(2) holds skip_count 1 and prints
    // "call 2", with " on" added after always().
    return text + ", call " + std::to_string(f.skip_count + 1) + (f.use_count < 0 ? " on" : "") +
           " (" + answer + "), was never made";
}

// The fault that strikes this call (of `drive` for a free-space query), or null; counts the
// call for the faults it passes.
const fault* striking(call c, const Int13Regs* regs, int drive = -1) {
    // `regs` may be null for other targets, since it is read only after the target proved to be
    // int13. The pointer returned leads into the list and holds only until arm() or disarm_all()
    // changes it.
    for (armed_fault& a : armed()) {
        if (a.f.target != c || (c == call::int13 && !a.f.names_int13(*regs)) ||
            (c == call::dos_free_space && a.f.drive_number >= 0 && a.f.drive_number != drive)) {
            continue;
        }
        // Returning at the first strike leaves later faults uncounted: of two alike armed with
        // nth(1), the first takes call 1 and the second call 2.
        if (a.f.takes_turn(a.skipped, a.used)) {
            return &a.f;
        }
    }
    return nullptr;
}

// Whether a medium fault names a transfer of `count` sectors from `first`; `index` is then the
// transfer's first sector at the C/H/S the fault names (-1 = any), where it fails.
bool names_medium(const fault& f, uint8_t function, uint8_t drive, const DiskShape& shape,
                  uint64_t first, uint32_t count, uint32_t& index) {
    // A shape without heads or sectors is turned away here, before the divisions below.
    if (f.function != function || (f.drive_number >= 0 && f.drive_number != drive) ||
        shape.heads == 0 || shape.sectors == 0) {
        return false;
    }
    for (index = 0; index < count; ++index) {
        // With 16 heads and 63 sectors, sector 1010 lies on track 16, so it is cylinder 1, head 0,
        // sector 3; a transfer from 1008 meets it at index 2.
        const uint64_t sector = first + index;
        const uint64_t track = sector / shape.sectors;
        if ((f.cylinder < 0 || uint64_t(f.cylinder) == track / shape.heads) &&
            (f.head < 0 || uint64_t(f.head) == track % shape.heads) &&
            (f.sector < 0 || uint64_t(f.sector) == sector % shape.sectors + 1)) {
            return true;
        }
    }
    return false;
}

void keep_missed() {
    for (armed_fault& a : armed()) {
        if (a.used == 0 && !a.reported) {
            missed().push_back(describe(a.f));
        }
        a.reported = true;
    }
}

}  // namespace

void arm(const fault& f) {
    armed().push_back({f});
}

bool strike_dos_file(int& error) {
    const fault* f = striking(call::dos_file, nullptr);
    if (f == nullptr) {
        return false;
    }
    error = f->error;
    return true;
}

bool strike_memory_obtain() {
    return striking(call::memory_obtain, nullptr) != nullptr;
}

bool strike_dos_free_space(uint8_t drive) {
    return striking(call::dos_free_space, nullptr, drive) != nullptr;
}

bool strike_int13(Int13Regs& regs) {
    const fault* f = striking(call::int13, &regs);
    if (f == nullptr) {
        return false;
    }
    if (f->whole_answer) {
        regs = f->answer_regs;
        return true;
    }
    regs.ah = static_cast<uint8_t>(f->error);
    regs.al = f->transferred;
    // Without a set carry, the flag follows the status: 10h sets it and 0 clears it. type() fixes
    // the flag, so a nonzero AH can come back with carry clear.
    regs.carry = f->carry < 0 ? f->error != 0 : f->carry == 1;
    return true;
}

std::optional<medium_failure> strike_medium(uint8_t function, uint8_t drive, const DiskShape& shape,
                                            uint64_t first_sector, uint32_t count) {
    // Walks the list itself, as each fault yields its own index. The earliest armed fault that
    // strikes wins, even if a later one names a sector nearer the start.
    for (armed_fault& a : armed()) {
        uint32_t index = 0;
        if (a.f.target != call::medium ||
            !names_medium(a.f, function, drive, shape, first_sector, count, index)) {
            continue;
        }
        if (a.f.takes_turn(a.skipped, a.used)) {
            return medium_failure{index, a.f.error};
        }
    }
    return std::nullopt;
}

bool armed_for_int13(const Int13Regs& regs) {
    for (const armed_fault& a : armed()) {
        // A fault still skipping calls is not spent: the call must really be performed to be
        // counted.
        const bool spent = a.f.use_count >= 0 && a.used >= a.f.use_count;
        if (spent) {
            continue;
        }
        if (a.f.target == call::int13 && a.f.names_int13(regs)) {
            return true;
        }
        // Compares only the drive, not the C/H/S, so a read elsewhere on that drive also answers
        // true.
        const bool medium_read = a.f.target == call::medium && a.f.function == 0x02 &&
                                 (a.f.drive_number < 0 || a.f.drive_number == regs.dl);
        if (medium_read && regs.ah == 0x02) {
            return true;
        }
    }
    return false;
}

void disarm_all() {
    // Must come before the clear, which discards the counts that show what struck.
    keep_missed();
    armed().clear();
}

std::vector<std::string> take_missed() {
    keep_missed();
    std::vector<std::string> lines;
    // The swap empties the kept list; faults still armed stay armed.
    lines.swap(missed());
    return lines;
}

}  // namespace pc::faults
