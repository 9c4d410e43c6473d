// The dispatcher on the fake PC: which command lines run which command on which drive.
//
// A command's own work belongs to its flow; these tests compare the output only up to and
// including the line that announces the work, and the status only where the dispatcher
// decides it before any flow runs.
#include "bootrec/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bootrec/help_screen.h"
#include "pc/fake/fake_pc_fixture.h"
#include "zelkard_texts.h"

namespace {

namespace fake = pc::fake;
using zelkard_texts::kBanner;
using zelkard_texts::kUsageFirstPage;
using zelkard_texts::kUsageSecondPage;

const std::string kUsage = std::string(kUsageFirstPage) + kUsageSecondPage;
const std::string kNotValid = "Drive specified was not valid\n\n";

// Floppy units A: and B: (1.44M, with disks), unit 2 (a 720K drive with a disk) and two
// hard disks.
void five_drive_machine() {
    fake::add_floppy_drive(0, pc::FloppyFormat::f1440k);
    fake::insert_floppy(0, pc::FloppyFormat::f1440k);
    fake::add_floppy_drive(1, pc::FloppyFormat::f1440k);
    fake::insert_floppy(1, pc::FloppyFormat::f1440k);
    fake::add_floppy_drive(2, pc::FloppyFormat::f720k);
    fake::insert_floppy(2, pc::FloppyFormat::f720k);
    fake::add_hard_disk(1024, 16, 63);
    fake::add_hard_disk(512, 16, 63);
}

int run_zelkard(const std::vector<std::string>& words) {
    std::vector<std::string> storage = {"ZELKARD"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    return fake::run_to_exit([&] { zelkard_main(static_cast<int>(storage.size()), argv.data()); });
}

// The file name every flow that asks for one is given.
constexpr const char* kSaveFile = "C:\\RUN.SAV";

// Whether the run left the first hard disk's first track in kSaveFile with more behind it: the
// rescue record that only SAVE of a hard disk puts there.
bool saved_track_and_rescue_record() {
    const std::vector<uint8_t> file = fake::file_bytes(kSaveFile);
    std::vector<uint8_t> track;
    for (uint8_t s = 1; s <= 63; ++s) {
        const std::vector<uint8_t> one = fake::sector(0x80, 0, 0, s);
        track.insert(track.end(), one.begin(), one.end());
    }
    return file.size() > track.size() && std::equal(track.begin(), track.end(), file.begin());
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        text += w + " ";
    }
    return text;
}

using CommandLineTest = fake::FakePcTest;

// The lines that a flow is handed over after, with the line announcing the flow.
TEST_F(CommandLineTest, CommandLinesReachTheirFlowWithTheirDrive) {
    struct Case {
        std::vector<std::string> words;
        std::string announcement;
        bool hard_disk_save;
    };
    const Case cases[] = {
        {{"save", "c:"}, "Performing SAVE of the physical hard drive 1.\n\n", true},
        {{"SaVe", "C"}, "Performing SAVE of the physical hard drive 1.\n\n", true},
        {{"UNDO", "2"}, "Performing UNDO of the physical hard drive 2.\n\n", false},
        {{"REPAIR", "12"}, "Performing REPAIR of the physical hard drive 1.\n\n", false},
        {{"REPAIR", "D:"}, "Performing REPAIR of the physical hard drive 2.\n\n", false},
        {{"REPAIR", "FLOPPY", "3"}, "Performing REPAIR of the physical floppy 2.\n\n", false},
        {{"SAVE", "A:", "2"}, "Performing SAVE of the B drive.\n\n", false},
        {{"SAVE", "C:", "EXTRA"}, "Performing SAVE of the physical hard drive 1.\n\n", true},
        {{"SAVE", "b"}, "Performing SAVE of the B drive.\n\n", false},
        {{"SAVE", "-"}, "Performing SAVE of the A drive.\n\n", false},
        {{"SAVE", "X.MBR"}, "Performing SAVE of the A drive.\n\n", false},
        {{"REPAIR", "X.MBR"}, "Using file X.MBR for restore of MBR.\n", false},
        {{"repair", "a:\\fix.mbr"}, "Using file A:\\FIX.MBR for restore of MBR.\n", false},
        {{"REPAIR", "C:", "X.MBR"}, "Performing REPAIR of the physical hard drive 1.\n\n", false},
        {{"INSTALL"}, "Creating rescue file of critical areas.\n\n", false},
        {{"FIND"}, "Searching for previously saved MBR.\n\n", false},
        {{"RESCUE", "CREATE"}, "Creating rescue file of critical areas.\n\n", false},
        {{"RESCUE", "CREATE", "A:"}, "Creating rescue file of critical areas.\n\n", false},
        {{"rescue", "restore"}, "Repair system with rescue file.\n\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        fake::reset();
        five_drive_machine();
        fake::add_input(std::string(kSaveFile) + "\n");
        run_zelkard(c.words);
        const std::string expected = kBanner + c.announcement;
        EXPECT_EQ(fake::output().substr(0, expected.size()), expected);
        EXPECT_EQ(saved_track_and_rescue_record(), c.hard_disk_save);
    }
}

TEST_F(CommandLineTest, RefusedCommandLinesShowTheUsagePages) {
    struct Case {
        std::vector<std::string> words;
        std::string before_usage;
    };
    const Case cases[] = {
        {{}, ""},
        {{"SAVE"}, ""},
        {{"UNDO"}, ""},
        {{"REPAIR"}, ""},
        {{"FORMAT", "C:"}, ""},
        {{"SAVES", "C:"}, ""},
        {{"RESCUE"}, ""},
        {{"RESCUE", "CREATE", "A:", "X"}, ""},
        {{"SAVE", "C:", "1", "X"}, ""},
        {{"REPAIR", "FLOPPY"}, ""},     // the floppy number never came
        {{"SAVE", "0"}, kNotValid},     // digit 0 names drive 7Fh, a floppy unit that is not there
        {{"UNDO", "Z:"}, kNotValid},    // Z: is hard disk 97h
        {{"SAVE", "E:"}, kNotValid},    // no third hard disk
        {{"INSTALL", "3"}, kNotValid},  // INSTALL does not use the drive, but it is checked
        {{"SAVE", "FLOPPY", "5"}, kNotValid},
        {{"SAVE", "A:", "0"}, kNotValid},  // floppy number 0 is unit FFFFh
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        fake::reset();
        five_drive_machine();
        EXPECT_EQ(run_zelkard(c.words), 1);
        EXPECT_EQ(fake::output(), kBanner + c.before_usage + kUsage);
    }
}

// The drive word's first character alone names the drive that is checked.
TEST_F(CommandLineTest, DriveWordsNameTheDriveThatIsChecked) {
    struct Case {
        std::vector<std::string> words;
        int checked;  // DL of the first type query
    };
    const Case cases[] = {
        {{"SAVE", "A"}, 0x00},           {{"SAVE", "b:"}, 0x01}, {{"SAVE", "C"}, 0x80},
        {{"SAVE", "D"}, 0x81},           {{"SAVE", "Z:"}, 0x97}, {{"SAVE", "0"}, 0x7F},
        {{"SAVE", "1"}, 0x80},           {{"SAVE", "9"}, 0x88},  {{"SAVE", "FLOPPY", "1"}, 0x00},
        {{"SAVE", "FLOPPY", "4"}, 0x03}, {{"SAVE", "\\"}, 0x00}, {{"INSTALL", "~"}, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        fake::reset();
        run_zelkard(c.words);
        ASSERT_FALSE(fake::int13_log().empty());
        EXPECT_EQ(fake::int13_log().front().in.ah, 0x15);
        EXPECT_EQ(fake::int13_log().front().in.dl, c.checked);
    }
}

TEST_F(CommandLineTest, RescueCreateHandsItsThirdWordAsTheDestination) {
    struct Case {
        std::vector<std::string> words;
        bool on_a;  // the rescue file was written to A:
    };
    const Case cases[] = {
        {{"RESCUE", "CREATE", "a:"}, true},
        {{"RESCUE", "CREATE"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        fake::reset();
        five_drive_machine();
        EXPECT_EQ(run_zelkard(c.words), 0);
        EXPECT_EQ(fake::file_present("A:\\RESCUE.DAT"), c.on_a);
    }
}

TEST_F(CommandLineTest, TheSecondHardDiskIsRefusedWhenTheBiosAnswersNoDrive) {
    five_drive_machine();
    pc::faults::arm(pc::faults::on_int13(0x15).drive(0x81).always().type(0));
    EXPECT_EQ(run_zelkard({"REPAIR", "D:"}), 1);
    EXPECT_EQ(fake::output(), kBanner + kNotValid + kUsage);
    EXPECT_EQ(fake::int13_count(0x02), 0);
}

TEST_F(CommandLineTest, AFailedTypeQueryOfAHardDiskPassesTheCheck) {
    five_drive_machine();
    pc::faults::arm(pc::faults::on_int13(0x15).drive(0x80).always().status(0x01));
    run_zelkard({"SAVE", "1"});
    const std::string expected =
        std::string(kBanner) + "Performing SAVE of the physical hard drive 1.\n\n";
    EXPECT_EQ(fake::output().substr(0, expected.size()), expected);
}

TEST_F(CommandLineTest, AnUnknownRescueWordShowsTheUsagePages) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"RESCUE", "RESTOR"}, {"RESCUE", "FOO", "BAR"}}) {
        SCOPED_TRACE(words[1]);
        fake::reset();
        five_drive_machine();
        EXPECT_EQ(run_zelkard(words), 1);
        EXPECT_EQ(fake::output(), std::string(kBanner) + kUsage);
        EXPECT_EQ(fake::int13_count(0x03), 0);
    }
}

TEST_F(CommandLineTest, TheDriveWordChecksOnlyItsCandidate) {
    five_drive_machine();
    run_zelkard({"UNDO", "2"});
    ASSERT_FALSE(fake::int13_log().empty());
    EXPECT_EQ(fake::int13_log().front().in.ah, 0x15);
    EXPECT_EQ(fake::int13_log().front().in.dl, 0x81);
}

TEST_F(CommandLineTest, AFloppyThatTheBiosCallsMissingEndsWithItsOwnMessage) {
    five_drive_machine();
    pc::faults::arm(pc::faults::on_int13(0x15).drive(1).skip(1).type(0));
    EXPECT_EQ(run_zelkard({"SAVE", "B:"}), 1);
    EXPECT_EQ(fake::output(), std::string(kBanner) + "Drive B: does not exist.\n");
}

TEST_F(CommandLineTest, RepairFileNamesLongerThanTheBufferAreRefused) {
    five_drive_machine();
    const std::string longest = std::string(251, 'N') + ".MBR";  // 255 characters
    run_zelkard({"REPAIR", longest});
    const std::string accepted =
        std::string(kBanner) + "Using file " + longest + " for restore of MBR.\n";
    EXPECT_EQ(fake::output().substr(0, accepted.size()), accepted);

    fake::reset();
    five_drive_machine();
    EXPECT_EQ(run_zelkard({"REPAIR", longest + "X"}), 1);
    EXPECT_EQ(fake::output(),
              std::string(kBanner) +
                  "The repair file name is too long: at most 255 characters are allowed.\n");
}

}  // namespace

namespace {

// Every flow that fails has said why; the run then ends with status 1, and a flow that did
// its work ends with 0.
// The first hard disk of a case: readable with a rescue record on it, every read of it
// failing, or not read by the flow at all.
enum class first_disk { with_rescue_record, unreadable, not_read };

TEST_F(CommandLineTest, AFlowThatFailsEndsTheRunWithStatus1) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        const char* input;
        first_disk disk;
        int status;
        const char* last_line;
    };
    const Case cases[] = {
        {"SAVE to a missing folder",
         {"SAVE", "A:"},
         "C:\\NO\\T.SAV\n",
         first_disk::not_read,
         1,
         "Error opening 'C:\\NO\\T.SAV'\n"},
        {"SAVE done", {"SAVE", "A:"}, "C:\\T.SAV\n", first_disk::not_read, 0, "rescue file: "},
        {"UNDO of a missing file",
         {"UNDO", "A:"},
         "C:\\NONE.SAV\n",
         first_disk::not_read,
         1,
         "Error opening 'C:\\NONE.SAV'\n"},
        {"RESCUE RESTORE of a missing file",
         {"RESCUE", "RESTORE"},
         "C:\\NONE.DAT\n",
         first_disk::not_read,
         1,
         "Error opening 'C:\\NONE.DAT'\n"},
        {"INSTALL without a readable disk",
         {"INSTALL"},
         "",
         first_disk::unreadable,
         1,
         "The rescue data hold no boot record: no rescue file was written.\n"},
        {"INSTALL done",
         {"INSTALL"},
         "",
         first_disk::with_rescue_record,
         0,
         "Read MBR @ Drive: 80\n"},
        {"FIND finds nothing",
         {"FIND"},
         "",
         first_disk::with_rescue_record,
         1,
         "\nNo saved MBR was found.\n"},
        {"FIND cannot read the disk",
         {"FIND"},
         "",
         first_disk::unreadable,
         1,
         "Cylinder:    0   \r\nError 0x10 reading cylinder 0: the search has stopped before the "
         "end of the disk.\n"},
        {"REPAIR with an invalid file",
         {"REPAIR", "C:\\X.MBR"},
         "",
         first_disk::not_read,
         1,
         "C:\\X.MBR is an invalid repair file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        fake::add_floppy_drive(0, pc::FloppyFormat::f1440k);
        fake::insert_floppy(0, pc::FloppyFormat::f1440k);
        fake::add_hard_disk(4, 16, 63);
        if (c.disk == first_disk::unreadable) {
            pc::faults::arm(pc::faults::on_int13(0x02).drive(0x80).always().status(0x10));
        }
        fake::put_file("C:\\X.MBR", "MBR and nothing more");
        fake::add_input(c.input);
        EXPECT_EQ(run_zelkard(c.words), c.status);
        const std::string out = fake::output();
        const std::string last = c.last_line;
        ASSERT_GE(out.size(), last.size());
        EXPECT_EQ(out.substr(out.size() - last.size()), last);
    }
}

}  // namespace

namespace {

// The first lines of the help screen's entries: every command with its words.
const char* const kHelpEntries[] = {
    "\nSAVE drive ",      "\nUNDO drive ",     "\nREPAIR drive ",
    "\nREPAIR name.MBR ", "\nINSTALL ",        "\nFIND ",
    "\nRESCUE CREATE [",  "\nRESCUE RESTORE ", "\n/? ",
};

// The banner and the help without a platform's part fit one DOS screen of 80 x 25 with the
// prompt after them.
void expect_one_screen(const std::string& output) {
    EXPECT_LE(std::count(output.begin(), output.end(), '\n'), 24) << output;
}

void expect_help_screen(const std::string& output) {
    ASSERT_EQ(output.substr(0, std::string(kBanner).size()), kBanner);
    EXPECT_NE(output.find("Usage:  ZELKARD command [words]"), std::string::npos) << output;
    for (const char* entry : kHelpEntries) {
        EXPECT_NE(output.find(entry), std::string::npos) << "no entry '" << entry << "'";
    }
    EXPECT_NE(output.find("C:\\VELDOR.SYS"), std::string::npos);
    EXPECT_NE(output.find("RESCUE.DAT"), std::string::npos);
    EXPECT_EQ(output.find("Press <Enter>"), std::string::npos) << "the help waits for a key";
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const size_t length = (end == std::string::npos ? output.size() : end) - start;
        EXPECT_LE(length, 79u) << "a line wider than the screen: " << output.substr(start, length);
        start = end == std::string::npos ? output.size() : end + 1;
    }
}

// "/?" shows the help on every platform, as the first word, with nothing read and status 0;
// the keys waiting at the console stay there.
TEST_F(CommandLineTest, SlashQuestionMarkShowsTheHelpScreen) {
    const std::vector<std::vector<std::string>> lines = {{"/?"}, {"/?", "SAVE", "C:"}};
    for (const std::vector<std::string>& words : lines) {
        SCOPED_TRACE(joined(words));
        fake::reset();
        five_drive_machine();
        fake::add_input("y\n");
        EXPECT_EQ(run_zelkard(words), 0);
        expect_help_screen(fake::output());
        expect_one_screen(fake::output());
        EXPECT_EQ(fake::remaining_input(), "y\n");
        EXPECT_TRUE(fake::int13_log().empty()) << "the help touched a disk";
    }
}

// The words a platform adds ask for the help there only; elsewhere they are wrong command
// words, and "/?" in another place is no help either.
TEST_F(CommandLineTest, APlatformsHelpWordsAndSettingsJoinTheHelpScreen) {
    const char* const words[] = {"--HELP", "-H", nullptr};
    const platform_help hosted{words, "Settings: ZELKARD_EXAMPLE.\n"};
    struct Case {
        std::vector<std::string> words;
        const platform_help* platform;
        bool help;
    };
    const Case cases[] = {
        {{"--help"}, &hosted, true},  {{"-h"}, &hosted, true},   {{"/?"}, &hosted, true},
        {{"--help"}, nullptr, false}, {{"-h"}, nullptr, false},  {{"RESCUE", "/?"}, &hosted, false},
        {{"-help"}, &hosted, false},  {{"/??"}, &hosted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words) + (c.platform != nullptr ? "(hosted)" : "(DOS)"));
        fake::reset();
        five_drive_machine();
        std::vector<std::string> storage = {"ZELKARD"};
        storage.insert(storage.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& s : storage) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        const int status = fake::run_to_exit(
            [&] { zelkard_main(static_cast<int>(storage.size()), argv.data(), c.platform); });
        const std::string& out = fake::output();
        if (c.help) {
            EXPECT_EQ(status, 0);
            expect_help_screen(out);
            EXPECT_EQ(out.substr(out.size() - 28), "\nSettings: ZELKARD_EXAMPLE.\n");
        } else {
            EXPECT_EQ(out.find("Usage:  ZELKARD command"), std::string::npos) << out;
            EXPECT_EQ(out.find("Settings:"), std::string::npos);
        }
    }
}

}  // namespace
