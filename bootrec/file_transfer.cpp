// Whole-file transfers: each call opens its file, makes one transfer and closes it again.
#include "bootrec/file_transfer.h"

#include "pc/pc.h"

int16_t write_file(const char* name, bool append, const uint8_t* data, uint16_t count) {
    const int handle =
        pc::dos_open(name, append ? pc::OpenMode::append : pc::OpenMode::create_write);
    if (handle < 0) {
        return 1;
    }
    const int32_t written = pc::dos_write(handle, data, count);
    pc::dos_close(handle);
    return written == count ? 0 : 3;
}

int16_t read_file(const char* name, uint8_t* buffer, uint16_t count) {
    const int handle = pc::dos_open(name, pc::OpenMode::read_write);
    if (handle < 0) {
        return 1;
    }
    const int32_t read = pc::dos_read(handle, buffer, count);
    pc::dos_close(handle);
    return read == count ? 0 : 2;
}

bool file_exists(const char* name) {
    const int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        return false;
    }
    pc::dos_close(handle);
    return true;
}
