// The built zelkard on image files and host folders: output, status and bytes on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "tests/bootrec/zelkard_texts.h"

namespace {

using cli::RunOptions;
using cli::RunResult;
using zelkard_texts::kBanner;

const std::string kUsage =
    std::string(zelkard_texts::kUsageFirstPage) + zelkard_texts::kUsageSecondPage;

// 10,485,760 bytes are 20,480 sectors of 512 bytes; at 16 * 63 = 1008 sectors a cylinder that
// gives 20 whole cylinders and 320 sectors over.
constexpr uint64_t kTenMegabytes = 10ull << 20;  // 20 cylinders, 16 heads, 63 sectors

// Since 512 * 31 is a multiple of 256, the i * 31 term starts over in each sector, and i / 512
// moves every sector on by one. With seed 7, byte 0 is 7, byte 1 is 38 and byte 512 is 8, so a
// track read from the wrong sector does not match. The bytes repeat after 256 sectors.
std::vector<uint8_t> disk_pattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i] = static_cast<uint8_t>(seed + i * 31 + i / 512);
    }
    return v;
}

class ZelkardCliTest : public testing::Test {
protected:
    // A machine with one 10 MB hard disk whose first track holds a pattern, drive C: and
    // drive A: as folders, and no floppy drive unless a test adds one.
    void SetUp() override {
        track_ = disk_pattern(63 * 512, 7);
        // The file must exist before resize_file can stretch it. Growing it keeps the 32,256
        // pattern bytes at the front and fills the rest with zeros.
        scratch_.write("hd.img", track_);
        std::filesystem::resize_file(scratch_.at("hd.img"), kTenMegabytes);
        options_.environment = {{"ZELKARD_HARDDISK1", scratch_.at("hd.img")},
                                {"ZELKARD_DRIVE_C", scratch_.folder("c")},
                                {"ZELKARD_DRIVE_A", scratch_.folder("a")}};
    }

    // Replaces the words and the input but keeps the environment, so a test changes its settings
    // before calling this. Without an input argument the program meets the end of input at its
    // first read. The time limit is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    RunResult run(std::vector<std::string> arguments, std::string input = "") {
        options_.arguments = std::move(arguments);
        options_.input = std::move(input);
        RunResult r = cli::run_zelkard(options_);
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    cli::ScratchFolder scratch_;
    RunOptions options_;
    // Kept after SetUp so that tests can compare saved files with what went into the image.
    std::vector<uint8_t> track_;
};

TEST_F(ZelkardCliTest, WithoutWordsItShowsTheUsagePages) {
    const RunResult r = run({});
    EXPECT_EQ(r.out, kBanner + kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

// zelkard /?, --help and -h: the help screen with the hosted PC's settings, status 0, nothing
// on standard error; every setting a user gives the hosted PC is named there.
TEST_F(ZelkardCliTest, HelpWordsShowTheHelpWithTheSettings) {
    const char* const settings[] = {
        "ZELKARD_FLOPPY0",    "ZELKARD_FLOPPY3",         "ZELKARD_FLOPPYn_DRIVE",
        "ZELKARD_HARDDISK1",  "ZELKARD_HARDDISK4",       "ZELKARD_HARDDISKn_CHS",
        "ZELKARD_DRIVE_L",    "ZELKARD_DRIVE_L_CLUSTER", "ZELKARD_DOS_VERSION",
        "ZELKARD_BOOT_DRIVE",
    };
    for (const char* word : {"/?", "--help", "-h", "--HELP"}) {
        SCOPED_TRACE(word);
        // The waiting "Y" would answer a key prompt, so the check below that no "Press <Enter>"
        // appears is what shows that help does not ask.
        const RunResult r = run({word}, "Y");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(0, std::string(kBanner).size()), kBanner);
        EXPECT_NE(r.out.find("\nREPAIR name.MBR "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Press <Enter>"), std::string::npos);
        for (const char* setting : settings) {
            EXPECT_NE(r.out.find(setting), std::string::npos) << "no " << setting;
        }
    }
}

TEST_F(ZelkardCliTest, UsagePagesTakeAnyKeyFromAPipe) {
    // SAVE without a drive falls back to the usage pages. The exact comparison also shows that the
    // piped "q" is not echoed.
    const RunResult r = run({"SAVE"}, "q");
    EXPECT_EQ(r.out, kBanner + kUsage);
    EXPECT_EQ(r.status, 1);
}

TEST_F(ZelkardCliTest, AMissingHardDiskIsNotValid) {
    const RunResult r = run({"save", "d:"});
    EXPECT_EQ(r.out, kBanner + std::string("Drive specified was not valid\n\n") + kUsage);
    EXPECT_EQ(r.status, 1);
}

TEST_F(ZelkardCliTest, NoFloppyDriveAtAllIsNotValid) {
    // SetUp gives A: a folder, yet REPAIR still finds no drive: the folder serves files by name,
    // while the physical drive comes from the floppy settings.
    const RunResult r = run({"REPAIR", "A:"});
    EXPECT_EQ(r.out, kBanner + std::string("Drive specified was not valid\n\n") + kUsage);
    EXPECT_EQ(r.status, 1);
}

TEST_F(ZelkardCliTest, SaveOfTheHardDiskAnnouncesItselfAndWritesTheTrack) {
    const RunResult r = run({"SAVE", "C:"}, "a:\\track.sav\n");
    const std::string announced = std::string(kBanner) +
                                  "Performing SAVE of the physical hard drive 1.\n\n" +
                                  zelkard_texts::kNamePrompt;
    EXPECT_EQ(r.out.substr(0, announced.size()), announced);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The name typed in lower case arrives in the folder in upper case, which matters on a host
    // whose file names are case sensitive.
    const std::vector<uint8_t> saved = scratch_.read("a/TRACK.SAV");
    // The file may be longer than the track, so its front is compared; the size check must stop
    // the test first, or the iterator range would run past the end.
    ASSERT_GE(saved.size(), track_.size());
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 63 * 512), track_);
}

TEST_F(ZelkardCliTest, EndOfInputAtTheNamePromptWritesNothing) {
    const RunResult r = run({"SAVE", "1"});
    const std::string expected = std::string(kBanner) +
                                 "Performing SAVE of the physical hard drive 1.\n\n" +
                                 zelkard_texts::kNamePrompt + "\nNo answer: the input has ended.\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.at("a")));
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.at("c")));
}

TEST_F(ZelkardCliTest, AnEmptyFloppyDriveCannotBeRead) {
    // A drive type without an image makes a drive with no disk in it. The read error then comes
    // both before and after the announcement, and the expected output holds no name prompt, so the
    // file name in the input is not asked for.
    options_.environment["ZELKARD_FLOPPY0_DRIVE"] = "1.44M";
    const RunResult r = run({"SAVE", "A:"}, "c:\\floppy.sav\n");
    EXPECT_EQ(r.out, std::string(kBanner) + "Error reading disk in drive A:\n" +
                         "Performing SAVE of the A drive.\n\n" +
                         "Error reading disk in drive A:\n" + "RFT(): [-32768]\n" +
                         "Error reading disk \n");
    EXPECT_EQ(r.status, 5);
}

TEST_F(ZelkardCliTest, ARepairDeclinedWithAKeyFromThePipeLeavesTheFloppyAlone) {
    const std::vector<uint8_t> floppy = disk_pattern(1474560, 3);
    options_.environment["ZELKARD_FLOPPY0"] = scratch_.write("fd.img", floppy);
    // The name is a line ended by its newline, and the last "n" is a single key with no newline
    // behind it.
    const RunResult r = run({"REPAIR", "A:"}, "c:\\fd.sav\nn");
    const std::string end = "Are you certain you wish to repair the disk? No\nRepair aborted\n";
    // With shorter output the subtraction below would wrap around and substr would throw.
    ASSERT_GE(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(scratch_.read("fd.img"), floppy);
    // The rescue file is written before the question, so it exists although the repair was
    // declined: 18 sectors * 512 = 9216 bytes.
    EXPECT_EQ(scratch_.read("c/FD.SAV"),
              std::vector<uint8_t>(floppy.begin(), floppy.begin() + 9216));
}

TEST_F(ZelkardCliTest, TheSavedTrackFollowsTheDiskInTheDrive) {
    struct Case {
        std::map<std::string, std::string> settings;
        std::vector<std::string> words;
        uint64_t image_size;
        size_t track_bytes;
    };
    // The image size sets the track length, not the drive type: 737,280 bytes are 80 cylinders * 2
    // heads * 9 sectors * 512, so 9 sectors are saved even in a 1.44M drive.
    const Case cases[] = {
        {{{"ZELKARD_FLOPPY0_DRIVE", "1.44M"}}, {"SAVE", "A:"}, 737280, 9 * 512},
        {{}, {"SAVE", "A:"}, 1474560, 18 * 512},
        {{{"ZELKARD_FLOPPY0_DRIVE", "2.88M"}}, {"SAVE", "A:"}, 1474560, 18 * 512},
        {{{"ZELKARD_FLOPPY0_DRIVE", "1.2M"}}, {"SAVE", "A:"}, 368640, 9 * 512},
        {{}, {"SAVE", "A:"}, 2949120, 36 * 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image_size << " " << c.track_bytes);
        std::vector<uint8_t> disk = disk_pattern(static_cast<size_t>(c.image_size), 5);
        // A copy for each case, so that the drive type of one case does not stay set for the next,
        // which may expect none.
        RunOptions options = options_;
        options.environment["ZELKARD_FLOPPY0"] = scratch_.write("fd.img", disk);
        for (const auto& [name, value] : c.settings) {
            options.environment[name] = value;
        }
        options.arguments = c.words;
        options.input = "C:\\FD.SAV\n";
        // Removes the file of the previous case, which could otherwise pass for this one's;
        // removing a missing file is no error.
        std::filesystem::remove(scratch_.at("c/FD.SAV"));
        const RunResult r = cli::run_zelkard(options);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(
            scratch_.read("c/FD.SAV"),
            std::vector<uint8_t>(disk.begin(), disk.begin() + static_cast<long>(c.track_bytes)));
    }
}

TEST_F(ZelkardCliTest, AGivenGeometryDecidesTheHardDiskTrack) {
    // 17 sectors a track instead of 63, so the compared track is 17 * 512 = 8704 bytes.
    options_.environment["ZELKARD_HARDDISK1_CHS"] = "100/4/17";
    const RunResult r = run({"SAVE", "C:"}, "A:\\HD.SAV\n");
    EXPECT_EQ(r.status, 0);
    const std::vector<uint8_t> saved = scratch_.read("a/HD.SAV");
    ASSERT_GE(saved.size(), 17u * 512);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 17 * 512),
              std::vector<uint8_t>(track_.begin(), track_.begin() + 17 * 512));
}

// Letters from C: and digits from 1 name the hard disks in BIOS order, each its own image.
TEST_F(ZelkardCliTest, DriveWordsNameTheHardDisksInOrder) {
    // Seed 200 against 7 makes the two disks differ from the first byte, so a mixed-up drive
    // shows.
    const std::vector<uint8_t> second_track = disk_pattern(63 * 512, 200);
    scratch_.write("hd2.img", second_track);
    std::filesystem::resize_file(scratch_.at("hd2.img"), kTenMegabytes);
    options_.environment["ZELKARD_HARDDISK2"] = scratch_.at("hd2.img");
    struct Case {
        std::vector<std::string> words;
        std::string described;
        const std::vector<uint8_t>* track;
    };
    const Case cases[] = {
        {{"SAVE", "C:"}, "physical hard drive 1", &track_},
        {{"save", "1"}, "physical hard drive 1", &track_},
        {{"SAVE", "d"}, "physical hard drive 2", &second_track},
        {{"SAVE", "2"}, "physical hard drive 2", &second_track},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[1]);
        std::filesystem::remove(scratch_.at("a/HD.SAV"));
        const RunResult r = run(c.words, "A:\\HD.SAV\n");
        EXPECT_EQ(r.status, 0);
        const std::string announced =
            std::string(kBanner) + "Performing SAVE of the " + c.described + ".\n\n";
        EXPECT_EQ(r.out.substr(0, announced.size()), announced);
        const std::vector<uint8_t> saved = scratch_.read("a/HD.SAV");
        ASSERT_GE(saved.size(), c.track->size());
        EXPECT_TRUE(std::equal(c.track->begin(), c.track->end(), saved.begin()));
    }
}

TEST_F(ZelkardCliTest, ASettingThatCannotBeUsedIsNamedBeforeAnythingElse) {
    struct Case {
        std::string name;
        std::string value;
        std::string start;
    };
    // Only the start of each message is compared. The last name is misspelt: an unknown ZELKARD_
    // name is refused, not ignored.
    const Case cases[] = {
        {"ZELKARD_FLOPPY0", scratch_.at("none.img"), "zelkard: ZELKARD_FLOPPY0: cannot open"},
        {"ZELKARD_HARDDISK1_CHS", "0/16/63", "zelkard: ZELKARD_HARDDISK1_CHS: '0/16/63'"},
        {"ZELKARD_DRIVE_Q", scratch_.at("nowhere"), "zelkard: ZELKARD_DRIVE_Q: cannot use"},
        {"ZELKARD_FLOPY0", "x", "zelkard: ZELKARD_FLOPY0: unknown setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options = options_;
        options.environment[c.name] = c.value;
        options.arguments = {"SAVE", "C:"};
        const RunResult r = cli::run_zelkard(options);
        // Not even the banner is printed, so the settings are checked before the first output.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.start.size()), c.start);
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(ZelkardCliTest, TheHarnessEndsAProgramAtItsTimeLimit) {
    // Fresh options and a direct call, because run() would report the expected timeout as a
    // failure. The sleep of 5 seconds far outlasts the 200 ms limit.
    RunOptions options;
    options.arguments = {"5"};
    options.time_limit = std::chrono::milliseconds(200);
    const RunResult r = cli::run_program("/bin/sleep", options);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.status, -1);
}

}  // namespace
