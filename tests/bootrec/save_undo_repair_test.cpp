// SAVE, UNDO and REPAIR on the fake PC: the saved-track file, the first sector put back, the
// confirmation and the hand-over to the standard boot record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "bootrec/commands.h"
#include "bootrec/drives.h"
#include "bootrec/standard_boot_records.h"
#include "pc/fake/fake_pc_fixture.h"
#include "tests/bootrec/saved_record_builders.h"
#include "tests/bootrec/zelkard_texts.h"

namespace {

namespace fake = pc::fake;
using Bytes = std::vector<uint8_t>;
using pc::FloppyFormat;
using testing::HasSubstr;

// SAVE and REPAIR print this text before they read a file name. The tests compare the output with
// it in full, so a stray blank line or an extra message fails them. UNDO asks with a different
// prompt, which its tests spell out themselves.
const std::string kNamePrompt = zelkard_texts::kNamePrompt;

// Fills the first track of `drive` (`sectors` sectors) and the sector behind it (head 1) with
// bytes that differ from sector to sector.
void fill_first_track(uint8_t drive, uint8_t sectors) {
    // BIOS sector numbers start at 1. Multiplying by the odd number 7 gives each sector its own
    // shift: sector 1 begins 7, 38, 69 and sector 2 begins 14, 45, 76, so a track saved in the
    // wrong order or with a repeated sector does not match.
    for (uint8_t s = 1; s <= sectors; ++s) {
        Bytes bytes(512);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 31 + s * 7);
        }
        fake::set_sector(drive, 0, 0, s, bytes);
    }
    // A save that runs past the end of head 0 picks up these 0xE5 bytes and no longer equals
    // first_track.
    fake::set_sector(drive, 0, 1, 1, Bytes(512, 0xE5));
}

// Sectors 1 to `sectors` of head 0, cylinder 0, one after the other.
Bytes first_track(uint8_t drive, uint8_t sectors) {
    // This reads the disk as it is now. A test that compares across a write has to take its copy
    // before it runs the flow.
    Bytes track;
    for (uint8_t s = 1; s <= sectors; ++s) {
        // The sector is held in a named copy because begin() and end() must belong to the same
        // object; two separate calls could give iterators into two different vectors.
        const Bytes one = fake::sector(drive, 0, 0, s);
        track.insert(track.end(), one.begin(), one.end());
    }
    return track;
}

// SAVE as the dispatcher makes it of a floppy drive and of a hard disk.
int16_t save_track(uint16_t drive) {
    return save_first_track(drive, save_contents::first_track);
}
// Both wrappers take only the drive, so that they fit the function pointer that
// FlowTest::returning expects, as undo_repair does by itself.
int16_t save_track_and_rescue_record(uint16_t drive) {
    return save_first_track(drive, save_contents::first_track_and_rescue_record);
}

// Each test sets up drives and files, queues all keystrokes with add_input, and only then runs the
// flow, since nothing can be typed while it runs. A flow that comes back goes through returning();
// one that ends the program is given to run_to_exit directly, which answers the exit status. Tests
// that loop over cases call fake::reset() for each case.
class FlowTest : public fake::FakePcTest {
protected:
    // Answers the unit as the drive number to pass to the flows: 0 is A:, 1 is B:. The track is
    // filled here, so callers need not call fill_first_track; the number of sectors comes from the
    // format's geometry.
    uint8_t floppy(FloppyFormat format, uint8_t unit = 0) {
        fake::add_floppy_drive(unit, format);
        fake::insert_floppy(unit, format);
        fill_first_track(unit, pc::floppy_geometry(format).sectors);
        return unit;
    }
    // Runs a flow that comes back; answers its result.
    static int16_t returning(int16_t (*flow)(uint16_t), uint16_t drive) {
        // No test expects -99, so a flow that ends the program before it can answer also fails the
        // caller's check of the result.
        int16_t result = -99;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that answers one.
        EXPECT_EQ(fake::run_to_exit([&] { result = flow(drive); }), fake::kReturnedWithoutExit);
        return result;
    }
};

TEST_F(FlowTest, SaveOfEachFloppyFormatWritesItsFirstTrack) {
    struct Case {
        FloppyFormat format;
        size_t bytes;
    };
    // The sizes are written out rather than taken from floppy_geometry, so that a wrong sector
    // count there shows up. Each is sectors times 512: 9 give 4608, 15 give 7680, 18 give 9216 and
    // 36 give 18432.
    const Case cases[] = {{FloppyFormat::f360k, 4608},
                          {FloppyFormat::f1200k, 7680},
                          {FloppyFormat::f720k, 4608},
                          {FloppyFormat::f1440k, 9216},
                          {FloppyFormat::f2880k, 18432}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pc::floppy_geometry(c.format).label));
        // A fresh PC for each format, so that the file and the output compared below belong to
        // this case alone.
        fake::reset();
        const uint8_t drive = floppy(c.format);
        // The name is typed in lower case and looked up in upper case below, so a save has to work
        // whichever way the user types it.
        fake::add_input("c:\\track.sav\n");
        EXPECT_EQ(returning(save_track, drive), 0);
        EXPECT_EQ(fake::file_bytes("C:\\TRACK.SAV"),
                  first_track(drive, static_cast<uint8_t>(c.bytes / 512)));
        EXPECT_EQ(fake::output(), kNamePrompt);
        // Memory taken for the track must be given back by the time SAVE returns.
        EXPECT_EQ(fake::memory_blocks_held(), 0);
    }
}

TEST_F(FlowTest, SaveOfAHardDiskWritesTheTrackThenTheRescueRecord) {
    const uint8_t drive = fake::add_hard_disk(20, 4, 63);
    fill_first_track(drive, 63);
    fake::add_input("C:\\HD.SAV\n");
    EXPECT_EQ(returning(save_track_and_rescue_record, drive), 0);
    const Bytes file = fake::file_bytes("C:\\HD.SAV");
    // ASSERT stops the test here on a wrong size; the iterator arithmetic below would otherwise
    // run past the end of a short file. 63 sectors of 512 bytes make the 32256.
    ASSERT_EQ(file.size(), 32256u + 2048u);  // the track, then one cluster of C:
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32256), first_track(drive, 63));
    // The rescue record starts with this mark, directly behind the last byte of the track.
    EXPECT_EQ(std::string(file.begin() + 32256, file.begin() + 32256 + 5), "MBRZK");
    // SAVE puts the rescue record into the named file only and must not leave one in the root of
    // C: as well.
    EXPECT_FALSE(fake::file_present("C:\\VELDOR.SYS"));
}

TEST_F(FlowTest, SaveOfAHardDiskWithoutParametersSavesFiveSectors) {
    const uint8_t drive = fake::add_hard_disk(20, 4, 17);
    fill_first_track(drive, 17);
    // INT 13h function 08h reports the drive's geometry. With that call failing, SAVE cannot learn
    // that the track has 17 sectors and falls back to five, which is 2560 bytes. The fault is
    // limited to 0x80, the first hard disk.
    pc::faults::arm(pc::faults::on_int13(0x08).drive(0x80).always().status(0x01));
    fake::add_input("C:\\HD.SAV\n");
    EXPECT_EQ(returning(save_track, drive), 0);
    EXPECT_EQ(fake::file_bytes("C:\\HD.SAV"), first_track(drive, 5));
}

TEST_F(FlowTest, SaveOverAnExistingFileAnsweredYesReplacesItWhole) {
    const uint8_t drive = floppy(FloppyFormat::f1440k);
    // The old file is longer than the 9216 bytes of the new one. Overwriting it without cutting it
    // off would leave 10784 bytes of 0x11 at the end.
    fake::put_file("C:\\OLD.SAV", Bytes(20000, 0x11));
    // The answer is a single key without Enter; either case of the letter is taken, here a small
    // one and in the next test a capital.
    fake::add_input("C:\\OLD.SAV\ny");
    EXPECT_EQ(returning(save_track, drive), 0);
    EXPECT_EQ(fake::file_bytes("C:\\OLD.SAV"), first_track(drive, 18));
    EXPECT_EQ(fake::output(), kNamePrompt +
                                  "\nFile 'C:\\OLD.SAV' already exists.  Do you want to "
                                  "overwrite it? Yes\n");
}

TEST_F(FlowTest, SaveOverAnExistingFileAnsweredNoAsksForAnotherName) {
    const uint8_t drive = floppy(FloppyFormat::f1440k);
    fake::put_file("C:\\OLD.SAV", Bytes(20000, 0x11));
    // The N is used up by the question alone, so the characters right after it are already the
    // second file name.
    fake::add_input("C:\\OLD.SAV\nNC:\\NEW.SAV\n");
    EXPECT_EQ(returning(save_track, drive), 0);
    EXPECT_EQ(fake::file_bytes("C:\\OLD.SAV"), Bytes(20000, 0x11));
    EXPECT_EQ(fake::file_bytes("C:\\NEW.SAV"), first_track(drive, 18));
    EXPECT_EQ(fake::output(), kNamePrompt +
                                  "\nFile 'C:\\OLD.SAV' already exists.  Do you want to "
                                  "overwrite it? No\nPlease enter another file name: ");
}

TEST_F(FlowTest, SaveOfAnUnreadableTrackEndsWithStatus5) {
    const uint8_t drive = floppy(FloppyFormat::f1440k);
    // Each INT 13h read (function 02h) fails, so retrying does not help.
    pc::faults::arm(pc::faults::on_int13(0x02).always().status(0x80));
    fake::add_input("C:\\TRACK.SAV\n");
    fake::clear_output();
    // This failure ends the program from inside SAVE, so there is no result to look at, only the
    // exit status.
    EXPECT_EQ(fake::run_to_exit([&] { save_track(drive); }), 5);
    // Only the end of the output is fixed, so what comes before these two lines is left open.
    EXPECT_THAT(fake::output(), testing::EndsWith("RFT(): [-32768]\nError reading disk \n"));
    EXPECT_FALSE(fake::file_present("C:\\TRACK.SAV"));
    EXPECT_EQ(fake::remaining_input(), "C:\\TRACK.SAV\n");  // no name was asked for
}

// A save file that cannot be written in full is named with the reason, and SAVE answers the
// failure of write_file.
TEST_F(FlowTest, ASaveFileThatCannotBeWrittenIsReported) {
    // room_on_a is the free space of a DOS drive A: that is added for the case; without a value no
    // such drive is set up. result is what SAVE hands back to its caller, not an exit status.
    struct Case {
        const char* what;
        const char* typed;
        std::optional<uint64_t> room_on_a;
        int16_t result;
        const char* line;
        const char* reason;
    };
    // A failed open answers 1 and a failed write 3. The track needs 9216 bytes, so 4000 bytes of
    // room let the file be opened but not filled.
    const Case cases[] = {
        {"missing folder", "C:\\NO\\SUCH\\DIR.SAV\n", std::nullopt, 1,
         "Error opening 'C:\\NO\\SUCH\\DIR.SAV'\n", "Reason: No such file or directory\n"},
        {"no such drive", "Q:\\T.SAV\n", std::nullopt, 1, "Error opening 'Q:\\T.SAV'\n",
         "Reason: No such file or directory\n"},
        {"disk full", "A:\\T.SAV\n", 4000, 3, "Error writing 'A:\\T.SAV'\n",
         "Reason: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        const uint8_t drive = floppy(FloppyFormat::f1440k);
        if (c.room_on_a) {
            fake::add_dos_drive('A', 1, c.room_on_a);
        }
        fake::add_input(c.typed);
        EXPECT_EQ(returning(save_track, drive), c.result);
        EXPECT_EQ(fake::output(), kNamePrompt + c.line);
        // The reason goes to the error output, apart from the line that names the file, so the two
        // are checked separately.
        EXPECT_EQ(fake::error_output(), c.reason);
        // The failure paths too must give back the track's memory.
        EXPECT_EQ(fake::memory_blocks_held(), 0);
    }
}

// SAVE of a hard disk whose save file takes the track but not the rescue record behind it.
TEST_F(FlowTest, ASaveFileWithoutRoomForTheRescueRecordIsReported) {
    const uint8_t drive = fake::add_hard_disk(20, 4, 17);
    fill_first_track(drive, 17);
    // The track takes 17 * 512 = 8704 bytes and leaves 100, too few for the record behind it. The
    // open and the first write succeed, and only the second write fails.
    fake::add_dos_drive('A', 1, 17 * 512 + 100);
    fake::add_input("A:\\HD.SAV\n");
    EXPECT_EQ(returning(save_track_and_rescue_record, drive), 3);
    EXPECT_THAT(fake::output(), testing::EndsWith("Error writing 'A:\\HD.SAV'\n"));
    EXPECT_EQ(fake::error_output(), "Reason: No space left on device\n");
}

TEST_F(FlowTest, UndoPutsTheFirst512BytesBack) {
    // The disk is deliberately not filled: its sectors stay zero, so the check of sector 2 below
    // shows whether UNDO wrote more than the first sector.
    const uint8_t drive = fake::add_hard_disk(20, 4, 17);
    // A save file of this disk: its first track (17 sectors), then a rescue record.
    Bytes saved(17 * 512);
    for (size_t i = 0; i < saved.size(); ++i) {
        saved[i] = static_cast<uint8_t>(i * 5 + 3);
    }
    records::append(saved, records::rescue_record({}, 2048));
    fake::put_file("C:\\HD.SAV", saved);
    fake::add_input("c:\\hd.sav\n");
    EXPECT_EQ(returning(undo_repair, drive), 0);
    EXPECT_EQ(fake::sector(drive, 0, 0, 1), Bytes(saved.begin(), saved.begin() + 512));
    EXPECT_EQ(fake::sector(drive, 0, 0, 2), Bytes(512, 0));  // the rest plays no part
    EXPECT_EQ(fake::output(),
              "Please enter the name of the rescue file: Drive successfully restored!\n");
}

TEST_F(FlowTest, UndoWithAnUnusableFileSaysWhyAndTouchesNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool present;
        int failing_call;  // 0 none, 1 the open, 2 the read
        const char* line;
        const char* reason;
    };
    // 511 bytes is one short of a whole sector, the nearest length that must fail. That case has
    // no system error behind it, so its reason is empty; the other three carry the text of an
    // errno.
    const Case cases[] = {
        {"511 bytes", Bytes(511, 0x42), true, 0,
         "C:\\HD.SAV is too short: it holds fewer than 512 bytes.\n", ""},
        {"missing",
         {},
         false,
         0,
         "Error opening 'C:\\HD.SAV'\n",
         "Reason: No such file or directory\n"},
        {"open refused", Bytes(512, 0x42), true, 1, "Error opening 'C:\\HD.SAV'\n",
         "Reason: Input/output error\n"},
        {"read error", Bytes(512, 0x42), true, 2, "Error reading 'C:\\HD.SAV'\n",
         "Reason: Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        const uint8_t drive = fake::add_hard_disk(20, 4, 17);
        fill_first_track(drive, 17);
        const Bytes before = first_track(drive, 17);
        if (c.present) {
            fake::put_file("C:\\HD.SAV", c.bytes);
        }
        if (c.failing_call != 0) {
            // The fault counts DOS file calls, so it relies on UNDO opening the file with its
            // first call and reading with its second. Another file call placed before them would
            // move the failure to a different step.
            pc::faults::arm(pc::faults::on_dos_file().nth(c.failing_call).fails_with(EIO));
        }
        fake::add_input("C:\\HD.SAV\n");
        // An unusable file makes UNDO return -1 to its caller; it does not end the program itself.
        EXPECT_EQ(returning(undo_repair, drive), -1);
        EXPECT_EQ(first_track(drive, 17), before);
        // Function 03h is the INT 13h write. Counting the calls also catches a write that puts
        // back the same bytes, which the comparison of the track would miss.
        EXPECT_EQ(fake::int13_count(0x03), 0);
        EXPECT_EQ(fake::output(),
                  std::string("Please enter the name of the rescue file: ") + c.line);
        EXPECT_EQ(fake::error_output(), c.reason);
    }
}

// UNDO takes only what SAVE or REPAIR wrote for a drive of this kind: the track's length (for
// a hard disk, perhaps followed by its rescue record) and, on a diskette, a boot sector that
// names no other format. Anything else is refused with one message, status 1 at the end of
// the run, and the disk is not written.
TEST_F(FlowTest, UndoRefusesFilesThatAreNoSaveFileOfTheDrive) {
    // Builds a floppy save file: filler for all sectors, then the format's own boot sector laid
    // over the first 512 bytes, which is where UNDO finds the format's parameters.
    const auto track_of = [](int16_t media, size_t sectors) {
        Bytes track(sectors * 512, 0xF6);
        build_floppy_boot_sector(media, track.data());
        return track;
    };
    const Bytes hard_disk_track(17 * 512, 0x33);
    Bytes hard_disk_save = hard_disk_track;
    records::append(hard_disk_save, records::rescue_record({}, 2048));
    // Its tail has the size that rescue_record was given above, so the length alone cannot tell
    // the two files apart; UNDO has to look at what follows the track.
    Bytes track_and_other = hard_disk_track;
    records::append(track_and_other, Bytes(2048, 0x44));
    const Bytes veldor_sys = records::rescue_record(
        records::rescue_entry(0x80, 0, records::master_boot_record(4, {})), 2048);
    // 4608 bytes is the length of a 720K track (9 * 512). The filler names no format, and that
    // must not count as naming a wrong one.
    const Bytes no_parameters(4608, 0x90);  // a boot sector without a BIOS parameter block

    struct Case {
        const char* what;
        std::optional<FloppyFormat> floppy;  // none: the hard disk
        Bytes file;
        const char* refusal;  // null when the file is put back
    };
    // These are the middle parts of the message: the file name goes before them and ": nothing was
    // written." after.
    const char* kSavedRecord = "holds a saved record, not a saved first track";
    const char* kNotHardDisk = "is not a save file of this hard disk";
    // The hard disk here has 17 sectors to a track, so 8704 bytes fit it while the 9216 of a 1.44M
    // track do not. 360K and 720K tracks are both 4608 bytes long, so only the boot sector can
    // tell them apart. Each kind of drive also has cases that must be accepted, so that a check
    // made too strict fails as well.
    const Case cases[] = {
        {"hard disk: C:\\VELDOR.SYS", std::nullopt, veldor_sys, kSavedRecord},
        {"hard disk: a plain record", std::nullopt,
         records::plain_record(records::patterned_sector(9)), kSavedRecord},
        {"hard disk: a 1.44M save file", std::nullopt, track_of(media_1440k, 18), kNotHardDisk},
        {"hard disk: any 1000 bytes", std::nullopt, Bytes(1000, 0x11), kNotHardDisk},
        {"hard disk: the track and other data", std::nullopt, track_and_other, kNotHardDisk},
        {"hard disk: the track alone", std::nullopt, hard_disk_track, nullptr},
        {"hard disk: the track and its rescue record", std::nullopt, hard_disk_save, nullptr},
        {"1.44M: a hard disk's save file", FloppyFormat::f1440k, hard_disk_save,
         "is not a save file of a 1.44M diskette"},
        {"1.44M: a 1.2M save file", FloppyFormat::f1440k, track_of(media_1200k, 15),
         "is not a save file of a 1.44M diskette"},
        {"1.44M: a rescue file", FloppyFormat::f1440k, veldor_sys, kSavedRecord},
        {"1.44M: its own save file", FloppyFormat::f1440k, track_of(media_1440k, 18), nullptr},
        {"720K: a 360K save file (same length)", FloppyFormat::f720k, track_of(media_360k, 9),
         "is not a save file of a 720K diskette"},
        {"720K: its own save file", FloppyFormat::f720k, track_of(media_720k, 9), nullptr},
        {"720K: a track without parameters", FloppyFormat::f720k, no_parameters, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        const uint8_t drive = c.floppy ? floppy(*c.floppy) : fake::add_hard_disk(20, 4, 17);
        // floppy() has already filled its own track; the hard disk needs it done here.
        if (!c.floppy) {
            fill_first_track(drive, 17);
        }
        const Bytes before = fake::sector(drive, 0, 0, 1);
        fake::put_file("C:\\T.SAV", c.file);
        fake::add_input("C:\\T.SAV\n");
        const int16_t result = returning(undo_repair, drive);
        const std::string prompt = "Please enter the name of the rescue file: ";
        if (c.refusal == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fake::sector(drive, 0, 0, 1), Bytes(c.file.begin(), c.file.begin() + 512));
            EXPECT_EQ(fake::output(), prompt + "Drive successfully restored!\n");
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(fake::int13_count(0x03), 0);
            EXPECT_EQ(fake::sector(drive, 0, 0, 1), before);
            EXPECT_EQ(fake::output(),
                      prompt + "C:\\T.SAV " + c.refusal + ": nothing was written.\n");
        }
        // The file must be closed on the refusals as well as after a restore.
        EXPECT_EQ(fake::open_handles(), 0);
    }
}

// A save file that is only read serves also when it is read-only.
TEST_F(FlowTest, UndoFromAReadOnlyFile) {
    const uint8_t drive = fake::add_hard_disk(20, 4, 17);
    // DOS refuses to open a read-only file for writing, so UNDO has to ask for read access only.
    // The length is that of this disk's track, as UNDO requires.
    fake::put_file("C:\\HD.SAV", Bytes(17 * 512, 0x42), pc::kAttrReadOnly);
    fake::add_input("C:\\HD.SAV\n");
    EXPECT_EQ(returning(undo_repair, drive), 0);
    EXPECT_EQ(fake::sector(drive, 0, 0, 1), Bytes(512, 0x42));
}

TEST_F(FlowTest, UndoThatCannotWriteEndsWithStatus1) {
    const uint8_t drive = floppy(FloppyFormat::f1440k);
    // 9216 bytes match a 1.44M track and the filler names no other format, so the file is accepted
    // and the flow gets as far as the write.
    fake::put_file("C:\\A.SAV", Bytes(9216, 0x42));
    pc::faults::arm(pc::faults::on_int13(0x03).always().status(0x03));
    fake::add_input("C:\\A.SAV\n");
    // Unlike an unusable file, a failed disk write ends the program with status 1 instead of
    // returning -1.
    EXPECT_EQ(fake::run_to_exit([&] { undo_repair(drive); }), 1);
    EXPECT_EQ(fake::output(),
              "Please enter the name of the rescue file: Error writing to "
              "wDrive (0x03).\n");
}

TEST_F(FlowTest, RepairDeclinedKeepsTheSaveFileAndEndsWithStatus1) {
    const uint8_t drive = floppy(FloppyFormat::f1440k);
    const Bytes before = first_track(drive, 18);
    // The newline ends the file name, and the n that follows answers the question with one key.
    fake::add_input("C:\\A.SAV\nn");
    EXPECT_EQ(fake::run_to_exit([&] { confirm_repair(drive); }), 1);
    // REPAIR writes the backup before it asks, so declining leaves a complete save file behind.
    EXPECT_EQ(fake::file_bytes("C:\\A.SAV"), first_track(drive, 18));
    EXPECT_EQ(first_track(drive, 18), before);
    EXPECT_EQ(fake::int13_count(0x03), 0);
    EXPECT_EQ(fake::output(),
              kNamePrompt + "Are you certain you wish to repair the disk? No\nRepair aborted\n");
}

TEST_F(FlowTest, RepairAnsweredWithAnotherKeyWritesNothing) {
    const uint8_t drive = floppy(FloppyFormat::f1440k);
    const Bytes before = first_track(drive, 18);
    // The second newline is the answer itself: a key that is neither Y nor N counts as invalid and
    // ends the run just as a no does.
    fake::add_input("C:\\A.SAV\n\n");
    EXPECT_EQ(fake::run_to_exit([&] { confirm_repair(drive); }), 1);
    EXPECT_THAT(fake::output(), testing::EndsWith("disk? \n \nInvalid response\n"));
    EXPECT_EQ(first_track(drive, 18), before);
    EXPECT_EQ(fake::int13_count(0x03), 0);
}

TEST_F(FlowTest, RepairOfAFloppyWritesItsFormatsBootSector) {
    struct Case {
        FloppyFormat format;
        uint8_t unit;
        int16_t media;
        const char* line;
    };
    // The drive letter in the message is counted from the unit, so unit 2 is called C: although
    // the save file goes to the DOS drive C:. The units differ from the media numbers, so mixing
    // up the two shows.
    const Case cases[] = {
        {FloppyFormat::f1440k, 0, 3, "Writing a standard 1.44M boot sector to drive A:\n"},
        {FloppyFormat::f360k, 1, 0, "Writing a standard 360K boot sector to drive B:\n"},
        {FloppyFormat::f2880k, 2, 4, "Writing a standard 2.88M boot sector to drive C:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake::reset();
        const uint8_t drive = floppy(c.format, c.unit);
        // Taken before the run, because sector 1 is about to be replaced and the save file must
        // hold its old content.
        const Bytes old_track = first_track(drive, pc::floppy_geometry(c.format).sectors);
        fake::add_input("C:\\A.SAV\nY");
        // REPAIR ends the program on success too, with status 0, so returning() cannot be used
        // here.
        EXPECT_EQ(fake::run_to_exit([&] { confirm_repair(drive); }), 0);
        Bytes standard(512);
        // The expected sector comes from the builder itself, so this checks that the right format
        // was chosen and written unchanged, not the bytes the builder makes.
        build_floppy_boot_sector(c.media, standard.data());
        EXPECT_EQ(fake::sector(drive, 0, 0, 1), standard);
        // Only the boot sector is replaced; the sector behind it keeps its old bytes.
        EXPECT_EQ(fake::sector(drive, 0, 0, 2),
                  Bytes(old_track.begin() + 512, old_track.begin() + 1024));
        EXPECT_EQ(fake::file_bytes("C:\\A.SAV"), old_track);
        EXPECT_EQ(fake::output(),
                  kNamePrompt + "Are you certain you wish to repair the disk? Yes\n" + c.line);
    }
}

// Without a whole backup nothing is written to the disk: REPAIR stops before its question.
TEST_F(FlowTest, RepairStopsWhenTheSaveFileCannotBeWritten) {
    struct Case {
        const char* what;
        const char* typed;
        std::optional<uint64_t> room_on_a;
        const char* line;
    };
    // The Y is queued in advance: if REPAIR went on to its question after a failed save, it would
    // find its consent there and write. 9000 bytes of room are just short of the 9216 needed.
    const Case cases[] = {
        {"missing folder", "C:\\NO\\SUCH\\DIR.SAV\nY", std::nullopt,
         "Error opening 'C:\\NO\\SUCH\\DIR.SAV'\n"},
        {"disk full", "A:\\T.SAV\nY", 9000, "Error writing 'A:\\T.SAV'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        const uint8_t drive = floppy(FloppyFormat::f1440k);
        const Bytes before = first_track(drive, 18);
        if (c.room_on_a) {
            fake::add_dos_drive('A', 1, c.room_on_a);
        }
        fake::add_input(c.typed);
        // REPAIR ends with status 1 for both cases, although SAVE itself answers 1 for the failed
        // open and 3 for the failed write.
        EXPECT_EQ(fake::run_to_exit([&] { confirm_repair(drive); }), 1);
        EXPECT_EQ(first_track(drive, 18), before);
        EXPECT_EQ(fake::int13_count(0x03), 0);
        EXPECT_EQ(fake::output(), kNamePrompt + c.line + "Repair aborted\n");
        EXPECT_EQ(fake::remaining_input(), "Y");  // the question was never asked
    }
}

TEST_F(FlowTest, RepairOfAWriteProtectedFloppyEndsWithTheWriteError) {
    fake::add_floppy_drive(1, FloppyFormat::f720k);
    // The last argument makes the diskette write-protected, which floppy() cannot do. Reading
    // still works, so the save and the question go through and only the boot sector write fails,
    // with BIOS status 03h.
    fake::insert_floppy(1, FloppyFormat::f720k, true);
    fake::add_input("C:\\B.SAV\nY");
    EXPECT_EQ(fake::run_to_exit([&] { confirm_repair(1); }), 1);
    EXPECT_THAT(fake::output(), testing::EndsWith("Writing a standard 720K boot sector to "
                                                  "drive B:\nError 0x03 on drive B.\n"));
}

TEST_F(FlowTest, RepairOfAHardDiskSavesOnlyTheTrack) {
    const uint8_t drive = fake::add_hard_disk(20, 4, 63);
    fill_first_track(drive, 63);
    fake::set_boot_drive(1);
    fake::add_input("C:\\HD.SAV\nN");
    EXPECT_EQ(fake::run_to_exit([&] { confirm_repair(drive); }), 1);
    // The exact comparison with 63 sectors shows that no rescue record follows the track, unlike
    // in a file made by save_track_and_rescue_record.
    EXPECT_EQ(fake::file_bytes("C:\\HD.SAV"), first_track(drive, 63));
    EXPECT_FALSE(fake::file_present("C:\\VELDOR.SYS"));
}

TEST_F(FlowTest, RepairOfAFloppyDriveThatHasGoneWritesNothing) {
    // The drive answered when the command line was read; by the time of the write it is gone.
    pc::faults::arm(pc::faults::on_int13(0x15).drive(1).always().type(0));
    // Called directly, without the save and the question of confirm_repair, so that only the check
    // made just before the write is tested. INT 13h function 15h answers type 0 for a drive that
    // is not there.
    EXPECT_EQ(fake::run_to_exit([] { write_standard_boot_record(1); }), 1);
    EXPECT_EQ(fake::output(), "Drive B: does not exist.\n");
    EXPECT_EQ(fake::int13_count(0x03), 0);
}

}  // namespace
