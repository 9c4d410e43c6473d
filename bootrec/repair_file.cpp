// restore_from_repair_file: REPAIR name.MBR.
#include <cstring>

#include "bootrec/console_dialogue.h"
#include "bootrec/repair_file.h"
#include "bootrec/saved_record.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

// The message, then the run-time library's reason for the last failed call on standard error.
void report_with_reason(const char* format, const char* name) {
    print(format, name);
    print_error("Reason: %s\n", pc::error_text());
}

}  // namespace

int16_t restore_from_repair_file(uint16_t drive, const char* name) {
    int handle = pc::dos_open(name, pc::OpenMode::read_write);
    if (handle < 0) {
        report_with_reason("Error opening '%s'\n", name);
        pc::exit_program(1);
    }
    int32_t length = pc::dos_seek(handle, 0, 2);
    if (length < 0 || pc::dos_seek(handle, 0, 0) != 0) {
        report_with_reason("Error reading '%s'\n", name);
        pc::dos_close(handle);
        pc::exit_program(1);
    }
    if (static_cast<uint32_t>(length) > kLargestRepairFile) {
        print("%s is an invalid repair file.", name);
        pc::dos_close(handle);
        pc::exit_program(1);
    }
    auto* file = static_cast<uint8_t*>(pc::memory_obtain(length != 0 ? length : 1));
    if (file == nullptr) {
        print("Error allocating memory for MBR_FileData.\n");
        pc::dos_close(handle);
        pc::exit_program(1);
    }
    int32_t got = length != 0 ? pc::dos_read(handle, file, static_cast<uint32_t>(length)) : 0;
    if (got != length) {
        report_with_reason("Error reading '%s'\n", name);
        pc::dos_close(handle);
        pc::memory_release(file);
        pc::exit_program(1);
    }
    pc::dos_close(handle);

    uint8_t* data = nullptr;
    uint16_t data_length = 0;
    int16_t valid =
        open_saved_record(file, static_cast<size_t>(length), record_kind::plain, data, data_length);
    if (valid == 0) {
        pc::memory_release(file);
        return 0;
    }
    write_first_sector(drive, data);
    pc::memory_release(file);
    return 1;
}
