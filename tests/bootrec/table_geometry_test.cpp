// The geometry a partition table was written for, and the warning of the rescue collection
// when the BIOS gives the disk another one.
#include "bootrec/table_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootrec/rescue_file.h"
#include "common/partition_geometry.h"
#include "pc/chs_address.h"
#include "pc/fake/fake_pc_fixture.h"

namespace {

namespace pg = partition_geometry;
using testing::HasSubstr;
using testing::Not;

struct TableEntry {
    uint32_t start;  // sectors
    uint32_t size;
    uint8_t type = 0x06;
    uint8_t boot = 0x00;
};

// A CHS field for `lba` under `heads` and `sectors`, 1023/254/63 beyond cylinder 1023.
void put_chs(uint8_t* field, uint32_t lba, uint32_t heads, uint32_t sectors) {
    uint32_t c = lba / (heads * sectors);
    uint32_t h = lba / sectors % heads;
    uint32_t s = lba % sectors + 1;
    if (c > 1023) {
        c = 1023;
        h = 254;
        s = 63;
    }
    field[0] = static_cast<uint8_t>(h);
    field[1] = pc::chs_sector_byte(c, s);
    field[2] = pc::chs_cylinder_byte(c);
}

// A master boot record whose entries' CHS fields were written for `heads` and `sectors`.
std::vector<uint8_t> table(const std::vector<TableEntry>& entries, uint32_t heads,
                           uint32_t sectors) {
    std::vector<uint8_t> mbr(512, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = &mbr[446 + 16 * i];
        const TableEntry& p = entries[i];
        e[0] = p.boot;
        e[4] = p.type;
        put_chs(e + 1, p.start, heads, sectors);
        put_chs(e + 5, p.start + p.size - 1, heads, sectors);
        for (int k = 0; k < 4; ++k) {
            e[8 + k] = static_cast<uint8_t>(p.start >> (8 * k));
            e[12 + k] = static_cast<uint8_t>(p.size >> (8 * k));
        }
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    return mbr;
}

struct Inferred {
    bool found;
    uint32_t heads;
    uint32_t sectors;
};

Inferred infer(const std::vector<uint8_t>& mbr) {
    pg::table_point points[pg::kMostPoints];
    bool last[pg::kMostPoints];
    const uint32_t n = pg::table_points(mbr.data(), points, last);
    pg::chs_geometry g{0, 0};
    const bool found = pg::table_geometry(points, last, n, g);
    return {found, g.heads, g.sectors};
}

struct GeometryCase {
    const char* what;
    std::vector<uint8_t> mbr;
    Inferred expected;
};

class TableGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(TableGeometryTest, IsInferredFromTheEntries) {
    const Inferred got = infer(GetParam().mbr);
    EXPECT_EQ(got.found, GetParam().expected.found);
    if (GetParam().expected.found) {
        EXPECT_EQ(got.heads, GetParam().expected.heads);
        EXPECT_EQ(got.sectors, GetParam().expected.sectors);
    }
}

std::vector<uint8_t> with(std::vector<uint8_t> mbr, size_t at, uint8_t value) {
    mbr[at] = value;
    return mbr;
}

const GeometryCase kGeometries[] = {
    // sfdisk's defaults: aligned to 1 MiB, so no entry ends on a cylinder boundary.
    {"sfdisk_on_an_image_of_eight_cylinders",
     table({{2048, 63 * 255 * 8 - 2048}}, 255, 63),
     {true, 255, 63}},
    {"sfdisk_with_two_partitions",
     table({{2048, 60000}, {62048, 60000}}, 255, 63),
     {true, 255, 63}},
    // The old rule: every entry ends on the last head and sector of a cylinder.
    {"a_16_head_table_on_cylinder_boundaries", table({{63, 16 * 63 * 99}}, 16, 63), {true, 16, 63}},
    {"a_64_head_table_of_32_sectors", table({{32, 64 * 32 * 10 - 32}}, 64, 32), {true, 64, 32}},
    {"a_16_head_table_not_on_boundaries",
     table({{2048, 50000}, {60000, 3000}}, 16, 63),
     {true, 16, 63}},
    // Every place on cylinder 0: any heads above the highest serve; the usual one is taken.
    {"a_small_disk_all_on_cylinder_0", table({{2048, 6144}}, 255, 63), {true, 255, 63}},
    {"entries_that_disagree",
     [] {
         std::vector<uint8_t> a = table({{2048, 60000}}, 255, 63);
         const std::vector<uint8_t> b = table({{2048, 60000}, {70000, 5000}}, 16, 63);
         std::copy(b.begin() + 462, b.begin() + 478, a.begin() + 462);
         return a;
     }(),
     {false, 0, 0}},
    {"no_signature", with(table({{2048, 60000}}, 255, 63), 511, 0x00), {false, 0, 0}},
    {"an_empty_table", table({}, 255, 63), {false, 0, 0}},
    {"fields_without_chs",
     [] {
         std::vector<uint8_t> mbr = table({{2048, 60000}}, 255, 63);
         std::fill(mbr.begin() + 447, mbr.begin() + 450, 0);
         std::fill(mbr.begin() + 451, mbr.begin() + 454, 0);
         return mbr;
     }(),
     {false, 0, 0}},
    // Beyond cylinder 1023 the field says only "past the reach of CHS"; the start decides.
    {"a_partition_past_cylinder_1023", table({{2048, 40000000}}, 255, 63), {true, 255, 63}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TableGeometryTest, testing::ValuesIn(kGeometries),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TableGeometryFitTest, APlaceFitsOnlyTheGeometryThatPutsItThere) {
    const std::vector<uint8_t> mbr = table({{2048, 60000}}, 255, 63);
    pg::table_point points[pg::kMostPoints];
    bool last[pg::kMostPoints];
    const uint32_t n = pg::table_points(mbr.data(), points, last);
    ASSERT_EQ(n, 2u);
    EXPECT_FALSE(last[0]);
    EXPECT_TRUE(last[1]);
    EXPECT_EQ(points[0].head, 32u);
    EXPECT_EQ(points[0].sector, 33u);
    EXPECT_TRUE(pg::table_fits(points, n, 255, 63));
    EXPECT_FALSE(pg::table_fits(points, n, 16, 63));
    EXPECT_FALSE(pg::table_fits(points, n, 254, 63));
    EXPECT_FALSE(pg::table_fits(points, n, 255, 62));
}

class TableGeometryReportTest : public pc::fake::FakePcTest {};

// What INSTALL prints for a disk of the given BIOS geometry whose table was written for 255
// heads and 63 sectors (its active partition from sector 2048).
std::string install_output(uint16_t cylinders, uint8_t heads, uint8_t sectors,
                           const std::vector<uint8_t>& mbr) {
    const uint8_t drive = pc::fake::add_hard_disk(cylinders, heads, sectors);
    pc::fake::set_sector(drive, 0, 0, 1, mbr);
    pc::fake::run_to_exit([] { create_rescue_data(nullptr); });
    return pc::fake::output();
}

TEST_F(TableGeometryReportTest, ATableThatFitsTheBiosGeometryGivesNoWarning) {
    const std::string out = install_output(8, 255, 63, table({{2048, 60000, 0x06, 0x80}}, 255, 63));
    EXPECT_EQ(out,
              "\nRead MBR @ Drive: 80\n"
              "Read BS  @ Drive: 80  Hd: 32  Cyl: 0  Sec: 33\n");
}

TEST_F(TableGeometryReportTest, ATableOfAnotherGeometryIsNamedAndTheRunGoesOn) {
    const std::string out =
        install_output(130, 16, 63, table({{2048, 60000, 0x06, 0x80}}, 255, 63));
    EXPECT_EQ(out,
              "\nRead MBR @ Drive: 80\n"
              "Drive 80: the partition table was written for 255 heads and 63 sectors per "
              "track, but the BIOS gives the disk 16 heads and 63 sectors per track, so the boot "
              "sectors the table names may be missed or read from the wrong place. The run "
              "goes on.\n");
    EXPECT_TRUE(pc::fake::file_present("C:\\VELDOR.SYS"));
}

TEST_F(TableGeometryReportTest, ATableThatAgreesOnNoGeometryIsNamedAsSuch) {
    std::vector<uint8_t> mbr = table({{2048, 60000, 0x06, 0x80}}, 255, 63);
    const std::vector<uint8_t> other = table({{2048, 60000}, {70000, 5000}}, 16, 63);
    std::copy(other.begin() + 462, other.begin() + 478, mbr.begin() + 462);
    const std::string out = install_output(130, 16, 63, mbr);
    EXPECT_THAT(out, HasSubstr("Drive 80: the partition table does not fit the 16 heads and 63 "
                               "sectors per track the BIOS gives the disk, so the boot sectors "
                               "the table names may be missed or read from the wrong place. The "
                               "run goes on.\n"));
}

TEST_F(TableGeometryReportTest, ATableWithoutChsPlacesGivesNoWarning) {
    std::vector<uint8_t> mbr(512, 0);
    mbr[446] = 0x80;
    mbr[446 + 2] = 1;  // head 0, cylinder 0, sector 1: the old tables of the tests
    mbr[446 + 4] = 0x06;
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    const std::string out = install_output(20, 4, 17, mbr);
    EXPECT_THAT(out, Not(HasSubstr("partition table")));
}

}  // namespace
