// The hosted PC's geometry of a hard disk without a setting: the one its partition table was
// written for (sfdisk's 255 heads, or a table of 16 heads), so that INSTALL finds the boot
// sector where the table says; and the warning when a setting gives another one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fat_images.h"
#include "tests/bootrec/zelkard_texts.h"
#include "tests/cli/record_files.h"

namespace {

using fat_images::kPartitionStart;
using fat_images::must;
using fat_images::volume;
using image_tools::quoted;
using record_files::Bytes;
using testing::HasSubstr;
using testing::Not;

const char kActiveSizedFat16[] = "start=2048, size=64000, type=6, bootable\\n";

class TableGeometryInteropTest : public testing::Test {
protected:
    cli::RunResult run(const std::string& image, const std::string& chs,
                       std::vector<std::string> arguments, const std::string& input = "") {
        cli::RunOptions options;
        options.environment = {{"ZELKARD_HARDDISK1", image}};
        if (!chs.empty()) {
            options.environment["ZELKARD_HARDDISK1_CHS"] = chs;
        }
        options.arguments = std::move(arguments);
        options.input = input;
        options.working_directory = dir_.folder("here");
        options.time_limit = std::chrono::seconds(60);
        return cli::run_zelkard(options);
    }

    // The boot sectors of the rescue record INSTALL left in C:\VELDOR.SYS.
    std::vector<record_files::Entry> saved_entries(const std::string& image) {
        must("mcopy -n -i " + volume(image, true) + " ::/VELDOR.SYS " +
             quoted(dir_.at("veldor.sys")));
        bool ok = false;
        auto entries =
            record_files::rescue_entries(record_files::read_bytes(dir_.at("veldor.sys")), ok);
        EXPECT_TRUE(ok);
        return entries;
    }

    // Rewrites the CHS fields of the first entry for 16 heads and 63 sectors, as a tool of
    // that geometry writes them: sector 2048 is 2/0/33, sector 66047 is 65/8/24.
    void write_16_head_fields(const std::string& image) {
        Bytes mbr = record_files::sector_of(image, 0);
        const uint8_t fields[6] = {0, 33, 2, 8, 24, 65};
        mbr[447] = fields[0];
        mbr[448] = fields[1];
        mbr[449] = fields[2];
        mbr[451] = fields[3];
        mbr[452] = fields[4];
        mbr[453] = fields[5];
        record_files::put_sector(image, 0, mbr);
    }

    cli::ScratchFolder dir_;
};

TEST_F(TableGeometryInteropTest, SfdisksTableGivesTheDiskItsGeometry) {
    const std::string image =
        fat_images::hard_disk(dir_, "hd.img", kActiveSizedFat16, "-F 16 -s 4");
    const Bytes boot_sector = record_files::sector_of(image, kPartitionStart);
    const cli::RunResult r = run(image, "", {"INSTALL"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nRead MBR @ Drive: 80\n"
                                 "Read BS  @ Drive: 80  Hd: 32  Cyl: 0  Sec: 33\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("partition table")));
    const auto entries = saved_entries(image);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].sector, boot_sector);
}

TEST_F(TableGeometryInteropTest, ASixteenHeadTableGivesSixteenHeads) {
    const std::string image =
        fat_images::hard_disk(dir_, "hd.img", kActiveSizedFat16, "-F 16 -s 4");
    write_16_head_fields(image);
    const Bytes boot_sector = record_files::sector_of(image, kPartitionStart);
    const cli::RunResult r = run(image, "", {"INSTALL"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nRead MBR @ Drive: 80\n"
                                 "Read BS  @ Drive: 80  Hd: 0  Cyl: 2  Sec: 33\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("partition table")));
    const auto entries = saved_entries(image);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].sector, boot_sector);
}

TEST_F(TableGeometryInteropTest, AGeometrySetAgainstTheTableIsNamedAndTheRunGoesOn) {
    const std::string warning =
        "Drive 80: the partition table was written for 255 heads and 63 sectors per track, but "
        "the BIOS gives the disk 16 heads and 63 sectors per track, so the boot sectors the "
        "table names may be missed or read from the wrong place. The run goes on.\n";
    struct Command {
        std::vector<std::string> words;
        std::string input;
    };
    const Command commands[] = {
        {{"INSTALL"}, ""},
        {{"RESCUE", "CREATE", "C:\\RESCUE.DAT"}, ""},
        {{"SAVE", "C:"}, "C:\\TRACK.SAV\n"},
    };
    const std::string image =
        fat_images::hard_disk(dir_, "hd.img", kActiveSizedFat16, "-F 16 -s 4");
    for (const Command& c : commands) {
        const cli::RunResult r = run(image, "127/16/63", c.words, c.input);
        EXPECT_EQ(r.status, 0) << c.words[0] << "\n" << r.out << r.err;
        // Head 32 is past the 16 heads: the boot sector is left out, and the warning says why.
        EXPECT_THAT(r.out, HasSubstr("\nRead MBR @ Drive: 80\n" + warning)) << c.words[0];
        EXPECT_THAT(r.out, Not(HasSubstr("Read BS"))) << c.words[0];
    }
}

}  // namespace
