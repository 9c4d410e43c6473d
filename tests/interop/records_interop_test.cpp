// Rescue records and FIND on a hard-disk image made by real tools: partitioned by sfdisk,
// formatted by mkfs.fat, files placed by mtools, checked by fsck.fat.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "tests/bootrec/zelkard_texts.h"
#include "tests/cli/record_files.h"

namespace {

using record_files::Bytes;

// Builds a small partitioned FAT16 disk image before each test, keeps copies of its two boot
// records, and runs zelkard's INSTALL, RESCUE and FIND against it. Drive C: and A: are plain host
// folders, so a record saved by INSTALL lands beside the image, and the FIND tests copy a record
// into the partition with mcopy before they search. The restoring tests damage or change boot
// records, run zelkard, and then compare the image with the copies taken in SetUp.
constexpr uint32_t kCylinders = 5;
constexpr uint32_t kHeads = 255;  // the geometry sfdisk assumes for the CHS fields it writes
constexpr uint32_t kSectors = 63;
// 5 * 255 * 63 = 80325 sectors, an image of 41126400 bytes. Widening the first factor makes the
// whole product 64-bit.
constexpr uint64_t kDiskSectors = uint64_t{kCylinders} * kHeads * kSectors;
// The same start stands as a literal 2048 in the sfdisk, mkfs.fat and dd commands and as Hd 32,
// Sec 33 in the expected texts; all of them have to change together.
constexpr uint64_t kFirstPartitionSector = 2048;
// Must agree with -s 4 for mkfs.fat and with ZELKARD_DRIVE_C_CLUSTER in SetUp.
constexpr uint32_t kClusterSectors = 4;  // 2048-byte clusters, also what drive C: reports

// Runs a shell command line; answers its exit status.
int sh(const std::string& command) {
    std::string line = "PATH=/usr/sbin:/sbin:$PATH; " + command + " >/dev/null 2>&1";
    // A child ended by a signal, or a failed system(), gives -1, so a caller that compares with 0
    // sees it as a failure.
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only adds the quotes, so text must not itself contain a single quote.
std::string shell_quoted(const std::string& text) {
    return "'" + text + "'";
}

class RecordsInteropTest : public testing::Test {
protected:
    void SetUp() override {
        image_ = scratch_.image("disk.img", kDiskSectors * 512);
        ASSERT_EQ(sh("echo 'start=2048, type=6, bootable' | sfdisk -q " + shell_quoted(image_)), 0);
        // mkfs.fat takes --offset in sectors but the size in 1024-byte blocks: (80325 - 2048) / 2
        // = 39138, the odd last sector being dropped. -h stores the partition start as the hidden
        // sector count.
        ASSERT_EQ(sh("mkfs.fat -F 16 -s 4 -S 512 -n ZELKARD --offset 2048 -h 2048 " +
                     shell_quoted(image_) + " " +
                     std::to_string((kDiskSectors - kFirstPartitionSector) / 2)),
                  0);
        // Taken only after both tools have written, so these are the finished sectors that every
        // restore is measured against.
        mbr_ = record_files::sector_of(image_, 0);
        boot_sector_ = record_files::sector_of(image_, kFirstPartitionSector);
        ASSERT_EQ(boot_sector_[510], 0x55);
        c_ = scratch_.folder("c");
        a_ = scratch_.folder("a");
        options_.environment = {
            {"ZELKARD_HARDDISK1", image_},
            {"ZELKARD_HARDDISK1_CHS", std::to_string(kCylinders) + "/" + std::to_string(kHeads) +
                                          "/" + std::to_string(kSectors)},
            {"ZELKARD_DRIVE_C", c_},
            {"ZELKARD_DRIVE_C_CLUSTER", "2048"},
            {"ZELKARD_DRIVE_A", a_}};
    }

    // Replaces the arguments and input of the previous run but keeps the environment from SetUp,
    // so successive runs in a test see the same disk and folders.
    cli::RunResult run(std::vector<std::string> arguments, std::string input = "") {
        options_.arguments = std::move(arguments);
        options_.input = std::move(input);
        options_.time_limit = std::chrono::milliseconds(60000);
        cli::RunResult r = cli::run_zelkard(options_);
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    // mtools reads the part after @@ as a byte offset into the image: 2048 * 512 = 1048576.
    std::string mtools_image() const {
        return shell_quoted(image_ + "@@" + std::to_string(kFirstPartitionSector * 512));
    }

    void wipe_boot_records() {
        record_files::put_sector(image_, 0, Bytes(512, 0));
        record_files::put_sector(image_, kFirstPartitionSector, Bytes(512, 0));
        // Shows that mtools can no longer open the partition, so a later success of mdir comes
        // from the restore.
        ASSERT_NE(sh("mdir -i " + mtools_image() + " ::"), 0);
    }

    void expect_boot_records_back() {
        EXPECT_EQ(record_files::sector_of(image_, 0), mbr_);
        EXPECT_EQ(record_files::sector_of(image_, kFirstPartitionSector), boot_sector_);
        EXPECT_EQ(sh("mdir -i " + mtools_image() + " ::"), 0);
        // fsck.fat expects the file system at the start of its file, so the partition is first cut
        // out of the image. With -n it changes nothing and only reports.
        std::string partition = scratch_.at("partition.img");
        EXPECT_EQ(sh("dd if=" + shell_quoted(image_) + " of=" + shell_quoted(partition) +
                     " bs=512 skip=2048 status=none && fsck.fat -n " + shell_quoted(partition)),
                  0);
    }

    // The sector of the image that begins with marker, or 0.
    uint64_t sector_beginning_with(const std::string& marker) const {
        Bytes disk = record_files::read_bytes(image_);
        // Starting at 1 leaves 0 free to mean not found. Only whole sectors are visited, so a
        // marker of up to 512 bytes is never compared past the end of the image.
        for (uint64_t s = 1; s < disk.size() / 512; ++s) {
            if (std::equal(marker.begin(), marker.end(), disk.begin() + long(s * 512))) {
                return s;
            }
        }
        return 0;
    }

    // The first sector of the FAT data area, from the boot sector's parameters.
    uint64_t data_area_start() const {
        // The fields are 16-bit little-endian numbers. The FAT size at byte 22 is the FAT12/FAT16
        // one, which suits the -F 16 of SetUp. A root entry takes 32 bytes, so 512 entries would
        // fill 32 sectors.
        const Bytes& b = boot_sector_;
        uint64_t reserved = b[14] | b[15] << 8;
        uint64_t fats = b[16];
        uint64_t root_entries = b[17] | b[18] << 8;
        uint64_t fat_sectors = b[22] | b[23] << 8;
        return kFirstPartitionSector + reserved + fats * fat_sectors + root_entries * 32 / 512;
    }

    cli::ScratchFolder scratch_;
    cli::RunOptions options_;
    std::string image_;
    std::string c_;
    std::string a_;
    Bytes mbr_;
    Bytes boot_sector_;
};

const std::string kCreating = "Creating rescue file of critical areas.\n\n";
// The boot sector's place follows from sector 2048 with 63 sectors a track: 2048 / 63 = 32
// remainder 32, so cylinder 0, head 32 and, as sectors count from 1, sector 33.
const std::string kCollected =
    "\nRead MBR @ Drive: 80\n"
    "Read BS  @ Drive: 80  Hd: 32  Cyl: 0  Sec: 33\n";
const std::string kWrittenBack =
    "Writing MBR drive 80\n"
    "Writing BS  drive 80, Hd: 32  Cyl: 0  Sect: 33\n";

TEST_F(RecordsInteropTest, InstallWritesTheSavedBootRecordFile) {
    cli::RunResult r = run({"INSTALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, zelkard_texts::kBanner + kCreating + kCollected);

    std::string veldor = c_ + "/VELDOR.SYS";
    Bytes record = record_files::read_bytes(veldor);
    EXPECT_EQ(record.size(), 2048u);
    bool ok = false;
    std::vector<record_files::Entry> entries = record_files::rescue_entries(record, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].drive, 0x80);
    EXPECT_EQ(entries[0].sector, mbr_);
    EXPECT_EQ(entries[1].drive, 0);
    EXPECT_EQ(entries[1].index, 0);
    EXPECT_EQ(entries[1].sector, boot_sector_);

    char attributes[16] = {};
    // One byte is held back so that the value stays zero-terminated. Where the attribute can't be
    // read, as on a file system without user attributes, the check is skipped; the mode check
    // below still applies.
    if (::getxattr(veldor.c_str(), "user.DOSATTRIB", attributes, sizeof attributes - 1) > 0) {
        EXPECT_STREQ(attributes, "0x27");
    }
    struct stat st {};
    ASSERT_EQ(::stat(veldor.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_FALSE(scratch_.exists("a/RESCUE.DAT"));
    EXPECT_FALSE(scratch_.exists("c/RESCUE.DAT"));
}

TEST_F(RecordsInteropTest, RescueCreateAndRestoreBringTheBootRecordsBack) {
    cli::RunResult r = run({"RESCUE", "CREATE", "A:"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, zelkard_texts::kBanner + kCreating + kCollected);
    Bytes rescue = record_files::read_bytes(a_ + "/RESCUE.DAT");
    EXPECT_EQ(rescue.size(), 2048u);
    // The C: folder starts empty for each test, so this RESCUE CREATE wrote VELDOR.SYS as well,
    // with the same bytes.
    EXPECT_EQ(rescue, record_files::read_bytes(c_ + "/VELDOR.SYS"));

    wipe_boot_records();
    // The name is typed in lower case while the host file is RESCUE.DAT, so the lookup has to
    // ignore case.
    r = run({"RESCUE", "RESTORE"}, "a:rescue.dat\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              zelkard_texts::kBanner + std::string("Repair system with rescue file.\n\n") +
                  "Please enter the directory path and name of the rescue file: " + kWrittenBack);
    expect_boot_records_back();
}

TEST_F(RecordsInteropTest, FindRestoresFromTheRescueRecordInTheFileSystem) {
    ASSERT_EQ(run({"INSTALL"}).status, 0);
    // The record goes where a FAT driver puts a file: mtools copies it into the partition.
    ASSERT_EQ(
        sh("mcopy -i " + mtools_image() + " " + shell_quoted(c_ + "/VELDOR.SYS") + " ::VELDOR.SYS"),
        0);
    uint64_t sector = sector_beginning_with("MBRZK");
    ASSERT_NE(sector, 0u);
    EXPECT_EQ((sector - data_area_start()) % kClusterSectors, 0u) << "not at a cluster start";
    ASSERT_LE(sector % kSectors + 3, kSectors) << "the record would cross a track";

    // Wiping has to follow the mcopy above, which needs the partition's boot sector to find its
    // way.
    wipe_boot_records();
    cli::RunResult r = run({"FIND"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 tests only the start of the output, so the search progress that
    // follows is not compared here.
    EXPECT_EQ(r.out.rfind(zelkard_texts::kBanner +
                              std::string("Searching for previously saved MBR.\n\n"
                                          "Drive dimensions:\n"
                                          "Heads: 255  /  Cylinders: 5  /  Sectors: 63\n\n"
                                          "Searching:\n"),
                          0),
              0u);
    const std::string end = "\n1152\n\n\nFound: MBR\n" + kWrittenBack;
    // Without this check a shorter output would make the subtraction wrap around and substr throw.
    ASSERT_GE(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    expect_boot_records_back();
}

// The table changed after INSTALL (sfdisk gave the partition another type): the disk's
// master boot record is valid and differs from the saved one, so FIND asks before it puts the
// old one back.
TEST_F(RecordsInteropTest, FindAsksBeforeReplacingANewerPartitionTable) {
    ASSERT_EQ(run({"INSTALL"}).status, 0);
    ASSERT_EQ(
        sh("mcopy -i " + mtools_image() + " " + shell_quoted(c_ + "/VELDOR.SYS") + " ::VELDOR.SYS"),
        0);
    ASSERT_EQ(sh("sfdisk -q --part-type " + shell_quoted(image_) + " 1 e"), 0);
    const Bytes newer = record_files::sector_of(image_, 0);
    ASSERT_NE(newer, mbr_);
    struct Case {
        const char* answer;
        int status;
        const char* end;
    };
    // N must come first: it leaves the newer table in place, so the Y run meets the same question.
    // After Y the old record would already be back.
    for (const Case& c : {Case{"N", 1, "Do you want to replace it? No\nNothing was written.\n"},
                          Case{"Y", 0,
                               "Do you want to replace it? Yes\nWriting MBR drive 80\n"
                               "Writing BS  drive 80, Hd: 32  Cyl: 0  Sect: 33\n"}}) {
        SCOPED_TRACE(c.answer);
        cli::RunResult r = run({"FIND"}, c.answer);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find("Partition table on the disk:\n"
                             "  1  Boot: 80h  Type: 0eh  Start:       2048"),
                  std::string::npos)
            << r.out;
        const std::string end = c.end;
        ASSERT_GE(r.out.size(), end.size());
        EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
        // Exit status 0 goes with the saved record on the disk; after a refusal the newer sector
        // must be untouched.
        EXPECT_EQ(record_files::sector_of(image_, 0), c.status == 0 ? mbr_ : newer);
    }
    expect_boot_records_back();
}

TEST_F(RecordsInteropTest, FindWritesAPlainRecordAsTheMasterBootRecord) {
    std::string saved = scratch_.write("SAVED.MBR", record_files::plain_record(mbr_));
    ASSERT_EQ(sh("mcopy -i " + mtools_image() + " " + shell_quoted(saved) + " ::SAVED.MBR"), 0);
    // Only the master boot record is cleared; the partition's boot sector stays, and the expected
    // ending has no lines about writing it.
    record_files::put_sector(image_, 0, Bytes(512, 0));
    cli::RunResult r = run({"FIND"});
    EXPECT_EQ(r.status, 0);
    const std::string end = "\n\nFound: MBR\n";
    ASSERT_GE(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    expect_boot_records_back();
}

}  // namespace
