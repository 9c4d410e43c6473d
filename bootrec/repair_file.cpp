// restore_from_repair_file: REPAIR name.MBR.
#include "bootrec/boot_record_replacement.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/file_transfer.h"
#include "bootrec/repair_file.h"
#include "bootrec/saved_record.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

[[noreturn]] void refuse_invalid(const char* name) {
    print("%s is an invalid repair file.", name);
    pc::exit_program(1);
}

}  // namespace

int16_t restore_from_repair_file(uint16_t drive, const char* name) {
    // The file is only read: a read-only repair file serves as well as any other.
    int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        report_with_reason("Error opening '%s'\n", name);
        pc::exit_program(1);
    }
    const int64_t length = pc::dos_seek(handle, 0, 2);
    if (length < 0 || pc::dos_seek(handle, 0, 0) != 0) {
        report_with_reason("Error reading '%s'\n", name);
        pc::dos_close(handle);
        pc::exit_program(1);
    }
    if (length > int64_t{kLargestRepairFile}) {
        pc::dos_close(handle);
        refuse_invalid(name);
    }
    const uint32_t size = static_cast<uint32_t>(length);
    auto* file = static_cast<uint8_t*>(pc::memory_obtain(size != 0 ? size : 1));
    if (file == nullptr) {
        print("Error allocating memory for MBR_FileData.\n");
        pc::dos_close(handle);
        pc::exit_program(1);
    }
    const int32_t got = size != 0 ? pc::dos_read(handle, file, size) : 0;
    if (got < 0 || static_cast<uint32_t>(got) != size) {
        // A file that ended early (it shrank meanwhile) has no system error to tell.
        if (got < 0) {
            report_with_reason("Error reading '%s'\n", name);
        } else {
            print("Error reading '%s'\n", name);
        }
        pc::dos_close(handle);
        pc::memory_release(file);
        pc::exit_program(1);
    }
    pc::dos_close(handle);

    uint8_t* data = nullptr;
    uint16_t data_length = 0;
    if (open_saved_record(file, size, record_kind::plain, data, data_length) == 0) {
        // Not a plain record, or one whose checksum fails: nothing is written.
        pc::memory_release(file);
        refuse_invalid(name);
    }
    confirm_replacement({drive, 0, 0, 1, true}, data);
    write_first_sector(drive, data);
    pc::memory_release(file);
    return 1;
}
