// Whole-file transfers: each call opens, transfers and closes.
#pragma once

#include <cstdint>

// 0 written, 1 open failed, 3 write failed, short, or the close reported that the data could
// not be kept. append: the file must exist.
int16_t write_file(const char* name, bool append, const uint8_t* data, uint16_t count);
// 0 exactly count bytes read from the start, 1 open (read-only) failed, 2 read failed/short.
// read, when given, receives what the read answered (the bytes read, or -1 for an error).
int16_t read_file(const char* name, uint8_t* buffer, uint16_t count, int32_t* read = nullptr);
// What read_whole_file answers.
enum class whole_read : int16_t {
    done = 0,
    not_opened = 1,  // "Error opening '%s'" and its reason were printed
    not_read = 2,    // "Error reading '%s'" (and its reason, when the system gave one) printed
    too_large = 3,   // longer than the limit: nothing printed
    no_memory = 4,   // no buffer for it: nothing printed
};
// Reads the file (opened read-only) whole into a new buffer from pc::memory_obtain, which the
// caller releases with pc::memory_release; a file of at most `limit` bytes. On done, file and
// size are set; otherwise file is null.
whole_read read_whole_file(const char* name, uint32_t limit, uint8_t*& file, uint32_t& size);
// true when the file can be opened for reading.
bool file_exists(const char* name);

// Prints why a transfer of name failed: "Error opening '%s'\n" (result 1), "Error reading
// '%s'\n" (2) or "Error writing '%s'\n" (3), and the system's reason on standard error.
void report_transfer_failure(int16_t result, const char* name);
// A message about name on standard output, then "Reason: " and the system's text for the last
// failed DOS call on standard error.
void report_with_reason(const char* format, const char* name);
