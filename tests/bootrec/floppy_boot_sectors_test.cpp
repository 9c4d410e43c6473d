// The standard floppy boot sector of each format and the loader's layout, byte for byte.
#include "bootrec/standard_boot_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bootrec/boot/boot_code.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Format {
    int16_t media;
    const char* name;
    Bytes parameter_block;  // offsets 11 to 30
};

// Written out by hand from the format table, little-endian.
const Format kFormats[] = {
    {0, "360K", {0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xD0, 0x02,
                 0xFD, 0x02, 0x00, 0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {1, "1.2M", {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x60, 0x09,
                 0xF9, 0x07, 0x00, 0x0F, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {2, "720K", {0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xA0, 0x05,
                 0xF9, 0x03, 0x00, 0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {3, "1.44M", {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B,
                  0xF0, 0x09, 0x00, 0x12, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {4, "2.88M", {0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0xF0, 0x00, 0x80, 0x16,
                  0xF0, 0x09, 0x00, 0x24, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
};

const Bytes kBootCode = {0xFB, 0xFC, 0x0E, 0x1F, 0xBE, 0x53, 0x7C, 0xB4, 0x0E, 0xBB, 0x07,
                         0x00, 0xAC, 0x84, 0xC0, 0x74, 0xFE, 0xCD, 0x10, 0xEB, 0xF7};
const char kMessage[] = "This is a non-bootable diskette. Remove it and reboot\r\n";

Bytes built(int16_t media) {
    Bytes sector(512, 0xCC);  // the builder must write every byte
    build_floppy_boot_sector(media, sector.data());
    return sector;
}

Bytes expected_sector(const Format& f) {
    Bytes s(512, 0);
    const Bytes jump = {0xEB, 0x3C, 0x90};
    std::copy(jump.begin(), jump.end(), s.begin());
    std::memcpy(&s[3], "No Boot ", 8);
    std::copy(f.parameter_block.begin(), f.parameter_block.end(), s.begin() + 11);
    std::copy(kBootCode.begin(), kBootCode.end(), s.begin() + 62);
    std::memcpy(&s[83], kMessage, sizeof kMessage);  // with its zero byte
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

TEST(FloppyBootSector, The144MParameterBlockIsExactlyAsLaidDown) {
    const Bytes sector = built(3);
    EXPECT_THAT(Bytes(sector.begin() + 11, sector.begin() + 31),
                testing::ElementsAre(0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B,
                                     0xF0, 0x09, 0x00, 0x12, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00));
}

TEST(FloppyBootSector, EachFormatsSectorWhole) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        EXPECT_STREQ(media_name(f.media), f.name);
        EXPECT_EQ(built(f.media), expected_sector(f));
    }
}

TEST(MbrLoaderLayout, CodeThenTheThreeMessagesThenZeros) {
    const std::string image(reinterpret_cast<const char*>(mbr_loader_image), mbr_loader_image_size);
    ASSERT_EQ(image.size(), 446u);
    const char* messages[] = {"Invalid partition table", "Error loading operating system",
                              "Missing operating system"};
    size_t at = image.find(messages[0]);
    ASSERT_NE(at, std::string::npos);
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        ASSERT_EQ(image.compare(at, std::strlen(message) + 1,
                                std::string(message) + std::string(1, '\0')),
                  0);
        at += std::strlen(message) + 1;
    }
    EXPECT_EQ(image.find_first_not_of('\0', at), std::string::npos);
}

TEST(MbrLoaderLayout, PutKeepsThePartitionTableAndSignature) {
    Bytes record(512);
    for (size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    const Bytes before = record;
    put_mbr_loader(record.data());
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 446),
              Bytes(mbr_loader_image, mbr_loader_image + 446));
    EXPECT_EQ(Bytes(record.begin() + 446, record.end()), Bytes(before.begin() + 446, before.end()));
}

}  // namespace
