// Whole-file transfers: each call opens its file, transfers and closes it again.
#include "bootrec/file_transfer.h"

#include "bootrec/console_dialogue.h"
#include "pc/pc.h"

int16_t write_file(const char* name, bool append, const uint8_t* data, uint16_t count) {
    const int handle =
        pc::dos_open(name, append ? pc::OpenMode::append : pc::OpenMode::create_write);
    if (handle < 0) {
        return 1;
    }
    const int32_t written = pc::dos_write(handle, data, count);
    // A close that fails after a write may have lost what was written.
    const int closed = pc::dos_close(handle);
    return written == count && closed == 0 ? 0 : 3;
}

int16_t read_file(const char* name, uint8_t* buffer, uint16_t count, int32_t* read) {
    // Only read: a read-only file serves as well as any other.
    const int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        return 1;
    }
    const int32_t got = pc::dos_read(handle, buffer, count);
    pc::dos_close(handle);
    if (read != nullptr) {
        *read = got;
    }
    return got == count ? 0 : 2;
}

whole_read read_whole_file(const char* name, uint32_t limit, uint8_t*& file, uint32_t& size) {
    file = nullptr;
    size = 0;
    // Only read: a read-only file (such as "C:\VELDOR.SYS") serves as well as any other.
    const int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        report_with_reason("Error opening '%s'\n", name);
        return whole_read::not_opened;
    }
    const int64_t end = pc::dos_seek(handle, 0, 2);
    if (end < 0 || pc::dos_seek(handle, 0, 0) != 0) {
        report_with_reason("Error reading '%s'\n", name);
        pc::dos_close(handle);
        return whole_read::not_read;
    }
    if (end > int64_t{limit}) {
        pc::dos_close(handle);
        return whole_read::too_large;
    }
    const uint32_t length = static_cast<uint32_t>(end);
    auto* bytes = static_cast<uint8_t*>(pc::memory_obtain(length != 0 ? length : 1));
    if (bytes == nullptr) {
        pc::dos_close(handle);
        return whole_read::no_memory;
    }
    const int32_t got = length != 0 ? pc::dos_read(handle, bytes, length) : 0;
    if (got < 0 || static_cast<uint32_t>(got) != length) {
        // A file that ended early (it shrank meanwhile) has no system error to tell.
        if (got < 0) {
            report_with_reason("Error reading '%s'\n", name);
        } else {
            print("Error reading '%s'\n", name);
        }
        pc::dos_close(handle);
        pc::memory_release(bytes);
        return whole_read::not_read;
    }
    pc::dos_close(handle);
    file = bytes;
    size = length;
    return whole_read::done;
}

bool file_exists(const char* name) {
    const int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        return false;
    }
    pc::dos_close(handle);
    return true;
}

void report_with_reason(const char* format, const char* name) {
    print(format, name);
    print_error("Reason: %s\n", pc::error_text());
}

void report_transfer_failure(int16_t result, const char* name) {
    if (result == 1) {
        report_with_reason("Error opening '%s'\n", name);
    } else if (result == 2) {
        report_with_reason("Error reading '%s'\n", name);
    } else if (result != 0) {
        report_with_reason("Error writing '%s'\n", name);
    }
}
