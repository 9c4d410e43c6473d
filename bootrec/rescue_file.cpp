/*
 * Builds the 64-byte header by which the restore walk recognises an entry and finds the next one.
 */
#include "bootrec/rescue_file.h"

#include <cstring>

void build_entry_header(uint8_t* header, uint16_t drive, uint16_t partition_index) {
    std::memset(header, 0, kEntryHeaderSize);
    std::memcpy(header, "ZELKARD", 8);
    header[8] = 1;
    header[10] = static_cast<uint8_t>(drive);
    header[11] = static_cast<uint8_t>(drive >> 8);
    // 512 is stored as 00h, 02h; readers add it to 64.
    header[12] = static_cast<uint8_t>(512 & 0xFF);
    header[13] = static_cast<uint8_t>(512 >> 8);
    header[14] = static_cast<uint8_t>(partition_index);
    header[15] = static_cast<uint8_t>(partition_index >> 8);
    std::memset(header + 16, '-', 48);
}
