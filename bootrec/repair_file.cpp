// restore_from_repair_file: REPAIR name.MBR.
#include "bootrec/boot_record_replacement.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/file_transfer.h"
#include "bootrec/repair_file.h"
#include "bootrec/saved_record.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

namespace {

// Since this never returns, the too_large case below cannot fall through into no_memory.
[[noreturn]] void refuse_invalid(const char* name) {
    print("%s is an invalid repair file.", name);
    pc::exit_program(1);
}

}  // namespace

// Answers 1 even after a good write, the status the help screen gives for every hard disk repair.
int16_t restore_from_repair_file(uint16_t drive, const char* name) {
    uint8_t* file = nullptr;
    uint32_t size = 0;
    switch (read_whole_file(name, kLargestRepairFile, file, size)) {
        case whole_read::done:
            break;
        case whole_read::too_large:
            refuse_invalid(name);
        case whole_read::no_memory:
            print("Error allocating memory for MBR_FileData.\n");
            pc::exit_program(1);
        case whole_read::not_opened:
        case whole_read::not_read:
            // read_whole_file has already printed the error for both cases, so nothing is added
            // here.
            pc::exit_program(1);
    }

    uint8_t* data = nullptr;
    uint16_t data_length = 0;
    if (open_saved_record(file, size, record_kind::plain, data, data_length) == 0) {
        // Not a plain record, or one whose checksum fails: nothing is written.
        pc::memory_release(file);
        refuse_invalid(name);
    }
    // The question must come before the write, which replaces the record at once. The file buffer
    // is released only after the last use of data.
    confirm_replacement({drive, 0, 0, 1, true}, data);
    write_first_sector(drive, data);
    pc::memory_release(file);
    return 1;
}
