// The hosted PC's mapped window: one read-only shared mapping of up to kMapWindowBytes of an
// image file, in a region of the address space kept for it (aligned to kMapAlignment, so that
// large pages of the page cache are mapped whole), and a guard against the file failing under
// it.
//
// A read from a mapping of a file that has shrunk, or whose page cannot be read in, raises
// SIGBUS. The guard takes it when the address lies in the window: it maps zero pages over the
// window (so that the read goes on and reads zeros), marks the window lost, and the file is not
// mapped again. Any other SIGBUS goes to the action there was before.
#include "pc/host/disk_map_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace pc::host {
namespace {

// Measured: a window that took up to 16 page faults per kMapAlignment viewed (a page cache of
// large pages, mapped 128 KiB or more a fault) was viewed well faster than the block read
// ahead; one of single pages (32 faults a piece: the system maps 64 KiB around a fault) slower.
constexpr uint64_t kPayingFaultsPerPiece = 24;
// When a window did not pay, the views of the next kMapWindowBytes are read instead, then
// mapping is tried again (the page cache may hold the file differently further on); after each
// further window in a row that did not pay, twice as many, up to kMapWindowBytes << 5.
constexpr unsigned kLongestReadSpan = 5;

// The region kept for the window: kMapWindowBytes at a multiple of kMapAlignment; inaccessible
// while nothing is mapped. Set once, read by the guard.
uint8_t* volatile g_region = nullptr;
volatile sig_atomic_t g_lost = 0;  // the file failed under the window mapped now
bool g_guarded = false;            // the guard is set
struct sigaction g_previous_action {};

struct Window {
    int fd = -1;  // -1: nothing mapped
    uint64_t start = 0;
    size_t length = 0;    // bytes of the file mapped from start on
    uint64_t faults = 0;  // the process's page faults when it was mapped
    uint64_t viewed = 0;  // bytes viewed in it since
};
Window g_window;

// A file that is not mapped (no regular file, mapping failed or the file failed under it).
int g_unmapped_fd = -1;
// Where views are read instead, after a window that did not pay.
struct ReadSpan {
    int fd = -1;
    uint64_t from = 0;
    uint64_t until = 0;
    unsigned windows_in_a_row = 0;  // that did not pay
};
ReadSpan g_read_span;

void* map_fixed(void* at, size_t length, int protection, int flags, int fd, off_t offset) {
    return ::mmap(at, length, protection, flags | MAP_FIXED, fd, offset);
}

// The region back to inaccessible memory that holds no pages; false when the system refuses.
bool clear_region() {
    return map_fixed(g_region, kMapWindowBytes, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) != MAP_FAILED;
}

void on_bus_error(int signal_number, siginfo_t* info, void* context) {
    uint8_t* const region = g_region;
    const auto* at = static_cast<const uint8_t*>(info->si_addr);
    if (region != nullptr && at >= region && at < region + kMapWindowBytes &&
        map_fixed(region, kMapWindowBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                  -1, 0) != MAP_FAILED) {
        g_lost = 1;
        return;  // the read is made again, of zeros
    }
    // Not ours (or no memory for zeros): the action from before, as if there were no guard.
    if ((g_previous_action.sa_flags & SA_SIGINFO) != 0 &&
        g_previous_action.sa_sigaction != nullptr) {
        g_previous_action.sa_sigaction(signal_number, info, context);
        return;
    }
    ::sigaction(SIGBUS, &g_previous_action, nullptr);
    // Returning makes the fault again, now under the action from before.
}

// Sets the guard (once) and keeps the region; false when either cannot be had.
bool have_region() {
    if (!g_guarded) {
        struct sigaction guard {};
        guard.sa_sigaction = on_bus_error;
        guard.sa_flags = SA_SIGINFO;
        sigemptyset(&guard.sa_mask);
        if (::sigaction(SIGBUS, &guard, &g_previous_action) != 0) {
            return false;
        }
        g_guarded = true;
    }
    if (g_region != nullptr) {
        return true;
    }
    const size_t reserved = kMapWindowBytes + kMapAlignment;
    void* const p =
        ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return false;
    }
    auto* const low = static_cast<uint8_t*>(p);
    const uintptr_t address = reinterpret_cast<uintptr_t>(low);
    auto* const aligned =
        reinterpret_cast<uint8_t*>((address + kMapAlignment - 1) & ~uintptr_t{kMapAlignment - 1});
    // What lies outside the aligned part goes back.
    if (aligned > low) {
        ::munmap(low, static_cast<size_t>(aligned - low));
    }
    uint8_t* const high = low + reserved;
    if (aligned + kMapWindowBytes < high) {
        ::munmap(aligned + kMapWindowBytes, static_cast<size_t>(high - aligned - kMapWindowBytes));
    }
    g_region = aligned;
    return true;
}

uint64_t page_faults() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
}

// Unmaps the window. When its views showed that mapping this part of the file does not pay,
// the views from `next` on are read for a while.
void leave_window(uint64_t next) {
    if (g_window.fd < 0) {
        return;
    }
    if (mapping_pays(page_faults() - g_window.faults, g_window.viewed)) {
        g_read_span.windows_in_a_row = 0;
    } else {
        const unsigned row = g_read_span.windows_in_a_row;
        const uint64_t span = uint64_t{kMapWindowBytes}
                              << (row < kLongestReadSpan ? row : kLongestReadSpan);
        g_read_span = {g_window.fd, next, next + span, row + 1};
    }
    if (g_lost != 0) {
        g_unmapped_fd = g_window.fd;
    }
    g_window.fd = -1;
    if (!clear_region()) {
        // The region is given up; a new one is kept for the next window.
        ::munmap(g_region, kMapWindowBytes);
        g_region = nullptr;
    }
    g_lost = 0;  // what the views of the next window (or block) read is theirs
}

bool held(int fd, uint64_t offset, size_t size) {
    return g_window.fd == fd && g_lost == 0 && offset >= g_window.start &&
           offset + size <= g_window.start + g_window.length;
}

// Maps the window for the view of `size` bytes at `offset`; false when the file gets no view.
bool map_window(int fd, uint64_t offset, size_t size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        g_unmapped_fd = fd;
        return false;
    }
    const uint64_t file_size = static_cast<uint64_t>(st.st_size);
    if (offset + size > file_size || !have_region()) {
        return false;
    }
    const uint64_t start = offset & ~uint64_t{kMapAlignment - 1};
    const uint64_t rest = file_size - start;
    const size_t length = rest < kMapWindowBytes ? static_cast<size_t>(rest) : kMapWindowBytes;
    if (map_fixed(g_region, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start)) ==
        MAP_FAILED) {
        clear_region();
        g_unmapped_fd = fd;
        return false;
    }
    // Only advice: the pages are read in ahead of the views all the same without it.
    ::madvise(g_region, length, MADV_SEQUENTIAL);
    g_lost = 0;
    g_window = {fd, start, length, page_faults(), 0};
    return true;
}

}  // namespace

bool mapping_pays(uint64_t faults, size_t bytes) {
    // Too few bytes viewed to tell: mapping is kept.
    if (bytes < kMapAlignment) {
        return true;
    }
    return faults * kMapAlignment <= kPayingFaultsPerPiece * uint64_t{bytes};
}

const uint8_t* mapped_view(int fd, uint64_t offset, size_t size) {
    if (size == 0 || size > kMapMaxView || fd < 0 || fd == g_unmapped_fd) {
        return nullptr;
    }
    if (!held(fd, offset, size)) {
        leave_window(offset);
        if (fd == g_unmapped_fd ||
            (fd == g_read_span.fd && offset >= g_read_span.from && offset < g_read_span.until) ||
            !map_window(fd, offset, size)) {
            return nullptr;
        }
    }
    g_window.viewed += size;
    return g_region + (offset - g_window.start);
}

bool mapped_window_intact() {
    return g_lost == 0;
}

void forget_mapped_window() {
    leave_window(0);
    g_unmapped_fd = -1;
    g_read_span = {};
}

}  // namespace pc::host
