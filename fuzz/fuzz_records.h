// Shared pieces of the fuzz targets: building valid records around fuzzed bytes (with the
// record builders of the core's tests), so that the fuzzer also reaches what lies behind the
// checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bootrec/saved_record.h"
#include "tests/bootrec/saved_record_builders.h"

namespace fuzz_records {

// "MBRZK", L, the bytes scrambled, the trailer.
inline std::vector<uint8_t> wrap_rescue(const uint8_t* data, size_t size) {
    if (size > 65535 - kRescueRecordOverhead) {
        size = 65535 - kRescueRecordOverhead;
    }
    return records::rescue_record(records::Bytes(data, data + size));
}

// "MBR", 512 bytes (padded with zeros) scrambled, the trailer, then the rest of the bytes.
inline std::vector<uint8_t> wrap_plain(const uint8_t* data, size_t size) {
    size_t first = size < 512 ? size : 512;
    records::Bytes sector(data, data + first);
    sector.resize(512, 0);
    records::Bytes record = records::plain_record(sector);
    record.insert(record.end(), data + first, data + size);
    return record;
}

// Makes the first record candidate at a sector boundary of the bytes valid: its trailer is
// recomputed over its data (whatever kind the reading rule gives it), when it fits.
inline void repair_first_candidate(std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at + 3 <= bytes.size(); at += 512) {
        uint8_t* place = bytes.data() + at;
        if (place[0] != 'M' || place[1] != 'B' || place[2] != 'R') {
            continue;
        }
        size_t available = bytes.size() - at;
        size_t offset = 3;
        size_t length = 512;
        if (kind_of_record(place, available) == record_kind::rescue) {
            if (available < 7) {
                return;
            }
            offset = 7;
            length = static_cast<size_t>(place[5] | place[6] << 8);
        }
        if (offset + length + kTrailerSize > available) {
            return;
        }
        const records::Bytes plain =
            records::scrambled(records::Bytes(place + offset, place + offset + length));
        const records::Bytes trailer = records::trailer_for(plain.data(), plain.size());
        std::memcpy(place + offset + length, trailer.data(), trailer.size());
        return;
    }
}

}  // namespace fuzz_records
