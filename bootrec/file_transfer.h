// Whole-file transfers: each call opens, transfers once and closes.
#pragma once

#include <cstdint>

// 0 written, 1 open failed, 3 write failed or short. append: the file must exist.
int16_t write_file(const char* name, bool append, const uint8_t* data, uint16_t count);
// 0 exactly count bytes read from the start, 1 open (read-write) failed, 2 read failed/short.
int16_t read_file(const char* name, uint8_t* buffer, uint16_t count);
// true when the file can be opened for reading.
bool file_exists(const char* name);
