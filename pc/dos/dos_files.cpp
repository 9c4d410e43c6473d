// The DOS PC's file services through INT 21h, with DOS error codes turned into the errno
// values and texts of the seam.
#include "pc/dos/dos_errors.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

namespace pc {
namespace {

constexpr int kHandles = 20;  // a DOS process has 20 handles
bool g_append[kHandles];      // opened for appending: every write goes to the end
int g_error = 0;

uint16_t offset_of(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

int fail(const dos::DosRegs& r) {
    g_error = dos::errno_of_dos_error(r.ax);
    return -1;
}

bool valid_handle(int handle) {
    if (handle < 0 || handle >= kHandles) {
        g_error = dos::kEBADF;
        return false;
    }
    return true;
}

// Moves the file position by a signed 32-bit distance (INT 21h 42h); answers the new position
// (DX:AX, unsigned) or -1.
int64_t seek(int handle, int32_t offset, uint8_t whence) {
    dos::DosRegs r;
    r.ax = static_cast<uint16_t>(0x4200 | whence);
    r.bx = static_cast<uint16_t>(handle);
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(offset);
    dos::int21(r);
    if (r.carry) {
        return fail(r);
    }
    return static_cast<int64_t>(uint32_t{r.dx} << 16 | r.ax);
}

}  // namespace

int dos_open(const char* name, OpenMode mode) {
    dos::DosRegs r;
    r.dx = offset_of(name);
    switch (mode) {
        case OpenMode::read_only:
            r.ax = 0x3D00;
            break;
        case OpenMode::read_write:
            r.ax = 0x3D02;
            break;
        case OpenMode::create_write:
            r.ax = 0x3C00;  // created or emptied, normal attributes
            r.cx = 0;
            break;
        case OpenMode::append:
            r.ax = 0x3D01;
            break;
    }
    dos::int21(r);
    if (r.carry) {
        return fail(r);
    }
    const int handle = r.ax;
    if (handle >= kHandles) {
        dos::DosRegs close;
        close.ax = 0x3E00;
        close.bx = r.ax;
        dos::int21(close);
        g_error = dos::kEMFILE;
        return -1;
    }
    g_append[handle] = mode == OpenMode::append;
    return handle;
}

int32_t dos_read(int handle, void* buffer, uint32_t count) {
    if (!valid_handle(handle)) {
        return -1;
    }
    auto* at = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const uint32_t left = count - done;
        dos::DosRegs r;
        r.ax = 0x3F00;
        r.bx = static_cast<uint16_t>(handle);
        r.cx = static_cast<uint16_t>(left > 0xFFF0 ? 0xFFF0 : left);
        r.dx = offset_of(at + done);
        dos::int21(r);
        if (r.carry) {
            return done > 0 ? static_cast<int32_t>(done) : fail(r);
        }
        if (r.ax == 0) {
            break;
        }
        done += r.ax;
    }
    return static_cast<int32_t>(done);
}

int32_t dos_write(int handle, const void* data, uint32_t count) {
    if (!valid_handle(handle)) {
        return -1;
    }
    if (g_append[handle] && seek(handle, 0, 2) < 0) {
        return -1;
    }
    const auto* at = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    // A write of no bytes would cut the file at its position: it is never made.
    while (done < count) {
        const uint32_t left = count - done;
        dos::DosRegs r;
        r.ax = 0x4000;
        r.bx = static_cast<uint16_t>(handle);
        r.cx = static_cast<uint16_t>(left > 0xFFF0 ? 0xFFF0 : left);
        r.dx = offset_of(at + done);
        dos::int21(r);
        if (r.carry) {
            return done > 0 ? static_cast<int32_t>(done) : fail(r);
        }
        done += r.ax;
        if (r.ax < r.cx) {
            g_error = dos::kENOSPC;  // the disk is full
            break;
        }
    }
    return static_cast<int32_t>(done);
}

int64_t dos_seek(int handle, int64_t offset, int whence) {
    if (!valid_handle(handle)) {
        return -1;
    }
    if (whence < 0 || whence > 2 || offset < -2147483647LL - 1 || offset > 2147483647LL) {
        g_error = dos::kEINVAL;
        return -1;
    }
    return seek(handle, static_cast<int32_t>(offset), static_cast<uint8_t>(whence));
}

int dos_close(int handle) {
    if (!valid_handle(handle)) {
        return -1;
    }
    dos::DosRegs r;
    r.ax = 0x3E00;
    r.bx = static_cast<uint16_t>(handle);
    dos::int21(r);
    g_append[handle] = false;
    return r.carry ? fail(r) : 0;
}

int dos_set_attributes(const char* name, uint8_t attributes) {
    dos::DosRegs r;
    r.ax = 0x4301;
    r.cx = attributes;
    r.dx = offset_of(name);
    dos::int21(r);
    return r.carry ? fail(r) : 0;
}

int dos_get_attributes(const char* name) {
    dos::DosRegs r;
    r.ax = 0x4300;
    r.dx = offset_of(name);
    dos::int21(r);
    return r.carry ? fail(r) : (r.cx & 0xFF);
}

int dos_rename(const char* from, const char* to) {
    dos::DosRegs r;
    r.ax = 0x5600;
    r.dx = offset_of(from);
    r.di = offset_of(to);  // ES:DI, ES = DS
    dos::int21(r);
    return r.carry ? fail(r) : 0;
}

int dos_delete(const char* name) {
    dos::DosRegs r;
    r.ax = 0x4100;
    r.dx = offset_of(name);
    dos::int21(r);
    return r.carry ? fail(r) : 0;
}

int last_error() {
    return g_error;
}

const char* error_text() {
    return dos::errno_text(g_error);
}

uint16_t dos_version() {
    dos::DosRegs r;
    r.ax = 0x3000;
    dos::int21(r);
    // AL = major, AH = minor.
    return static_cast<uint16_t>((r.ax & 0xFF) << 8 | r.ax >> 8);
}

uint8_t dos_boot_drive() {
    dos::DosRegs r;
    r.ax = 0x3305;
    dos::int21(r);  // before DOS 4 the call is unknown and DL stays 0
    return static_cast<uint8_t>(r.dx);
}

uint8_t dos_current_drive() {
    dos::DosRegs r;
    r.ax = 0x1900;
    dos::int21(r);
    return static_cast<uint8_t>(r.ax);
}

void dos_select_drive(uint8_t drive) {
    dos::DosRegs r;
    r.ax = 0x0E00;
    r.dx = drive;
    dos::int21(r);
}

uint16_t dos_sectors_per_cluster(uint8_t drive) {
    dos::DosRegs r;
    r.ax = 0x3600;
    r.dx = drive;
    dos::int21(r);
    return r.ax;
}

}  // namespace pc
