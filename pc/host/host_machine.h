// The state of the hosted PC, shared by its BIOS, DOS and console parts.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios_disk.h"
#include "pc/floppy_formats.h"

namespace pc::host {

// One BIOS disk: an open image file or block device.
struct HostDisk {
    int fd = -1;
    bool writable = false;
    DiskShape shape;
    std::string path;
    // Counts the writes to the image made outside the BIOS (by the file-system engine); a
    // reader that keeps sectors of this disk drops them when the count has moved.
    uint64_t outside_writes = 0;
};

// What a change of a disk image may have changed.
enum class ImageChange {
    anything,    // any sector
    files_only,  // files and folders of FAT volumes (their FATs, folders and clusters, and a
                 // FAT32 information sector), never a boot sector: the engine's file writes
};

// Tells the machine that `disk`'s image was changed outside the BIOS, so that nothing the
// BIOS side holds of it stays stale. Called after every write of the file-system engine.
void image_changed_outside_bios(HostDisk& disk, ImageChange change = ImageChange::anything);

struct FloppyUnit {
    bool present = false;
    FloppyFormat capacity = FloppyFormat::f1440k;
    std::optional<HostDisk> disk;  // empty drive when absent
};

// A FAT file system on a BIOS disk: a diskette's whole image, or a partition of a hard disk.
struct FatVolume {
    HostDisk* disk = nullptr;  // null: an empty floppy drive
    uint64_t offset = 0;       // bytes from the start of the image to the volume's boot sector
    uint64_t length = 0;       // bytes of its partition; 0: up to the end of the image
};

// A DOS drive letter: a host folder (`root` not empty) or a FAT file system (`fat`).
struct DosDrive {
    bool present = false;
    std::string root;  // the host folder, resolved (no symbolic links, no trailing '/')
    int root_fd = -1;  // that folder, opened once: every name is opened beneath it
    uint16_t sectors_per_cluster = 4;  // of a folder drive; a FAT drive reports its own
    std::optional<FatVolume> fat;
};

struct HostMachine {
    std::array<FloppyUnit, 4> floppies;
    std::vector<HostDisk> hard_disks;  // 80h, 81h, ...
    std::array<DosDrive, 26> drives;
    uint16_t dos_version = 0x0616;
    uint8_t boot_drive = 3;     // 1 = A:
    uint8_t current_drive = 2;  // 0 = A:
    // For tests: a descriptor (a socket) that the PC writes one byte to before each write
    // to a disk, and then waits for one byte from; -1 = none (ZELKARD_TEST_WRITE_GATE).
    int write_gate_fd = -1;
};

HostMachine& machine();

// The ZELKARD_* variables of the process environment, by name (host_settings.cpp).
std::map<std::string, std::string> environment_settings();

// Prepares the console (terminal restored on every end of the program, Ctrl-C included).
void start_console();
// Writes out what the console holds back; called before input is awaited and at the end.
void flush_console();

// Waits at the write gate, when the machine has one, before a write to a disk.
void pass_write_gate();

// Closes every disk and sets the machine back to no drives at all.
void close_machine();

}  // namespace pc::host
