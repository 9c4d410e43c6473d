// scan_for_record over arbitrary bytes, and FIND over a small disk whose tracks hold them.
//
// Input: heads, cylinders and sectors per track (one byte each, reduced to small ranges), one
// byte describing a failing track and whether the first record candidate is made valid
// (bit 7), then the disk's bytes from cylinder 0 head 0 sector 1 on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bootrec/disk_search.h"
#include "bootrec/saved_record.h"
#include "fuzz/fuzz_records.h"
#include "pc/fake/fake_pc.h"

namespace {

constexpr uint8_t kStatuses[] = {0x00, 0x10, 0x0A, 0x04};

// The scan on an exactly sized heap copy, so that any byte touched past its end is seen.
void scan_raw(const uint8_t* data, size_t size) {
    uint16_t length = static_cast<uint16_t>(size > 65535 ? 65535 : size);
    auto* copy = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
    if (copy == nullptr) {
        return;
    }
    if (length != 0) {
        std::memcpy(copy, data, length);
    }
    pc::fake::run_to_exit([&] { scan_for_record(copy, length); });
    std::free(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    pc::fake::reset();
    scan_raw(data + 4, size - 4);

    const uint8_t heads = static_cast<uint8_t>(1 + data[0] % 4);
    const uint16_t cylinders = static_cast<uint16_t>(1 + data[1] % 4);
    const uint8_t sectors = static_cast<uint8_t>(1 + data[2] % 63);
    const uint8_t failure = data[3];
    const uint8_t drive = pc::fake::add_hard_disk(cylinders, heads, sectors);
    if (kStatuses[failure & 3] != 0) {
        // Every read of one track fails with that status.
        pc::faults::arm(pc::faults::on_int13(0x02)
                            .drive(drive)
                            .at((failure >> 2) & 3, (failure >> 4) & 3, -1)
                            .always()
                            .status(kStatuses[failure & 3]));
    }
    std::vector<uint8_t> bytes(size_t{cylinders} * heads * sectors * 512, 0);
    std::memcpy(bytes.data(), data + 4, std::min(bytes.size(), size - 4));
    if ((failure & 0x80) != 0) {
        fuzz_records::repair_first_candidate(bytes);
    }
    // The disk in C/H/S order; sectors left all zeros need not be stored.
    const std::vector<uint8_t> zeros(512, 0);
    size_t at = 0;
    for (uint16_t c = 0; c < cylinders; ++c) {
        for (uint8_t h = 0; h < heads; ++h) {
            for (uint8_t s = 1; s <= sectors; ++s, at += 512) {
                if (std::memcmp(bytes.data() + at, zeros.data(), 512) != 0) {
                    pc::fake::set_sector(
                        drive, c, h, s,
                        std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 512));
                }
            }
        }
    }
    pc::fake::run_to_exit([] { find_saved_mbr(); });
    release_search_buffer();
    pc::fake::reset();
    // A track outside the disk is never read: its fault may well not strike here.
    pc::faults::take_missed();
    return 0;
}
