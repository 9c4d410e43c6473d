/*
 * Finds, unscrambles and checks saved records inside a caller's buffer, and changes the marker and
 * attributes of the saved file. A scan tests each 512-byte boundary for a marker and picks the
 * kind; opening then bounds the length, unscrambles in place and compares the checksum of the
 * plain bytes. Opening an already opened record would scramble it again.
 */
#include "bootrec/saved_record.h"

#include <cstring>

#include "bootrec/console_dialogue.h"
#include "pc/pc.h"

uint32_t record_checksum(const uint8_t* data, int32_t n) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum = (sum << 1) | (sum >> 31);
        // Sign extension makes a byte of 80h or more flip the upper 24 bits too: 01h, 80h gives 1,
        // rotated to 2, then FFFFFF82h. Records already saved depend on this.
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(data[i])));
    }
    return sum;
}

void scramble_bytes(uint8_t* data, int32_t n) {
    uint8_t mask = kScrambleStart;
    for (int32_t i = 0; i < n; ++i) {
        data[i] ^= mask;
        ++mask;
        // The first run, 5Ah to C7h, covers 110 bytes; from then on the mask repeats every 167,
        // starting at 21h.
        if (mask > kScrambleHighest) {
            mask = kScrambleLowest;
        }
    }
}

int16_t validate_record(const uint8_t* data, int32_t n) {
    // A negative n counts as zero, as in the checksum loop.
    const uint8_t* trailer = data + (n > 0 ? n : 0);
    if (trailer[0] != '[' || trailer[5] != ']') {
        return 0;
    }
    uint32_t stored = static_cast<uint32_t>(trailer[1]) | static_cast<uint32_t>(trailer[2]) << 8 |
                      static_cast<uint32_t>(trailer[3]) << 16 |
                      static_cast<uint32_t>(trailer[4]) << 24;
    return stored == record_checksum(data, n) ? 1 : 0;
}

record_kind kind_of_record(const uint8_t* place, size_t available) {
    if (available >= 5 && place[3] == 'Z' && place[4] == 'K') {
        return record_kind::rescue;
    }
    return record_kind::plain;
}

int16_t open_saved_record(uint8_t* place, size_t available, record_kind kind, uint8_t*& data,
                          uint16_t& length) {
    if (available < 3 || std::memcmp(place, "MBR", 3) != 0) {
        return 0;
    }
    size_t offset = 3;
    size_t count = kPlainDataSize;
    if (kind == record_kind::rescue) {
        if (available < kRescueHeaderSize) {
            return 0;
        }
        offset = kRescueHeaderSize;
        count = static_cast<size_t>(place[5]) | static_cast<size_t>(place[6]) << 8;
    }
    // Must come before the unscrambling, which writes to the buffer; with L = 576 a rescue record
    // needs 7 + 576 + 6 = 589 bytes.
    if (offset + count + kTrailerSize > available) {
        return 0;
    }
    scramble_bytes(place + offset, static_cast<int32_t>(count));
    if (validate_record(place + offset, static_cast<int32_t>(count)) == 0) {
        return 0;
    }
    data = place + offset;
    length = static_cast<uint16_t>(count);
    return 1;
}

uint8_t* scan_for_record(uint8_t* buffer, uint16_t length) {
    for (size_t offset = 0; offset < length; offset += 512) {
        uint8_t* place = buffer + offset;
        size_t available = length - offset;
        if (available < 3 || std::memcmp(place, "MBR", 3) != 0) {
            continue;
        }
        record_kind kind = kind_of_record(place, available);
        if (kind == record_kind::rescue) {
            if (available < kRescueHeaderSize) {
                continue;
            }
            print("\n%d\n", static_cast<int>(place[5] | place[6] << 8));
        }
        uint8_t* data = nullptr;
        uint16_t data_length = 0;
        if (open_saved_record(place, available, kind, data, data_length) != 0) {
            return place;
        }
    }
    return nullptr;
}

void unmark_saved_record_file() {
    // Clearing comes first because DOS refuses to open a read-only file for writing.
    pc::dos_set_attributes(kSavedRecordFile, 0x00);
    int handle = pc::dos_open(kSavedRecordFile, pc::OpenMode::read_write);
    if (handle < 0) {
        return;
    }
    pc::dos_write(handle, "---", 3);
    pc::dos_close(handle);
}

void protect_saved_record_file() {
    pc::dos_set_attributes(kSavedRecordFile, kSavedRecordAttributes);
}
