// scan_for_record over arbitrary bytes, and FIND over a small disk whose tracks hold them.
//
// Input: heads, cylinders and sectors per track (one byte each, reduced to small ranges), one
// byte describing a failing track and whether the first record candidate is made valid
// (bit 7), then the disk's bytes from cylinder 0 head 0 sector 1 on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bootrec/disk_search.h"
#include "bootrec/saved_record.h"
#include "fuzz/fuzz_pc.h"
#include "fuzz/fuzz_records.h"
#include "pc/pc.h"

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
    fuzz_pc::run([&] { scan_for_record(copy, length); });
    std::free(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    fuzz_pc::reset();
    scan_raw(data + 4, size - 4);

    fuzz_pc::Disk disk;
    disk.heads = static_cast<uint8_t>(1 + data[0] % 4);
    disk.cylinders = static_cast<uint16_t>(1 + data[1] % 4);
    disk.sectors = static_cast<uint8_t>(1 + data[2] % 63);
    uint8_t failure = data[3];
    disk.failing.push_back({static_cast<uint16_t>((failure >> 2) & 3),
                            static_cast<uint8_t>((failure >> 4) & 3), kStatuses[failure & 3]});
    fuzz_pc::add_disk(disk);
    std::vector<uint8_t>& bytes = fuzz_pc::disk(0x80).bytes;
    std::memcpy(bytes.data(), data + 4, std::min(bytes.size(), size - 4));
    if ((failure & 0x80) != 0) {
        fuzz_records::repair_first_candidate(bytes);
    }
    fuzz_pc::run([] { find_saved_mbr(); });
    release_search_buffer();
    fuzz_pc::reset();
    return 0;
}
