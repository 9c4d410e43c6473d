// SAVE, UNDO and REPAIR of the built zelkard on image files: standard output, exit status,
// the saved-track file and the bytes of the images afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "tests/bootrec/zelkard_texts.h"

namespace {

using Bytes = std::vector<uint8_t>;
using cli::RunResult;
using zelkard_texts::kBanner;

// Drives SAVE, UNDO and REPAIR through their prompts and compares the images and save files byte
// for byte with patterns kept in memory. The fixture writes track_ and floppy_ to image files and
// keeps both unchanged, so they serve as the expected contents after a run. Each run() is a
// separate process that takes its answers from the input string: a file name ended by a newline,
// then single letters for the questions. State passes from one run to the next only through the
// files in the scratch folder, which is how UNDO gets what SAVE wrote.
constexpr size_t kHardDiskTrack = 63 * 512;
// A cylinder is 16 * 63 * 512 = 516096 bytes, so 10485760 bytes hold 20 whole cylinders and a
// remainder of 163840 bytes.
constexpr uint64_t kSaveDiskSize = 10ull << 20;  // 20 cylinders, 16 heads, 63 sectors
constexpr size_t kFloppySize = 1474560;
constexpr size_t kClusterOfC = 2048;

const std::string kNamePrompt = zelkard_texts::kNamePrompt;

// Adding i / 512 makes neighbouring sectors differ, so a sector read from or written to the wrong
// place shows: with seed 5, sector 0 begins with 5 and sector 1 with 6. The values wrap at 256, so
// sectors 256 apart are equal.
Bytes track_pattern(size_t count, uint8_t seed) {
    Bytes v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i] = static_cast<uint8_t>(seed + i * 29 + i / 512);
    }
    return v;
}

// The range must lie inside b; nothing checks it here.
Bytes slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

class SaveUndoRepairCliTest : public testing::Test {
protected:
    // One hard disk whose first track is a pattern with a partition table of one active entry
    // (head 1, cylinder 0, sector 1), drive C: as a folder with 2048-byte clusters, and a
    // 1.44M diskette of patterned bytes in A:.
    void SetUp() override {
        track_ = track_pattern(kHardDiskTrack, 5);
        // The pattern has to go from all four 16-byte table entries, or the three unused ones
        // would hold arbitrary partitions.
        std::memset(&track_[446], 0, 64);
        track_[446] = 0x80;
        track_[447] = 1;
        track_[448] = 1;
        track_[450] = 0x06;
        track_[510] = 0x55;
        track_[511] = 0xAA;
        scratch_.write("hd.img", track_);
        // Only the first track was written; growing the file fills the rest with zeros. The
        // partition's boot sector, at sector 63 just behind the track, is therefore all zeros.
        std::filesystem::resize_file(scratch_.at("hd.img"), kSaveDiskSize);
        floppy_ = track_pattern(kFloppySize, 9);
        scratch_.write("fd.img", floppy_);
        options_.environment = {{"ZELKARD_HARDDISK1", scratch_.at("hd.img")},
                                {"ZELKARD_FLOPPY0", scratch_.at("fd.img")},
                                {"ZELKARD_DRIVE_C", scratch_.folder("c")},
                                {"ZELKARD_DRIVE_C_CLUSTER", std::to_string(kClusterOfC)}};
    }

    // Runs zelkard; standard error must hold `err` (nothing, unless a reason is expected).
    RunResult run(std::vector<std::string> arguments, std::string input,
                  const std::string& err = "") {
        // Options persist between calls, so arguments and input are replaced each time, while
        // changes a test makes to the environment stay in force.
        options_.arguments = std::move(arguments);
        options_.input = std::move(input);
        RunResult r = cli::run_zelkard(options_);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.err, err);
        return r;
    }
    // Sectors count from 0 here, so index 0 is the master boot record.
    Bytes hard_disk_sector(size_t index) const {
        return scratch_.read_at("hd.img", index * 512, 512);
    }

    cli::ScratchFolder scratch_;
    cli::RunOptions options_;
    Bytes track_;
    Bytes floppy_;
};

TEST_F(SaveUndoRepairCliTest, SaveOfTheDisketteWritesItsFirstTrack) {
    const RunResult r = run({"save", "a:"}, "c:\\floppy.sav\n");
    EXPECT_EQ(r.out, std::string(kBanner) + "Performing SAVE of the A drive.\n\n" + kNamePrompt);
    EXPECT_EQ(r.status, 0);
    // The first track of this diskette is 18 * 512 = 9216 bytes. The name was typed in small
    // letters, but the host file has capitals.
    EXPECT_EQ(scratch_.read("c/FLOPPY.SAV"), slice(floppy_, 0, 9216));
    EXPECT_EQ(scratch_.read("fd.img"), floppy_);
}

TEST_F(SaveUndoRepairCliTest, SaveOfTheHardDiskAppendsTheRescueRecordBehindTheTrack) {
    const RunResult r = run({"SAVE", "C:"}, "C:\\HD.SAV\n");
    EXPECT_EQ(r.out, std::string(kBanner) + "Performing SAVE of the physical hard drive 1.\n\n" +
                         kNamePrompt + "\nRead MBR @ Drive: 80\n" +
                         "Read BS  @ Drive: 80  Hd: 1  Cyl: 0  Sec: 1\n");
    EXPECT_EQ(r.status, 0);
    const Bytes saved = scratch_.read("c/HD.SAV");
    // The output names two sectors read, hence two rescue entries. In the layout that
    // rescue_entries() in record_files.h reads, they take 7 + 2 * 576 + 6 = 1165 bytes, which fill
    // up to one cluster of 2048, giving 32256 + 2048 = 34304 bytes.
    ASSERT_EQ(saved.size(), kHardDiskTrack + kClusterOfC);
    EXPECT_EQ(slice(saved, 0, kHardDiskTrack), track_);
    EXPECT_EQ(std::string(saved.begin() + kHardDiskTrack, saved.begin() + kHardDiskTrack + 5),
              "MBRZK");
    // SAVE puts the rescue record into the named file only and creates no separate rescue file.
    EXPECT_FALSE(scratch_.exists("c/VELDOR.SYS"));
}

TEST_F(SaveUndoRepairCliTest, UndoPutsTheSavedMasterBootRecordBack) {
    // The rest of the test needs this save file, so a failed SAVE ends the test here.
    ASSERT_EQ(run({"SAVE", "C:"}, "C:\\HD.SAV\n").status, 0);
    {
        // Mode r+b overwrites in place; a mode that truncates would lose the rest of the disk. The
        // file must be closed before UNDO runs, because buffered bytes may reach the image only
        // then.
        std::FILE* image = std::fopen(scratch_.at("hd.img").c_str(), "r+b");
        ASSERT_NE(image, nullptr);
        const Bytes zeros(512, 0);
        std::fwrite(zeros.data(), 1, zeros.size(), image);
        std::fclose(image);
    }
    // The argument 1 selects the same disk as C: does in the other tests.
    const RunResult r = run({"UNDO", "1"}, "c:\\hd.sav\n");
    EXPECT_EQ(r.out,
              std::string(kBanner) + "Performing UNDO of the physical hard drive 1.\n\n" +
                  "Please enter the name of the rescue file: " + "Drive successfully restored!\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hard_disk_sector(0), slice(track_, 0, 512));
    EXPECT_EQ(hard_disk_sector(1), slice(track_, 512, 512));
}

TEST_F(SaveUndoRepairCliTest, UndoWithAnUnusableFileSaysWhyAndLeavesTheDiskAlone) {
    // One byte less than the sector that UNDO has to write back.
    scratch_.write("c/SHORT.SAV", Bytes(511, 0x42));
    struct Case {
        const char* name;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"C:\\SHORT.SAV", "C:\\SHORT.SAV is too short: it holds fewer than 512 bytes.\n", ""},
        {"C:\\MISSING.SAV", "Error opening 'C:\\MISSING.SAV'\n",
         "Reason: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run({"UNDO", "C:"}, std::string(c.name) + "\n", c.err);
        EXPECT_EQ(r.out, std::string(kBanner) +
                             "Performing UNDO of the physical hard drive 1.\n\n" +
                             "Please enter the name of the rescue file: " + c.out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(hard_disk_sector(0), slice(track_, 0, 512));
    }
}

TEST_F(SaveUndoRepairCliTest, UndoFromAReadOnlySaveFile) {
    Bytes saved(512, 0x42);
    Bytes file = saved;
    // The filler differs from the first sector, so the final check proves that sector 0 came from
    // the start of the file. The sector carries no 55 AA signature, and UNDO is expected to write
    // it all the same.
    file.resize(kHardDiskTrack, 0x43);  // a saved first track
    scratch_.write("c/LOCKED.SAV", file);
    ASSERT_EQ(::chmod(scratch_.at("c/LOCKED.SAV").c_str(), 0444), 0);
    const RunResult r = run({"UNDO", "C:"}, "C:\\LOCKED.SAV\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hard_disk_sector(0), saved);
}

TEST_F(SaveUndoRepairCliTest, RepairOfTheDisketteWritesTheStandardBootSector) {
    // The Y needs no newline after it; zelkard itself prints the Yes that the expected output
    // contains.
    const RunResult r = run({"REPAIR", "A:"}, "C:\\FD.SAV\nY");
    EXPECT_EQ(r.out, std::string(kBanner) + "Performing REPAIR of the A drive.\n\n" + kNamePrompt +
                         "Are you certain you wish to repair the disk? Yes\n" +
                         "Writing a standard 1.44M boot sector to drive A:\n");
    EXPECT_EQ(r.status, 0);
    // The save file holds the old first track, so it must have been read before the new boot
    // sector was written.
    EXPECT_EQ(scratch_.read("c/FD.SAV"), slice(floppy_, 0, 9216));

    Bytes expected(512, 0);
    const Bytes head = {0xEB, 0x3C, 0x90, 'N',  'o',  ' ',  'B',  'o',  'o',  't',  ' ',
                        0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0,
                        0x09, 0x00, 0x12, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00};
    std::copy(head.begin(), head.end(), expected.begin());
    const Bytes code = {0xFB, 0xFC, 0x0E, 0x1F, 0xBE, 0x53, 0x7C, 0xB4, 0x0E, 0xBB, 0x07,
                        0x00, 0xAC, 0x84, 0xC0, 0x74, 0xFE, 0xCD, 0x10, 0xEB, 0xF7};
    // The head covers bytes 0 to 30, and bytes 31 to 61 stay zero. The 21 bytes of code run from
    // 62 to 82, so the message begins at 83.
    std::copy(code.begin(), code.end(), expected.begin() + 62);
    const char message[] = "This is a non-bootable diskette. Remove it and reboot\r\n";
    // sizeof counts the terminating null, which is therefore part of the expected sector.
    std::memcpy(&expected[83], message, sizeof message);
    expected[510] = 0x55;
    expected[511] = 0xAA;
    const Bytes after = scratch_.read("fd.img");
    EXPECT_EQ(slice(after, 0, 512), expected);
    EXPECT_EQ(slice(after, 512, kFloppySize - 512), slice(floppy_, 512, kFloppySize - 512));
}

TEST_F(SaveUndoRepairCliTest, RepairOfTheHardDiskPutsTheLoaderInFrontOfTheTable) {
    // With this set, the question about booting from A: does not appear; the last test leaves it
    // unset and gets the question.
    options_.environment["ZELKARD_BOOT_DRIVE"] = "A";
    const RunResult r = run({"REPAIR", "C:"}, "C:\\HD.SAV\ny");
    EXPECT_EQ(r.out, std::string(kBanner) + "Performing REPAIR of the physical hard drive 1.\n\n" +
                         kNamePrompt + "Are you certain you wish to repair the disk? Yes\n" +
                         "Finished writing the new Master Boot Record. Please re-boot now.\n");
    // The status is 1 although the repair succeeded.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(scratch_.read("c/HD.SAV"), track_);  // the track alone, no rescue record

    const Bytes mbr = hard_disk_sector(0);
    // These 66 bytes are the 64-byte partition table and the two signature bytes, which must
    // survive the new loader.
    EXPECT_EQ(slice(mbr, 446, 66), slice(track_, 446, 66));
    EXPECT_EQ(slice(mbr, 0x18, 5), (Bytes{0xEA, 0x1D, 0x06, 0x00, 0x00}));
    const std::string code(mbr.begin(), mbr.begin() + 446);
    // The length is given because the text contains nulls, at which a plain conversion would stop.
    // The three messages with their nulls take 24 + 31 + 25 = 80 bytes; the 81st is the literal's
    // own terminator, so one more null must follow in the sector.
    EXPECT_NE(code.find(std::string("Invalid partition table\0Error loading operating system\0"
                                    "Missing operating system\0",
                                    81)),
              std::string::npos);
    EXPECT_EQ(hard_disk_sector(1), slice(track_, 512, 512));
}

TEST_F(SaveUndoRepairCliTest, RepairOfTheHardDiskWhenStartedFromTheDiskItself) {
    // Y confirms the repair and N answers the question about the A: drive, after which zelkard
    // must stop without touching the master boot record.
    const RunResult r = run({"REPAIR", "C:"}, "C:\\HD.SAV\nYN");
    EXPECT_EQ(r.out, std::string(kBanner) + "Performing REPAIR of the physical hard drive 1.\n\n" +
                         kNamePrompt + "Are you certain you wish to repair the disk? Yes\n" +
                         "Did you boot from the A: drive? No\n" +
                         "\nYou must reboot from a floppy drive.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hard_disk_sector(0), slice(track_, 0, 512));
}

}  // namespace
