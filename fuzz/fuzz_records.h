// Shared pieces of the fuzz targets: building valid records around fuzzed bytes, so that the
// fuzzer also reaches what lies behind the checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bootrec/saved_record.h"

namespace fuzz_records {

inline void put_trailer(uint8_t* at, uint32_t checksum) {
    at[0] = '[';
    at[1] = static_cast<uint8_t>(checksum);
    at[2] = static_cast<uint8_t>(checksum >> 8);
    at[3] = static_cast<uint8_t>(checksum >> 16);
    at[4] = static_cast<uint8_t>(checksum >> 24);
    at[5] = ']';
}

// "MBRZK", L, the bytes scrambled, the trailer.
inline std::vector<uint8_t> wrap_rescue(const uint8_t* data, size_t size) {
    if (size > 65535 - kRescueRecordOverhead) {
        size = 65535 - kRescueRecordOverhead;
    }
    std::vector<uint8_t> record = {
        'M', 'B', 'R', 'Z', 'K', static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    record.insert(record.end(), data, data + size);
    record.resize(record.size() + kTrailerSize);
    put_trailer(record.data() + 7 + size, record_checksum(record.data() + 7, int32_t(size)));
    scramble_bytes(record.data() + 7, static_cast<int32_t>(size));
    return record;
}

// "MBR", 512 bytes (padded with zeros) scrambled, the trailer, then the rest of the bytes.
inline std::vector<uint8_t> wrap_plain(const uint8_t* data, size_t size) {
    std::vector<uint8_t> record = {'M', 'B', 'R'};
    size_t first = size < 512 ? size : 512;
    record.insert(record.end(), data, data + first);
    record.resize(3 + 512 + kTrailerSize, 0);
    put_trailer(record.data() + 515, record_checksum(record.data() + 3, 512));
    scramble_bytes(record.data() + 3, 512);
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
        scramble_bytes(place + offset, static_cast<int32_t>(length));
        put_trailer(place + offset + length, record_checksum(place + offset, int32_t(length)));
        scramble_bytes(place + offset, static_cast<int32_t>(length));
        return;
    }
}

}  // namespace fuzz_records
