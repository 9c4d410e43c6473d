// The hosted PC's read-ahead: one block of the last disk read, kept until a read falls outside
// it or a write (or a change from outside) makes it stale.
#include "pc/host/disk_read_ahead.h"

#include "pc/host/disk_map_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc::host {
namespace {

struct CachedBlock {
    int fd = -1;  // -1: nothing cached
    uint64_t start = 0;
    size_t length = 0;         // bytes read from start on
    uint8_t* bytes = nullptr;  // kReadAheadBytes, obtained on first use
};

CachedBlock g_block;
int g_advised_fd = -1;  // the disk last told that it is read sequentially

// Reads up to `size` bytes at `offset`; answers how many were read before an error or the end.
size_t read_up_to(int fd, uint8_t* data, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Caches `length` bytes (at most kReadAheadBytes) from `start` on; false when there is no room
// for a block.
bool fill_block(int fd, uint64_t start, size_t length) {
    if (g_block.bytes == nullptr) {
        g_block.bytes = static_cast<uint8_t*>(std::aligned_alloc(4096, kReadAheadBytes));
        if (g_block.bytes == nullptr) {
            return false;
        }
    }
    if (fd != g_advised_fd) {
        // Only advice: a disk that cannot take it is read all the same.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        g_advised_fd = fd;
    }
    g_block.fd = -1;
    g_block.length = read_up_to(fd, g_block.bytes, length, start);
    g_block.start = start;
    g_block.fd = fd;
    return true;
}

bool cached(int fd, uint64_t offset) {
    return g_block.fd == fd && offset >= g_block.start && offset < g_block.start + g_block.length;
}

}  // namespace

uint32_t read_ahead_sectors(int fd, uint64_t offset, uint8_t* data, uint32_t count) {
    const uint64_t end = offset + uint64_t{count} * 512;
    uint64_t at = offset;
    while (at < end) {
        if (!cached(fd, at) &&
            (!fill_block(fd, at & ~uint64_t{kReadAheadBytes - 1}, kReadAheadBytes) ||
             !cached(fd, at))) {
            break;
        }
        const uint64_t block_end = g_block.start + g_block.length;
        const size_t n = static_cast<size_t>((end < block_end ? end : block_end) - at);
        std::memcpy(data + (at - offset), g_block.bytes + (at - g_block.start), n);
        at += n;
    }
    // What the block could not give (an error or the end of the disk lies there, or no room
    // for a block) is read directly, so that the answer is that of a direct read.
    if (at < end) {
        at += read_up_to(fd, data + (at - offset), static_cast<size_t>(end - at), at);
    }
    return static_cast<uint32_t>((at - offset) / 512);
}

const uint8_t* read_ahead_view(int fd, uint64_t offset, size_t size) {
    const auto held = [&] {
        return cached(fd, offset) && offset + size <= g_block.start + g_block.length;
    };
    if (!held()) {
        if (size == 0 || size > kReadAheadBytes) {
            return nullptr;
        }
        // The block begins here and holds as many runs of `size` bytes as fit, so that views
        // of the runs that follow (a search reads track after track) find theirs whole in it.
        if (!fill_block(fd, offset, kReadAheadBytes / size * size) || !held()) {
            return nullptr;
        }
    }
    return g_block.bytes + (offset - g_block.start);
}

void invalidate_read_ahead() {
    g_block.fd = -1;
    g_block.length = 0;
    g_advised_fd = -1;
    forget_mapped_window();
}

}  // namespace pc::host
