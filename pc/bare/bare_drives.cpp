// The bare PC's drive table and its FAT volumes over the BIOS disk service.
//
// Letters are given as DOS gives them when it boots: A: for floppy unit 0, B: for unit 1 when
// the PC has a second one, then the hard disks' primary partitions of a FAT type (01h, 04h,
// 06h, 0Eh) that hold a FAT12 or FAT16 file system: the active one (else the first) of each
// disk in BIOS order, then the others of each disk in table order. Sectors are reached by
// cylinder, head and sector: a diskette's geometry comes from its boot sector, a hard disk's
// from INT 13h 08h.
#include "pc/bare/bare_drives.h"

#include "pc/chs_address.h"
#include "pc/pc.h"

namespace pc::bare {
namespace {

constexpr uint8_t kMostDrives = 8;  // A: to H:
// One mounted volume at a time: the data segment has room for the core's buffers and one
// volume's sectors (the core never holds files of two drives open at once).
constexpr int kVolumes = 1;
constexpr int kAttempts = 3;  // a diskette read may fail while the motor spins up
constexpr uint16_t kPartitionTable = 446;

struct Drive {
    uint8_t bios = 0;        // 00h, 01h, 80h, ...
    uint32_t first = 0;      // the volume's first sector on the disk
    uint32_t sectors = 0;    // the partition's sectors (a diskette: known when mounted)
    uint16_t cylinders = 0;  // the drive's geometry, from INT 13h 08h
    uint8_t heads = 0;
    uint8_t per_track = 0;
};

struct VolumeSlot {
    int letter = -1;  // the drive it holds, -1 = none
    int open_files = 0;
    fat::Volume volume;
};

bool g_ready = false;
uint8_t g_drive_count = 0;
Drive g_drives[kMostDrives];
VolumeSlot g_slots[kVolumes];

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int error_of_status(uint8_t status) {
    return status == 0x03 ? fat::kWriteProtected : fat::kIoError;
}

// One sector by cylinder, head and sector, with the retries a diskette needs.
int transfer(const Drive& d, uint8_t function, uint32_t sector, uint8_t* data) {
    const uint32_t per_cylinder = uint32_t{d.heads} * d.per_track;
    if (per_cylinder == 0 || sector / per_cylinder >= d.cylinders || sector / per_cylinder > 1023) {
        return fat::kIoError;
    }
    const uint32_t cylinder = sector / per_cylinder;
    uint8_t status = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Int13Regs regs;
        regs.ah = function;
        regs.al = 1;
        regs.ch = chs_cylinder_byte(cylinder);
        regs.cl = chs_sector_byte(cylinder, sector % d.per_track + 1);
        regs.dh = static_cast<uint8_t>(sector / d.per_track % d.heads);
        regs.dl = d.bios;
        int13(regs, data, fat::kSectorSize);
        if (!regs.carry && regs.ah == 0) {
            return fat::kOk;
        }
        status = regs.ah;
        if (status == 0x03) {
            break;  // write-protected: trying again changes nothing
        }
        Int13Regs reset;
        reset.dl = d.bios;
        int13(reset, nullptr, 0);
    }
    return error_of_status(status);
}

int read_sector(void* context, uint32_t sector, uint8_t* data) {
    const Drive& d = *static_cast<const Drive*>(context);
    return transfer(d, 0x02, d.first + sector, data);
}

int write_sector(void* context, uint32_t sector, const uint8_t* data) {
    const Drive& d = *static_cast<const Drive*>(context);
    return transfer(d, 0x03, d.first + sector, const_cast<uint8_t*>(data));
}

// The geometry INT 13h 08h gives for `bios`; false when the drive is not there.
bool drive_geometry(uint8_t bios, Drive& d, uint8_t& count) {
    Int13Regs regs;
    regs.ah = 0x08;
    regs.dl = bios;
    int13(regs, nullptr, 0);
    if (regs.carry) {
        return false;
    }
    d.bios = bios;
    d.cylinders = static_cast<uint16_t>(((regs.cl & 0xC0) << 2 | regs.ch) + 1);
    d.heads = static_cast<uint8_t>(regs.dh + 1);
    d.per_track = regs.cl & 0x3F;
    count = regs.dl;
    return true;
}

uint8_t bcd(uint8_t value) {
    return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

// The real-time clock's date and time (INT 1Ah 04h and 02h) for the entries of changed
// files, in DOS's packing; a clock that does not answer leaves 1 January 1980.
void stamp_from_clock(fat::Volume& v) {
    uint16_t ax = 0x0400;
    uint16_t cx = 0;
    uint16_t dx = 0;
    bool failed = false;
    asm volatile("int $0x1a" : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "memory");
    if (failed) {
        return;
    }
    const unsigned year = bcd(static_cast<uint8_t>(cx >> 8)) * 100u + bcd(static_cast<uint8_t>(cx));
    const unsigned month = bcd(static_cast<uint8_t>(dx >> 8));
    const unsigned day = bcd(static_cast<uint8_t>(dx));
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31) {
        return;
    }
    v.date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
    ax = 0x0200;
    asm volatile("int $0x1a" : "+a"(ax), "=c"(cx), "=d"(dx), "=@ccc"(failed) : : "memory");
    if (!failed) {
        const unsigned hours = bcd(static_cast<uint8_t>(cx >> 8));
        const unsigned minutes = bcd(static_cast<uint8_t>(cx));
        const unsigned seconds = bcd(static_cast<uint8_t>(dx >> 8));
        if (hours < 24 && minutes < 60 && seconds < 60) {
            v.time = static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
        }
    }
}

// Mounts drive `d` into `v`. A diskette's geometry is taken from its boot sector first.
int mount_drive(Drive& d, fat::Volume& v) {
    fat::SectorDevice device;
    device.context = &d;
    device.read = read_sector;
    device.write = write_sector;
    if (d.bios < 0x80) {
        Drive probe = d;
        probe.heads = 1;
        probe.per_track = 1;
        probe.cylinders = 1;
        const int error = transfer(probe, 0x02, 0, v.sector);
        if (error != fat::kOk) {
            return error;
        }
        const uint8_t per_track = v.sector[24];
        const uint8_t heads = v.sector[26];
        if (per_track == 0 || per_track > 63 || heads == 0 || heads > 2 || v.sector[25] != 0 ||
            v.sector[27] != 0) {
            return fat::kNotFat;
        }
        Drive whole;  // the drive's own geometry bounds the diskette's
        uint8_t count = 0;
        if (!drive_geometry(d.bios, whole, count)) {
            return fat::kIoError;
        }
        d.per_track = per_track;
        d.heads = heads;
        d.cylinders = whole.cylinders;
        d.sectors = uint32_t{d.cylinders} * heads * per_track;
    }
    const int error = fat::mount(v, device, d.sectors);
    if (error == fat::kOk) {
        stamp_from_clock(v);
    }
    return error;
}

bool dos_partition_type(uint8_t type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

void add_drive(const Drive& d) {
    if (g_drive_count < kMostDrives) {
        g_drives[g_drive_count++] = d;
    }
}

// The readable FAT partitions of hard disk `bios`, in table order, into `found`.
int disk_partitions(uint8_t bios, Drive found[4], int& active) {
    Drive disk;
    uint8_t count = 0;
    active = -1;
    if (!drive_geometry(bios, disk, count)) {
        return 0;
    }
    fat::Volume& probe = g_slots[0].volume;  // no file is open while the table is made
    if (transfer(disk, 0x02, 0, probe.sector) != fat::kOk || probe.sector[510] != 0x55 ||
        probe.sector[511] != 0xAA) {
        return 0;
    }
    uint8_t table[64];
    for (int i = 0; i < 64; ++i) {
        table[i] = probe.sector[kPartitionTable + i];
    }
    int readable = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = table + 16 * i;
        Drive d = disk;
        d.first = le32(entry + 8);
        d.sectors = le32(entry + 12);
        if (!dos_partition_type(entry[4]) || d.first == 0 || d.sectors == 0 ||
            mount_drive(d, probe) != fat::kOk) {
            continue;
        }
        if (entry[0] == 0x80 && active < 0) {
            active = readable;
        }
        found[readable++] = d;
    }
    return readable;
}

void make_table() {
    g_ready = true;
    Drive floppy;
    uint8_t floppies = 0;
    if (!drive_geometry(0x00, floppy, floppies) || floppies == 0) {
        floppies = 1;  // the PC started from drive A:
        floppy.bios = 0x00;
    }
    add_drive(floppy);
    Drive second;
    uint8_t ignored = 0;
    if (floppies < 2 || !drive_geometry(0x01, second, ignored)) {
        second = Drive();  // B: exists only with a second unit
        second.bios = 0xFF;
    }
    add_drive(second);

    Drive first;
    uint8_t hard_disks = 0;
    if (!drive_geometry(0x80, first, hard_disks)) {
        hard_disks = 0;
    }
    Drive found[16][4];
    int counts[16] = {};
    int choices[16] = {};
    if (hard_disks > 16) {
        hard_disks = 16;
    }
    for (uint8_t n = 0; n < hard_disks; ++n) {
        int active = -1;
        counts[n] = disk_partitions(static_cast<uint8_t>(0x80 + n), found[n], active);
        choices[n] = active < 0 ? 0 : active;
    }
    for (uint8_t n = 0; n < hard_disks; ++n) {
        if (counts[n] > 0) {
            add_drive(found[n][choices[n]]);
        }
    }
    for (uint8_t n = 0; n < hard_disks; ++n) {
        for (int i = 0; i < counts[n]; ++i) {
            if (i != choices[n]) {
                add_drive(found[n][i]);
            }
        }
    }
}

}  // namespace

bool drive_exists(uint8_t letter) {
    if (!g_ready) {
        make_table();
    }
    return letter < g_drive_count && g_drives[letter].bios != 0xFF;
}

int volume_of(uint8_t letter, fat::Volume*& volume) {
    if (!drive_exists(letter)) {
        return fat::kNotFound;
    }
    VolumeSlot* slot = nullptr;
    for (VolumeSlot& s : g_slots) {
        if (s.letter == letter) {
            slot = &s;
        }
    }
    if (slot != nullptr && slot->open_files > 0) {
        volume = &slot->volume;
        return fat::kOk;
    }
    for (VolumeSlot& s : g_slots) {
        if (slot == nullptr && s.open_files == 0) {
            slot = &s;
        }
    }
    if (slot == nullptr) {
        return fat::kTooManyOpen;
    }
    slot->letter = -1;
    const int error = mount_drive(g_drives[letter], slot->volume);
    if (error != fat::kOk) {
        return error;
    }
    slot->letter = letter;
    volume = &slot->volume;
    return fat::kOk;
}

void count_open_file(uint8_t letter, int change) {
    for (VolumeSlot& s : g_slots) {
        if (s.letter == letter) {
            s.open_files += change;
        }
    }
}

}  // namespace pc::bare
