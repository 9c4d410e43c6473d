// The standard floppy boot sector of each format: its BIOS parameter block and boot code.
#include <cstring>

#include "bootrec/boot/boot_code.h"
#include "bootrec/sector_access.h"
#include "bootrec/standard_boot_records.h"

namespace {

// The BIOS parameter block as it lies at offsets 11 to 30 of the boot sector.
struct parameter_block {
    uint16_t bytes_per_sector;
    uint8_t sectors_per_cluster;
    uint16_t reserved_sectors;
    uint8_t fat_count;
    uint16_t root_entries;
    uint16_t total_sectors;
    uint8_t media_descriptor;
    uint16_t sectors_per_fat;
    uint16_t sectors_per_track;
    uint16_t heads;
    uint32_t hidden_sectors;
};

struct floppy_format {
    const char* name;
    parameter_block block;
};

// By media type.
constexpr floppy_format kFormats[kMediaTypeCount] = {
    {"360K", {512, 2, 1, 2, 112, 720, 0xFD, 2, 9, 2, 0}},
    {"1.2M", {512, 1, 1, 2, 224, 2400, 0xF9, 7, 15, 2, 0}},
    {"720K", {512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2, 0}},
    {"1.44M", {512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2, 0}},
    {"2.88M", {512, 2, 1, 2, 240, 5760, 0xF0, 9, 36, 2, 0}},
};

constexpr uint8_t kJump[] = {0xEB, 0x3C, 0x90};  // JMP SHORT 3Eh; NOP
constexpr char kOemName[] = "No Boot ";
constexpr size_t kOemOffset = 3;
constexpr size_t kBlockOffset = 11;
constexpr size_t kBlockSize = 20;  // through the first three bytes of the hidden sectors
constexpr size_t kCodeOffset = 0x3E;

// Writes `value` little-endian in `width` bytes at `at`; answers the next position.
uint8_t* put_le(uint8_t* at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        *at++ = static_cast<uint8_t>(value >> (8 * i));
    }
    return at;
}

}  // namespace

const char* media_name(int16_t media) {
    return kFormats[media].name;
}

void build_floppy_boot_sector(int16_t media, uint8_t* sector) {
    const parameter_block& b = kFormats[media].block;
    uint8_t block[kBlockSize + 1];
    uint8_t* at = block;
    at = put_le(at, b.bytes_per_sector, 2);
    at = put_le(at, b.sectors_per_cluster, 1);
    at = put_le(at, b.reserved_sectors, 2);
    at = put_le(at, b.fat_count, 1);
    at = put_le(at, b.root_entries, 2);
    at = put_le(at, b.total_sectors, 2);
    at = put_le(at, b.media_descriptor, 1);
    at = put_le(at, b.sectors_per_fat, 2);
    at = put_le(at, b.sectors_per_track, 2);
    at = put_le(at, b.heads, 2);
    put_le(at, b.hidden_sectors, 4);

    std::memset(sector, 0, kSectorSize);
    std::memcpy(sector, kJump, sizeof kJump);
    std::memcpy(sector + kOemOffset, kOemName, sizeof kOemName - 1);
    // Only 20 bytes of the block are written: the hidden count's last byte stays zero.
    std::memcpy(sector + kBlockOffset, block, kBlockSize);
    std::memcpy(sector + kCodeOffset, floppy_boot_image, floppy_boot_image_size);
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

void put_mbr_loader(uint8_t* master_boot_record) {
    std::memcpy(master_boot_record, mbr_loader_image, kLoaderSize);
}
