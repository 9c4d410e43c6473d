// REPAIR name.MBR with the built zelkard: repair files on a host folder as drive C:, the
// first hard disk an image file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "tests/bootrec/zelkard_texts.h"
#include "tests/cli/record_files.h"

namespace {

using record_files::Bytes;

// Offers REPAIR one sector in a saved record while the disk holds another, then checks which of
// the two is sector 0 afterwards. The fixture makes the image and the C: folder before each test;
// a test puts a file there, calls repair() and compares the output with announced() plus the
// message it expects. Accepted files leave new_mbr_ and status 0, refused ones leave old_mbr_ and
// status 1. A test with several runs has to renew the image or the folder in between.
constexpr uint64_t kDiskSize = 20ull * 16 * 63 * 512;

// The term i * 7 alone repeats every 256 bytes, so i / 256 shifts the second half by one: with
// seed 1, byte 0 is 1 and byte 256 is 2. Sectors of seeds 1 and 2 differ everywhere except in the
// two signature bytes at the end.
Bytes signed_patterned_sector(uint8_t seed) {
    Bytes s(512);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<uint8_t>(seed + i * 7 + i / 256);
    }
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

class RepairFileCliTest : public testing::Test {
protected:
    void SetUp() override {
        image_ = scratch_.image("hd.img", kDiskSize);
        record_files::put_sector(image_, 0, old_mbr_);
        c_ = scratch_.folder("c");
        options_.environment = {{"ZELKARD_HARDDISK1", image_}, {"ZELKARD_DRIVE_C", c_}};
    }

    // The file name goes on the command line and no input is supplied; the expected outputs
    // contain no prompt.
    cli::RunResult repair(const std::string& name) {
        options_.arguments = {"REPAIR", name};
        cli::RunResult r = cli::run_zelkard(options_);
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    // The name must be passed in capitals, as zelkard prints it: a typed c:\fix.mbr is announced
    // as C:\FIX.MBR. The line is expected even when the file cannot be opened, so error messages
    // follow it.
    static std::string announced(const std::string& name) {
        return std::string(zelkard_texts::kBanner) + "Using file " + name +
               " for restore of MBR.\n";
    }

    cli::ScratchFolder scratch_;
    cli::RunOptions options_;
    std::string image_;
    std::string c_;
    Bytes old_mbr_ = signed_patterned_sector(1);
    Bytes new_mbr_ = signed_patterned_sector(2);
};

TEST_F(RepairFileCliTest, ValidRepairFilesBecomeTheMasterBootRecord) {
    Bytes exact = record_files::plain_record(new_mbr_);
    Bytes longest = exact;
    // Bytes behind the record are tolerated up to a file size of 2048; the next test has 2049
    // refused.
    longest.resize(2048, 0xC3);
    for (const Bytes& file : {exact, longest}) {
        SCOPED_TRACE(file.size());
        // Without this reset the second round would find new_mbr_ left by the first and pass even
        // if nothing were written.
        record_files::put_sector(image_, 0, old_mbr_);
        record_files::write_bytes(c_ + "/FIX.MBR", file);
        cli::RunResult r = repair("c:\\fix.mbr");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, announced("C:\\FIX.MBR"));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(record_files::sector_of(image_, 0), new_mbr_);
        EXPECT_EQ(record_files::sector_of(image_, 1), Bytes(512, 0));
    }
}

TEST_F(RepairFileCliTest, InvalidOrUnusableRepairFilesLeaveTheDiskAlone) {
    Bytes valid = record_files::plain_record(new_mbr_);
    Bytes one_byte = valid;
    one_byte[200] ^= 0x10;
    Bytes too_long = valid;
    // One byte over the accepted 2048. The record in front is intact, so the length alone must
    // cause the refusal.
    too_long.resize(2049, 0);
    struct Case {
        const char* what;
        const char* file;  // written to C:\ unless null
        // Left empty together with a file name, this selects the sparse 3 GiB file in the loop
        // below.
        Bytes bytes;
        bool folder;
        int status;
        std::string out;
        std::string err;
    };
    const std::string name = "C:\\FIX.MBR";
    const Case cases[] = {
        {"one byte changed", "FIX.MBR", one_byte, false, 1, name + " is an invalid repair file.",
         ""},
        {"3 GiB", "FIX.MBR", {}, false, 1, name + " is an invalid repair file.", ""},
        {"2049 bytes", "FIX.MBR", too_long, false, 1, name + " is an invalid repair file.", ""},
        {"missing",
         nullptr,
         {},
         false,
         1,
         "Error opening '" + name + "'\n",
         "Reason: No such file or directory\n"},
        {"a folder", "FIX.MBR", valid, true, 1, "Error opening '" + name + "'\n",
         "Reason: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a file or a folder under this name. unlink removes the
        // one and rmdir the other; the call that does not apply fails, and its result is ignored.
        std::string path = c_ + "/FIX.MBR";
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        if (c.folder) {
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        } else if (c.file != nullptr) {
            record_files::write_bytes(path, c.bytes);
            if (c.bytes.empty()) {
                // Sparse: the size of a file too large for 32-bit lengths costs no disk.
                ASSERT_EQ(::truncate(path.c_str(), 3ll << 30), 0);
            }
        }
        cli::RunResult r = repair("C:\\FIX.MBR");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, announced(name) + c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(record_files::sector_of(image_, 0), old_mbr_);
    }
    ::rmdir((c_ + "/FIX.MBR").c_str());
}

// A repair file is only read: a read-only one serves as well.
TEST_F(RepairFileCliTest, AReadOnlyRepairFileIsUsed) {
    const std::string path = c_ + "/FIX.MBR";
    record_files::write_bytes(path, record_files::plain_record(new_mbr_));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    cli::RunResult r = repair("C:\\FIX.MBR");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, announced("C:\\FIX.MBR"));
    EXPECT_EQ(record_files::sector_of(image_, 0), new_mbr_);
}

TEST_F(RepairFileCliTest, AFileThatCannotBeReadWholeEndsWithItsReason) {
    // A pipe opens for reading and writing, but its length cannot be taken.
    ASSERT_EQ(::mkfifo((c_ + "/PIPE.MBR").c_str(), 0644), 0);
    cli::RunResult r = repair("C:\\PIPE.MBR");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, announced("C:\\PIPE.MBR") + "Error reading 'C:\\PIPE.MBR'\n");
    // This is the system's text for ESPIPE, the error a seek on a pipe gives.
    EXPECT_EQ(r.err, "Reason: Illegal seek\n");
    EXPECT_EQ(record_files::sector_of(image_, 0), old_mbr_);
}

}  // namespace
