// A minimal PC behind pc/pc.h for the fuzz targets: hard disks in memory with optional failing
// tracks, DOS files in memory, a scripted input line, and memory that is exactly as large as
// asked (so that the sanitizer sees every byte read or written past a buffer).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz_pc {

struct Disk {
    uint16_t cylinders = 0;
    uint8_t heads = 0;
    uint8_t sectors = 0;
    std::vector<uint8_t> bytes;  // C/H/S order
    // Reads of (cylinder, head) that fail with the given status.
    struct FailingTrack {
        uint16_t cylinder;
        uint8_t head;
        uint8_t status;
    };
    std::vector<FailingTrack> failing;
};

// Forgets everything: no disks, no files, no input, every block of memory released.
void reset();
// Adds the next hard disk (80h, 81h, ...).
void add_disk(Disk disk);
Disk& disk(uint8_t drive);
void put_file(const std::string& name, std::vector<uint8_t> bytes, uint8_t attributes = 0);
void set_input(std::string text);

// Runs body; answers the status of exit_program, or -1 when body returned.
int run(const std::function<void()>& body);

}  // namespace fuzz_pc
