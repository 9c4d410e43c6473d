// The bare PC's DOS file services, served by pc/fat on the drives of bare_drives, with the
// errno values and texts that ZELKARD.EXE's run-time gives for DOS's error codes: what DOS
// reports as "access denied" or as a critical error answered with Fail (a write-protected or
// unreadable disk, a disk without a file system DOS reads) is EACCES, a missing file, folder
// or drive is ENOENT, a full disk ENOSPC. The PC is DOS 5.0 started from A:.
#include "pc/bare/bare_drives.h"
#include "pc/dos/dos_errors.h"
#include "pc/fat/fat_files.h"
#include "pc/pc.h"

namespace pc {
namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 are DOS's standard handles
constexpr int kFiles = 8;

struct OpenFile {
    bool used = false;
    uint8_t letter = 0;
    fat::Volume* volume = nullptr;
    fat::File file;
};

OpenFile g_files[kFiles];
int g_error = 0;
uint8_t g_current_drive = 0;  // A:

int dos_errno(int fat_error) {
    switch (fat_error) {
        case fat::kNotFound:
        case fat::kInvalid:  // DOS finds no file by a name it does not take
            return dos::kENOENT;
        case fat::kBadHandle:
            return dos::kEBADF;
        case fat::kExists:
            return dos::kEEXIST;
        case fat::kTooManyOpen:
            return dos::kEMFILE;
        case fat::kFull:
            return dos::kENOSPC;
        default:
            return dos::kEACCES;
    }
}

int fail(int fat_error) {
    g_error = dos_errno(fat_error);
    return -1;
}

// Splits a DOS name into its drive (`letter`, 0 = A:) and the path on it.
const char* path_on_drive(const char* name, uint8_t& letter) {
    if (name[0] != '\0' && name[1] == ':') {
        const char c = name[0];
        letter = static_cast<uint8_t>((c >= 'a' && c <= 'z' ? c - 'a' : c - 'A') & 0xFF);
        return name + 2;
    }
    letter = g_current_drive;
    return name;
}

OpenFile* open_file_of(int handle) {
    const int index = handle - kFirstHandle;
    if (index < 0 || index >= kFiles || !g_files[index].used) {
        g_error = dos::kEBADF;
        return nullptr;
    }
    return &g_files[index];
}

}  // namespace

int dos_open(const char* name, OpenMode mode) {
    int index = 0;
    while (index < kFiles && g_files[index].used) {
        ++index;
    }
    if (index == kFiles) {
        g_error = dos::kEMFILE;
        return -1;
    }
    uint8_t letter = 0;
    const char* path = path_on_drive(name, letter);
    fat::Volume* volume = nullptr;
    int error = bare::volume_of(letter, volume);
    if (error != fat::kOk) {
        return fail(error);
    }
    fat::Access access = fat::Access::read;
    switch (mode) {
        case OpenMode::read_only:
            access = fat::Access::read;
            break;
        case OpenMode::read_write:
            access = fat::Access::read_write;
            break;
        case OpenMode::create_write:
            access = fat::Access::create;
            break;
        case OpenMode::append:
            access = fat::Access::append;
            break;
    }
    OpenFile& f = g_files[index];
    error = fat::open_file(*volume, path, access, f.file);
    if (error != fat::kOk) {
        // A folder that cannot grow for the new entry is DOS's "access denied".
        return fail(error == fat::kFull ? fat::kDenied : error);
    }
    f.used = true;
    f.letter = letter;
    f.volume = volume;
    bare::count_open_file(letter, +1);
    return kFirstHandle + index;
}

int32_t dos_read(int handle, void* buffer, uint32_t count) {
    OpenFile* f = open_file_of(handle);
    if (f == nullptr) {
        return -1;
    }
    uint32_t done = 0;
    const int error = fat::read_file(*f->volume, f->file, buffer, count, done);
    if (error != fat::kOk && done == 0) {
        return fail(error);
    }
    return static_cast<int32_t>(done);
}

int32_t dos_write(int handle, const void* data, uint32_t count) {
    OpenFile* f = open_file_of(handle);
    if (f == nullptr) {
        return -1;
    }
    uint32_t done = 0;
    const int error = fat::write_file(*f->volume, f->file, data, count, done);
    if (error == fat::kFull) {
        g_error = dos::kENOSPC;  // DOS writes what fits and says no more
        return static_cast<int32_t>(done);
    }
    if (error != fat::kOk && done == 0) {
        return fail(error);
    }
    return static_cast<int32_t>(done);
}

int64_t dos_seek(int handle, int64_t offset, int whence) {
    OpenFile* f = open_file_of(handle);
    if (f == nullptr) {
        return -1;
    }
    int64_t base = 0;
    if (whence == 1) {
        base = f->file.position;
    } else if (whence == 2) {
        base = f->file.size;
    } else if (whence != 0) {
        g_error = dos::kEINVAL;
        return -1;
    }
    const int64_t position = base + offset;
    if (offset < -0xFFFFFFFFLL || offset > 0xFFFFFFFFLL || position < 0 ||
        position > 0xFFFFFFFFLL) {
        g_error = dos::kEINVAL;
        return -1;
    }
    fat::seek_file(f->file, static_cast<uint32_t>(position));
    return position;
}

int dos_close(int handle) {
    OpenFile* f = open_file_of(handle);
    if (f == nullptr) {
        return -1;
    }
    bare::count_open_file(f->letter, -1);
    *f = OpenFile();
    return 0;
}

int dos_set_attributes(const char* name, uint8_t attributes) {
    uint8_t letter = 0;
    const char* path = path_on_drive(name, letter);
    fat::Volume* volume = nullptr;
    int error = bare::volume_of(letter, volume);
    if (error == fat::kOk) {
        error = fat::set_attributes(*volume, path, attributes);
    }
    return error == fat::kOk ? 0 : fail(error);
}

int dos_get_attributes(const char* name) {
    uint8_t letter = 0;
    const char* path = path_on_drive(name, letter);
    fat::Volume* volume = nullptr;
    uint8_t attributes = 0;
    int error = bare::volume_of(letter, volume);
    if (error == fat::kOk) {
        error = fat::get_attributes(*volume, path, attributes);
    }
    return error == fat::kOk ? attributes : fail(error);
}

int dos_rename(const char* from, const char* to) {
    uint8_t letter = 0;
    uint8_t to_letter = 0;
    const char* path = path_on_drive(from, letter);
    const char* to_path = path_on_drive(to, to_letter);
    if (to_letter != letter) {
        return fail(fat::kDenied);  // DOS: not the same device
    }
    fat::Volume* volume = nullptr;
    int error = bare::volume_of(letter, volume);
    if (error == fat::kOk) {
        error = fat::rename_file(*volume, path, to_path);
    }
    // A name that exists already is DOS's "access denied".
    return error == fat::kOk ? 0 : fail(error == fat::kExists ? fat::kDenied : error);
}

int dos_delete(const char* name) {
    uint8_t letter = 0;
    const char* path = path_on_drive(name, letter);
    fat::Volume* volume = nullptr;
    int error = bare::volume_of(letter, volume);
    if (error == fat::kOk) {
        error = fat::delete_file(*volume, path);
    }
    return error == fat::kOk ? 0 : fail(error);
}

// No key stops a command of the bare PC while it writes (only its reads of the keyboard take
// Ctrl-C), so a write sequence has nothing to hold.
void begin_write_sequence() {}
void end_write_sequence() {}

int last_error() {
    return g_error;
}

const char* error_text() {
    return dos::errno_text(g_error);
}

uint16_t dos_version() {
    return 0x0500;
}

uint8_t dos_boot_drive() {
    return 1;  // A:
}

uint8_t dos_current_drive() {
    return g_current_drive;
}

void dos_select_drive(uint8_t drive) {
    if (bare::drive_exists(drive)) {
        g_current_drive = drive;
    }
}

uint16_t dos_sectors_per_cluster(uint8_t drive) {
    const uint8_t letter = drive == 0 ? g_current_drive : static_cast<uint8_t>(drive - 1);
    fat::Volume* volume = nullptr;
    if (bare::volume_of(letter, volume) != fat::kOk) {
        return 0xFFFF;
    }
    return volume->sectors_per_cluster;
}

}  // namespace pc
