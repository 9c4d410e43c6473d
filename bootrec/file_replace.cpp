// Files written whole under a temporary name, read back, then swapped into place.
#include "bootrec/file_replace.h"

#include <cerrno>
#include <cstring>

#include "bootrec/file_transfer.h"
#include "common/ascii_case.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kAttrFolder = 0x10;

// The folder part of name (up to and with its last '\', '/' or ':') followed by leaf; false
// when it does not fit.
bool beside(const char* name, const char* leaf, char* out) {
    size_t folder = 0;
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') {
            folder = i + 1;
        }
    }
    if (folder + std::strlen(leaf) >= kNameBufferSize) {
        return false;
    }
    std::memcpy(out, name, folder);
    std::strcpy(out + folder, leaf);
    return true;
}

// Whether name's last part is leaf (without regard to case).
bool ends_in(const char* name, const char* leaf) {
    const size_t length = std::strlen(name);
    const size_t leaf_length = std::strlen(leaf);
    if (length < leaf_length) {
        return false;
    }
    const char* tail = name + length - leaf_length;
    if (tail != name && tail[-1] != '\\' && tail[-1] != '/' && tail[-1] != ':') {
        return false;
    }
    for (size_t i = 0; i < leaf_length; ++i) {
        if (ascii_upper(tail[i]) != leaf[i]) {
            return false;
        }
    }
    return true;
}

void report_reads_back_differently(const char* name) {
    print("Error writing '%s'\n", name);
    print_error("Reason: what was written reads back differently\n");
}

// Reads count bytes at offset of the file back and compares them with data; answers 0, 2 when
// the file cannot be read, or 4 when it holds other bytes (or more of them).
int16_t read_back(const char* name, uint32_t offset, const uint8_t* data, uint16_t count) {
    const int handle = pc::dos_open(name, pc::OpenMode::read_only);
    if (handle < 0) {
        return 2;
    }
    int16_t result = pc::dos_seek(handle, offset, 0) == int64_t{offset} ? 0 : 2;
    uint8_t chunk[512];
    uint32_t done = 0;
    while (result == 0 && done < count) {
        const uint32_t want = count - done < sizeof chunk ? count - done : sizeof chunk;
        const int32_t got = pc::dos_read(handle, chunk, want);
        if (got < 0) {
            result = 2;
        } else if (static_cast<uint32_t>(got) != want ||
                   std::memcmp(chunk, data + done, want) != 0) {
            result = 4;
        }
        done += want;
    }
    if (result == 0) {
        const int32_t more = pc::dos_read(handle, chunk, 1);
        result = more < 0 ? 2 : more != 0 ? 4 : 0;
    }
    if (pc::dos_close(handle) != 0 && result == 0) {
        result = 2;
    }
    return result;
}

void finish(staged_file& file) {
    if (file.open) {
        file.open = false;
        pc::end_write_sequence();
    }
}

}  // namespace

int16_t stage_begin(staged_file& file, const char* name, bool protected_file) {
    file.name = name;
    file.size = 0;
    file.result = 0;
    file.open = false;
    if (!beside(name, kNewFileName, file.fresh) || !beside(name, kOldFileName, file.aside) ||
        ends_in(name, kNewFileName) || ends_in(name, kOldFileName)) {
        // The two names are the program's own; a file that bears one cannot be replaced.
        print("Error opening '%s'\n", name);
        print_error("Reason: the name is kept for the program's temporary files\n");
        file.result = 1;
        return 1;
    }
    // The name must be one a file can have, and an old file of that name one the program may
    // replace: not a folder, on a drive that may be written, and (unless it is the program's
    // own, which it keeps read-only) one DOS would let it write. Opening it for writing asks
    // all of that at once.
    const size_t length = std::strlen(name);
    const bool folder_name = length == 0 || name[length - 1] == '\\' || name[length - 1] == '/' ||
                             name[length - 1] == ':';
    const int handle =
        pc::dos_open(name, folder_name ? pc::OpenMode::create_write : pc::OpenMode::append);
    if (handle >= 0) {
        pc::dos_close(handle);
    } else if (folder_name || pc::last_error() != ENOENT) {
        const bool own_read_only = protected_file && pc::last_error() == EACCES && [name] {
            const int attributes = pc::dos_get_attributes(name);
            return attributes >= 0 && (attributes & kAttrFolder) == 0 &&
                   (attributes & pc::kAttrReadOnly) != 0;
        }();
        if (!own_read_only) {
            report_with_reason("Error opening '%s'\n", name);
            file.result = 1;
            return 1;
        }
    }
    pc::begin_write_sequence();
    file.open = true;
    if (pc::dos_get_attributes(file.fresh) >= 0) {
        // Left by a run that was cut short: never the only copy of anything.
        pc::dos_set_attributes(file.fresh, 0);
        pc::dos_delete(file.fresh);
    }
    return 0;
}

int16_t stage_append(staged_file& file, const uint8_t* data, uint16_t count) {
    if (file.result != 0) {
        return file.result;
    }
    int16_t result = write_file(file.fresh, file.size != 0, data, count);
    if (result != 0) {
        report_transfer_failure(result, file.name);
    } else {
        const int16_t back = read_back(file.fresh, file.size, data, count);
        if (back == 2) {
            report_transfer_failure(3, file.name);
        } else if (back != 0) {
            report_reads_back_differently(file.name);
        }
        result = back == 0 ? 0 : 3;
    }
    if (result != 0) {
        file.result = result;
        stage_abandon(file);
        return result;
    }
    file.size += count;
    return 0;
}

int16_t stage_commit(staged_file& file, int attributes, bool unmark_old) {
    if (file.result != 0) {
        return file.result;
    }
    if (file.size == 0) {
        // A file of no bytes: made by opening it, as write_file would make it.
        if (write_file(file.fresh, false, nullptr, 0) != 0) {
            report_transfer_failure(1, file.name);
            file.result = 1;
            stage_abandon(file);
            return 1;
        }
    }
    const int old_attributes = pc::dos_get_attributes(file.name);
    const bool old_present = old_attributes >= 0;
    if (old_present) {
        if (pc::dos_get_attributes(file.aside) >= 0) {
            pc::dos_set_attributes(file.aside, 0);
            pc::dos_delete(file.aside);
        }
        pc::dos_set_attributes(file.name, 0);
        if (pc::dos_rename(file.name, file.aside) != 0) {
            report_with_reason("Error writing '%s'\n", file.name);
            pc::dos_set_attributes(file.name, static_cast<uint8_t>(old_attributes));
            file.result = 3;
            stage_abandon(file);
            return 3;
        }
    }
    if (pc::dos_rename(file.fresh, file.name) != 0) {
        report_with_reason("Error writing '%s'\n", file.name);
        if (old_present && pc::dos_rename(file.aside, file.name) == 0) {
            pc::dos_set_attributes(file.name, static_cast<uint8_t>(old_attributes));
        }
        file.result = 3;
        stage_abandon(file);
        return 3;
    }
    int16_t result = 0;
    if (attributes >= 0 &&
        pc::dos_set_attributes(file.name, static_cast<uint8_t>(attributes)) != 0) {
        report_with_reason("Error writing '%s'\n", file.name);
        result = 3;
    }
    // The old file, or one left by an earlier run that was cut short between the renames.
    if (old_present || pc::dos_get_attributes(file.aside) >= 0) {
        pc::dos_set_attributes(file.aside, 0);
        if (unmark_old) {
            // So that a raw search no longer finds the old record in the clusters it gives up.
            const int handle = pc::dos_open(file.aside, pc::OpenMode::read_write);
            if (handle >= 0) {
                pc::dos_write(handle, "---", 3);
                pc::dos_close(handle);
            }
        }
        if (pc::dos_delete(file.aside) != 0) {
            report_with_reason("Error deleting '%s'\n", file.aside);
            result = 3;
        }
    }
    file.result = result;
    finish(file);
    return result;
}

void stage_abandon(staged_file& file) {
    if (!file.open) {
        return;
    }
    pc::dos_delete(file.fresh);
    finish(file);
}
