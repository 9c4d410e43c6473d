// Whole-file transfers on the fake PC's DOS files.
#include "bootrec/file_transfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "pc/fake/fake_pc_fixture.h"

namespace {

namespace fake = pc::fake;
using FileTransferTest = fake::FakePcTest;

std::vector<uint8_t> transferred_contents(size_t count, uint8_t seed) {
    std::vector<uint8_t> v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i] = static_cast<uint8_t>(seed + i);
    }
    return v;
}

TEST_F(FileTransferTest, WriteWithoutAppendReplacesTheWholeFile) {
    fake::put_file("C:\\TRACK.SAV", transferred_contents(9216, 1));
    const std::vector<uint8_t> data = transferred_contents(512, 7);
    EXPECT_EQ(write_file("c:\\track.sav", false, data.data(), 512), 0);
    EXPECT_EQ(fake::file_bytes("C:\\TRACK.SAV"), data);
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST_F(FileTransferTest, WriteCreatesAMissingFile) {
    const std::vector<uint8_t> data = transferred_contents(100, 3);
    EXPECT_EQ(write_file("A:\\NEW.DAT", false, data.data(), 100), 0);
    EXPECT_EQ(fake::file_bytes("A:\\NEW.DAT"), data);
}

TEST_F(FileTransferTest, AppendAddsAtTheEndAndNeverCreates) {
    const std::vector<uint8_t> data = transferred_contents(10, 3);
    EXPECT_EQ(write_file("C:\\MISSING.DAT", true, data.data(), 10), 1);
    EXPECT_FALSE(fake::file_present("C:\\MISSING.DAT"));

    fake::put_file("C:\\HAVE.DAT", transferred_contents(4, 0));
    EXPECT_EQ(write_file("C:\\HAVE.DAT", true, data.data(), 10), 0);
    std::vector<uint8_t> expected = transferred_contents(4, 0);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(fake::file_bytes("C:\\HAVE.DAT"), expected);
}

TEST_F(FileTransferTest, FullDiskGivesThreeAndKeepsWhatWasWritten) {
    fake::add_dos_drive('A', 1, 300);
    const std::vector<uint8_t> data = transferred_contents(512, 1);
    EXPECT_EQ(write_file("A:\\FULL.DAT", false, data.data(), 512), 3);
    EXPECT_EQ(fake::file_bytes("A:\\FULL.DAT"), transferred_contents(300, 1));
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST_F(FileTransferTest, WriteToAReadOnlyFileOrAMissingPlaceFailsToOpen) {
    fake::put_file("C:\\LOCKED.DAT", transferred_contents(4, 0), pc::kAttrReadOnly);
    const std::vector<uint8_t> data = transferred_contents(8, 1);
    EXPECT_EQ(write_file("C:\\LOCKED.DAT", false, data.data(), 8), 1);
    EXPECT_EQ(fake::file_bytes("C:\\LOCKED.DAT"), transferred_contents(4, 0));
    EXPECT_EQ(write_file("C:\\NODIR\\X.DAT", false, data.data(), 8), 1);
    EXPECT_EQ(write_file("Q:\\X.DAT", false, data.data(), 8), 1);
}

TEST_F(FileTransferTest, ReadNeedsTheWholeCountFromTheStart) {
    struct Case {
        size_t file_size;
        int16_t result;
    };
    for (const Case& c : {Case{511, 2}, Case{512, 0}, Case{600, 0}, Case{0, 2}}) {
        SCOPED_TRACE(c.file_size);
        fake::put_file("C:\\IN.DAT", transferred_contents(c.file_size, 9));
        std::vector<uint8_t> buffer(512, 0xEE);
        EXPECT_EQ(read_file("C:\\IN.DAT", buffer.data(), 512), c.result);
        if (c.result == 0) {
            EXPECT_EQ(buffer, transferred_contents(512, 9));
        }
        EXPECT_EQ(fake::open_handles(), 0);
    }
}

TEST_F(FileTransferTest, ReadOfAMissingFileFailsToOpenAndAReadOnlyFileIsRead) {
    uint8_t buffer[512];
    EXPECT_EQ(read_file("C:\\NONE.DAT", buffer, 512), 1);
    EXPECT_EQ(pc::last_error(), ENOENT);
    // A file that is only read is opened for reading only.
    fake::put_file("C:\\RO.DAT", transferred_contents(512, 7), pc::kAttrReadOnly);
    EXPECT_EQ(read_file("C:\\RO.DAT", buffer, 512), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 512), transferred_contents(512, 7));
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST_F(FileTransferTest, ReadTellsWhatTheReadAnswered) {
    fake::put_file("C:\\IN.DAT", transferred_contents(100, 9));
    uint8_t buffer[512];
    int32_t got = -7;
    EXPECT_EQ(read_file("C:\\IN.DAT", buffer, 512, &got), 2);
    EXPECT_EQ(got, 100);
}

TEST_F(FileTransferTest, FailuresAreReportedWithTheFileAndTheReason) {
    struct Case {
        int16_t result;
        const char* line;
    };
    for (const Case& c :
         {Case{1, "Error opening 'A:\\X.SAV'\n"}, Case{2, "Error reading 'A:\\X.SAV'\n"},
          Case{3, "Error writing 'A:\\X.SAV'\n"}}) {
        SCOPED_TRACE(c.line);
        fake::clear_output();
        // A full drive leaves the reason of the last failed call.
        fake::add_dos_drive('A', 1, 0);
        write_file("A:\\FULL.DAT", false, transferred_contents(1, 0).data(), 1);
        report_transfer_failure(c.result, "A:\\X.SAV");
        EXPECT_EQ(fake::output(), c.line);
        EXPECT_EQ(fake::error_output(), "Reason: No space left on device\n");
    }
    fake::clear_output();
    report_transfer_failure(0, "A:\\X.SAV");
    EXPECT_EQ(fake::output(), "");
    EXPECT_EQ(fake::error_output(), "");
}

TEST_F(FileTransferTest, FileExistsOpensForReadingOnly) {
    fake::put_file("C:\\RO.DAT", transferred_contents(1, 0), pc::kAttrReadOnly | pc::kAttrHidden);
    EXPECT_TRUE(file_exists("c:\\ro.dat"));
    EXPECT_FALSE(file_exists("C:\\NONE.DAT"));
    EXPECT_FALSE(file_exists("C:\\NODIR\\RO.DAT"));
    EXPECT_FALSE(file_exists("C:\\"));
    EXPECT_EQ(fake::open_handles(), 0);
}

}  // namespace
