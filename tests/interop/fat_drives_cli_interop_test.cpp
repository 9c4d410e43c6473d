// zelkard on a PC made of images alone: its DOS drives are the file systems on them, so the
// files it writes are where mtools and fsck.fat find them, and FIND meets INSTALL on the disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fat_images.h"
#include "tests/bootrec/zelkard_texts.h"
#include "tests/cli/record_files.h"

namespace {

using fat_images::fsck_status;
using fat_images::kPartitionStart;
using fat_images::must;
using fat_images::volume;
using image_tools::quoted;
using record_files::Bytes;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using fat_images::kActiveFat16;

class FatDrivesCliTest : public testing::Test {
protected:
    cli::RunResult run(std::map<std::string, std::string> environment,
                       std::vector<std::string> arguments, std::string input = "") {
        cli::RunOptions options;
        options.environment = std::move(environment);
        options.arguments = std::move(arguments);
        options.input = std::move(input);
        options.working_directory = dir_.folder("here");
        options.time_limit = std::chrono::seconds(60);
        cli::RunResult r = cli::run_zelkard(options);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
    std::map<std::string, std::string> hard_disk_alone(const std::string& image) {
        return {{"ZELKARD_HARDDISK1", image}, {"ZELKARD_HARDDISK1_CHS", fat_images::kGeometry}};
    }

    cli::ScratchFolder dir_;
};

TEST_F(FatDrivesCliTest, InstallThenFindMeetOnTheDiskWithNoFolderGiven) {
    const std::string image = fat_images::hard_disk(dir_, "hd.img", kActiveFat16, "-F 16 -s 4");
    const Bytes mbr = record_files::sector_of(image, 0);
    const Bytes boot_sector = record_files::sector_of(image, kPartitionStart);

    cli::RunResult r = run(hard_disk_alone(image), {"INSTALL"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, zelkard_texts::kBanner +
                         std::string("Creating rescue file of critical areas.\n\n"
                                     "\nRead MBR @ Drive: 80\n"
                                     "Read BS  @ Drive: 80  Hd: 32  Cyl: 0  Sec: 33\n"));
    // The saved boot-record file is in the partition: one cluster, as minfo tells its size,
    // hidden, system and read-only.
    EXPECT_THAT(must("minfo -i " + volume(image, true) + " ::"),
                HasSubstr("cluster size: 4 sectors"));
    EXPECT_THAT(must("mdir -a -i " + volume(image, true) + " ::"),
                HasSubstr("VELDOR   SYS      2048"));
    EXPECT_EQ(must("mattrib -i " + volume(image, true) + " ::/VELDOR.SYS"),
              "  A  SHR     ::/VELDOR.SYS\n");
    must("mcopy -i " + volume(image, true) + " ::/VELDOR.SYS " + quoted(dir_.at("veldor.sys")));
    bool ok = false;
    const std::vector<record_files::Entry> entries =
        record_files::rescue_entries(record_files::read_bytes(dir_.at("veldor.sys")), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sector, mbr);
    EXPECT_EQ(entries[1].sector, boot_sector);
    EXPECT_EQ(fsck_status(dir_, image, true), 0);

    // Without its master boot record the disk has no drive C:; FIND reads the raw disk.
    record_files::put_sector(image, 0, Bytes(512, 0));
    r = run(hard_disk_alone(image), {"FIND"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, EndsWith("\n1152\n\n\nFound: MBR\n"
                                "Writing MBR drive 80\n"
                                "Writing BS  drive 80, Hd: 32  Cyl: 0  Sect: 33\n"));
    EXPECT_EQ(record_files::sector_of(image, 0), mbr);
    EXPECT_EQ(fsck_status(dir_, image, true), 0);
}

// With no geometry given, the hosted BIOS takes sfdisk's 255 heads from the table; once the
// table is wiped it has only its default. FIND says that the record names places of another
// geometry, brings the table back, and fails on the boot sector it cannot reach; with the
// table back, the next run has the table's geometry again and finishes.
TEST_F(FatDrivesCliTest, FindAfterAWipeSaysTheRecordWasMadeUnderAnotherGeometry) {
    const std::string image = fat_images::hard_disk(dir_, "hd.img", kActiveFat16, "-F 16 -s 4");
    const Bytes mbr = record_files::sector_of(image, 0);
    cli::RunResult r = run({{"ZELKARD_HARDDISK1", image}}, {"INSTALL"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string installed = dir_.at("installed.img");
    must("cp --sparse=always " + quoted(image) + " " + quoted(installed));
    record_files::put_sector(image, 0, Bytes(512, 0));
    r = run({{"ZELKARD_HARDDISK1", image}}, {"FIND"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Found: MBR\nDrive 80: the partition table was written for 255 "
                                 "heads and 63 sectors per track, but the BIOS gives the disk 16 "
                                 "heads and 63 sectors per track,"));
    // The table is back, and nothing else was written.
    must("cmp " + quoted(image) + " " + quoted(installed));
    r = run({{"ZELKARD_HARDDISK1", image}}, {"FIND"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, Not(HasSubstr("partition table was written for")));
    EXPECT_EQ(record_files::sector_of(image, 0), mbr);
    EXPECT_EQ(fsck_status(dir_, image, true), 0);
}

TEST_F(FatDrivesCliTest, SaveOfADisketteGoesToTheDisketteByANameWithoutADrive) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    must("seq 1 500 > " + quoted(dir_.at("n")) + " && mcopy -i " + quoted(image) + " " +
         quoted(dir_.at("n")) + " ::/NUMBERS.TXT");
    const Bytes disk = record_files::read_bytes(image);
    const Bytes track(disk.begin(), disk.begin() + 18 * 512);

    const cli::RunResult r = run({{"ZELKARD_FLOPPY0", image}}, {"SAVE", "A:"}, "track.sav\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, zelkard_texts::kBanner + std::string("Performing SAVE of the A drive.\n\n") +
                         zelkard_texts::kNamePrompt);
    EXPECT_EQ(must("mtype -i " + quoted(image) + " ::/TRACK.SAV"),
              std::string(track.begin(), track.end()));
    EXPECT_EQ(must("mtype -i " + quoted(image) + " ::/NUMBERS.TXT"), must("seq 1 500"));
    EXPECT_FALSE(dir_.exists("here/TRACK.SAV"));
    EXPECT_EQ(fsck_status(dir_, image, false), 0);
}

// A save file that is only read serves also when it is read-only; it stays read-only.
TEST_F(FatDrivesCliTest, UndoTakesAReadOnlyFileToo) {
    for (const bool read_only : {true, false}) {
        SCOPED_TRACE(read_only ? "read-only" : "writable");
        cli::ScratchFolder dir;
        const std::string image = fat_images::diskette(dir, "fd.img");
        Bytes changed = record_files::sector_of(image, 0);
        std::copy_n("CHANGED!", 8, changed.begin() + 3);
        Bytes track = changed;
        track.resize(18 * 512, 0xF6);  // the saved first track of a 1.44M diskette
        dir.write("boot.sav", track);
        must("mcopy -i " + quoted(image) + " " + quoted(dir.at("boot.sav")) + " ::/BOOT.SAV" +
             (read_only ? " && mattrib -i " + quoted(image) + " +r ::/BOOT.SAV" : ""));

        const cli::RunResult r = run({{"ZELKARD_FLOPPY0", image}}, {"UNDO", "A:"}, "BOOT.SAV\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(record_files::sector_of(image, 0), changed);
        EXPECT_NE(r.out.find("Drive successfully restored!"), std::string::npos);
        EXPECT_EQ(must("mattrib -i " + quoted(image) + " ::/BOOT.SAV"),
                  std::string(read_only ? "  A    R" : "  A     ") + "     ::/BOOT.SAV\n");
        EXPECT_EQ(fsck_status(dir, image, false), 0);
    }
}

TEST_F(FatDrivesCliTest, RepairOfTheFirstHardDiskAsksDosWhetherDriveCExists) {
    struct Case {
        const char* what;
        bool wipe_table;
        bool folder_for_c;
        const char* keys;  // after the file name: the repair, then the boot drive question
        bool loader_written;
    };
    const Case cases[] = {
        {"a FAT partition is drive C:", false, false, "YY", true},
        {"no table, no drive C:", true, false, "YN", false},
        {"no table, a folder for C:", true, true, "YY", true},
        {"a FAT partition and a folder for C:", false, true, "YY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::ScratchFolder dir;
        const std::string image = fat_images::hard_disk(dir, "hd.img", kActiveFat16, "-F 16 -s 4");
        Bytes mbr = record_files::sector_of(image, 0);
        if (c.wipe_table) {
            std::fill(mbr.begin() + 446, mbr.begin() + 510, 0);
            record_files::put_sector(image, 0, mbr);
        }
        std::map<std::string, std::string> environment = hard_disk_alone(image);
        if (c.folder_for_c) {
            environment["ZELKARD_DRIVE_C"] = dir.folder("c");
        }
        const cli::RunResult r =
            run(environment, {"REPAIR", "C:"}, std::string("TRACK.SAV\n") + c.keys);
        EXPECT_EQ(r.status, 1) << r.err;
        const Bytes after = record_files::sector_of(image, 0);
        EXPECT_EQ(after != mbr, c.loader_written);
        EXPECT_EQ(Bytes(after.begin() + 446, after.end()), Bytes(mbr.begin() + 446, mbr.end()));
        if (c.loader_written) {
            EXPECT_THAT(r.out, HasSubstr("Did you boot from the A: drive? Yes\n"));
            EXPECT_THAT(r.out, EndsWith("Finished writing the new Master Boot Record. Please "
                                        "re-boot now.\n"));
        } else {
            // Started from the working directory as from a rescue diskette: no boot question.
            EXPECT_THAT(r.out, Not(HasSubstr("Did you boot from the A: drive?")));
            EXPECT_THAT(r.out, HasSubstr("Current partition table is invalid and therefore\n"
                                         "unusable in a generic overwrite.\n"
                                         "Would you like to search for a previously saved MBR? "
                                         "No\n"));
        }
        // The saved track is on drive C: where there is one, else in the working directory.
        const bool on_partition = !c.wipe_table && !c.folder_for_c;
        EXPECT_EQ(dir_.exists("here/TRACK.SAV"), c.wipe_table && !c.folder_for_c);
        std::filesystem::remove(dir_.at("here/TRACK.SAV"));
        if (on_partition) {
            EXPECT_THAT(must("mdir -i " + volume(image, true) + " ::"), HasSubstr("TRACK    SAV"));
            EXPECT_EQ(fsck_status(dir, image, true), 0);
        }
        if (c.folder_for_c) {
            EXPECT_TRUE(dir.exists("c/TRACK.SAV"));
        }
    }
}

TEST_F(FatDrivesCliTest, ABlankDiskLeavesTheFileInTheWorkingDirectory) {
    const std::string image = dir_.image("blank.img", fat_images::kDiskBytes);
    const cli::RunResult r = run(hard_disk_alone(image), {"SAVE", "C:"}, "TRACK.SAV\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out,
                StartsWith(zelkard_texts::kBanner +
                           std::string("Performing SAVE of the physical hard drive 1.\n\n")));
    // The first track, then the rescue record of the one disk (no drive C:: 2048 bytes).
    EXPECT_EQ(dir_.read("here/TRACK.SAV").size(), 63u * 512 + 2048);
}

TEST_F(FatDrivesCliTest, ABootDriveThatDoesNotExistIsRefusedAtStart) {
    const std::string image = fat_images::hard_disk(dir_, "hd.img", kActiveFat16, "-F 16 -s 4");
    std::map<std::string, std::string> environment = hard_disk_alone(image);
    environment["ZELKARD_BOOT_DRIVE"] = "Q";
    const cli::RunResult r = run(environment, {"SAVE", "C:"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "zelkard: ZELKARD_BOOT_DRIVE: there is no drive Q: (no ZELKARD_DRIVE_Q folder, no "
              "file system of an image)\n");
}

}  // namespace
