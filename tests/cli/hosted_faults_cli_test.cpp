// The built zelkard when the world around it fails: closed standard descriptors, a console
// that goes away, a file-size limit, a full disk, a pipe given as an image, files too large
// for their purpose.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "tests/bootrec/zelkard_texts.h"
#include "tests/cli/record_files.h"

namespace {

using record_files::Bytes;

constexpr uint64_t kHardDiskSize = 10ull << 20;  // 20 cylinders, 16 heads, 63 sectors

Bytes patterned_sector(uint8_t seed) {
    Bytes s(512);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<uint8_t>(seed + i * 11 + i / 128);
    }
    return s;
}

class HostedFaultsCliTest : public testing::Test {
protected:
    // A hard disk whose master boot record has one active partition (head 1, cylinder 0,
    // sector 1, the sector at 63), drive C: and A: as folders, a 1.44M diskette in A:.
    void SetUp() override {
        image_ = scratch_.image("hd.img", kHardDiskSize);
        mbr_ = patterned_sector(1);
        std::memset(&mbr_[446], 0, 64);
        mbr_[446] = 0x80;
        mbr_[447] = 1;
        mbr_[448] = 1;
        mbr_[510] = 0x55;
        mbr_[511] = 0xAA;
        boot_ = patterned_sector(2);
        record_files::put_sector(image_, 0, mbr_);
        record_files::put_sector(image_, 63, boot_);
        floppy_ = scratch_.image("fd.img", 1474560);
        record_files::put_sector(floppy_, 0, patterned_sector(3));
        options_.environment = {{"ZELKARD_HARDDISK1", image_},
                                {"ZELKARD_FLOPPY0", floppy_},
                                {"ZELKARD_DRIVE_C", scratch_.folder("c")},
                                {"ZELKARD_DRIVE_A", scratch_.folder("a")}};
    }

    // Runs zelkard through the shell with `script`, in which "$0" is zelkard.
    cli::RunResult shell(const std::string& script, const std::string& input = "") {
        options_.arguments = {"-c", script, cli::zelkard_path()};
        options_.input = input;
        options_.working_directory = scratch_.path();
        cli::RunResult r = cli::run_program("/bin/sh", options_);
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    cli::RunResult zelkard(const std::vector<std::string>& arguments, const std::string& input) {
        options_.arguments = arguments;
        options_.input = input;
        options_.working_directory.clear();
        cli::RunResult r = cli::run_zelkard(options_);
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    cli::ScratchFolder scratch_;
    cli::RunOptions options_;
    std::string image_;
    std::string floppy_;
    Bytes mbr_;
    Bytes boot_;
};

// With standard output and error closed, the images opened first would get their numbers
// and the console's text would land in them.
TEST_F(HostedFaultsCliTest, ClosedStandardDescriptorsNeverReachAnImage) {
    const Bytes floppy_before = record_files::read_bytes(floppy_);
    const Bytes disk_start = record_files::sector_of(image_, 0);
    cli::RunResult r = shell("exec \"$0\" SAVE A: >&- 2>&-", "C:\\FD.SAV\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(record_files::read_bytes(floppy_), floppy_before);
    EXPECT_EQ(std::filesystem::file_size(image_), kHardDiskSize);
    EXPECT_EQ(record_files::sector_of(image_, 0), disk_start);
    EXPECT_EQ(record_files::read_bytes(scratch_.at("c/FD.SAV")),
              Bytes(floppy_before.begin(), floppy_before.begin() + 9216));

    // Standard input closed too: the name cannot be read, and nothing is written anywhere.
    r = shell("exec \"$0\" SAVE A: <&- >&- 2>&-");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(record_files::read_bytes(floppy_), floppy_before);
    EXPECT_EQ(std::filesystem::file_size(image_), kHardDiskSize);
}

// A restore whose console goes away at once (the reader of its output has ended) writes all
// its sectors and ends with its status.
TEST_F(HostedFaultsCliTest, AConsoleThatGoesAwayNeverCutsARestoreShort) {
    cli::RunResult r = zelkard({"INSTALL"}, "");
    ASSERT_EQ(r.status, 0) << r.out;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        record_files::put_sector(image_, 0, Bytes(512, 0));
        record_files::put_sector(image_, 63, Bytes(512, 0));
        // The file is read-only: the restore only reads it.
        r = shell("{ \"$0\" RESCUE RESTORE; echo $? >status; } | true", "C:\\VELDOR.SYS\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(record_files::read_bytes(scratch_.at("status")), (Bytes{'0', '\n'}));
        EXPECT_EQ(record_files::sector_of(image_, 0), mbr_);
        EXPECT_EQ(record_files::sector_of(image_, 63), boot_);
    }
}

// Under a file-size limit the save file is cut: that is reported, and the run fails.
TEST_F(HostedFaultsCliTest, AFileSizeLimitIsAFailedWrite) {
    cli::RunResult r = shell("ulimit -f 16; exec \"$0\" SAVE C:", "C:\\HD.SAV\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error writing 'C:\\HD.SAV'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "Reason: File too large\n");
    // The cut copy was written under a name of its own and is gone: no save file that is not
    // whole is left behind.
    EXPECT_FALSE(std::filesystem::exists(scratch_.at("c/HD.SAV")));
    EXPECT_FALSE(std::filesystem::exists(scratch_.at("c/ZELKNEW.$$$")));
}

// A full disk, a real one: a small tmpfs as drive A:. REPAIR then writes nothing to the disk.
TEST_F(HostedFaultsCliTest, AFullDiskStopsRepairBeforeItsQuestion) {
    const std::string small = scratch_.folder("small");
    if (::mount("zelkard-test", small.c_str(), "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    options_.environment["ZELKARD_DRIVE_A"] = small;
    const Bytes floppy_before = record_files::read_bytes(floppy_);
    const cli::RunResult r = zelkard({"REPAIR", "A:"}, "A:\\FD.SAV\nY");
    const bool saved = std::filesystem::exists(small + "/FD.SAV");
    const bool left = std::filesystem::exists(small + "/ZELKNEW.$$$");
    ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_FALSE(saved);  // no save file that is not whole
    EXPECT_FALSE(left);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error writing 'A:\\FD.SAV'\nRepair aborted\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "Reason: No space left on device\n");
    EXPECT_EQ(r.out.find("Are you certain"), std::string::npos);
    EXPECT_EQ(record_files::read_bytes(floppy_), floppy_before);
}

// A pipe given as an image, run by a user who may not write it: refused at once, never
// waited on.
TEST_F(HostedFaultsCliTest, APipeAsAnImageIsRefusedAtOnce) {
    const std::string fifo = scratch_.at("pipe.img");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
    options_.environment["ZELKARD_FLOPPY0"] = fifo;
    options_.time_limit = std::chrono::milliseconds(5000);
    // Run as it is, and, where the test may change users, by a user who may not write the
    // pipe (the open for reading and writing is refused, the open for reading must not wait).
    std::vector<std::string> runs = {"exec "};
    if (::geteuid() == 0) {
        runs.push_back("exec setpriv --reuid=65534 --regid=65534 --clear-groups ");
    }
    for (const std::string& who : runs) {
        SCOPED_TRACE(who);
        const cli::RunResult r = shell(who + "\"$0\" SAVE A:");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zelkard: ZELKARD_FLOPPY0: '" + fifo +
                             "' is neither an image file nor a block device\n");
    }
}

// Sizes are 64-bit: a file of 3 GiB is too large for its purpose, and says so.
TEST_F(HostedFaultsCliTest, FilesOfGibibytesGetTheirPurposesMessage) {
    const std::string big = scratch_.at("c/BIG.DAT");
    record_files::write_bytes(big, {'M', 'B', 'R'});
    ASSERT_EQ(::truncate(big.c_str(), 3ll << 30), 0);
    cli::RunResult r = zelkard({"RESCUE", "RESTORE"}, "C:\\BIG.DAT\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("C:\\BIG.DAT is too large for a rescue file (at most 65535 bytes).\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(record_files::sector_of(image_, 0), mbr_);

    std::filesystem::rename(big, scratch_.at("c/BIG.MBR"));
    r = zelkard({"REPAIR", "C:\\BIG.MBR"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(zelkard_texts::kBanner) +
                         "Using file C:\\BIG.MBR for restore of MBR.\n"
                         "C:\\BIG.MBR is an invalid repair file.");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(record_files::sector_of(image_, 0), mbr_);
}

}  // namespace
