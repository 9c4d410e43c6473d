// Images that zelkard repaired, booted by QEMU with SeaBIOS: the loader reaches the active
// partition's boot sector or shows its messages; a repaired diskette says it is not bootable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "qemu_machine.h"

extern "C" const unsigned char marker_boot_image[];
extern "C" const unsigned long marker_boot_image_size;

namespace {

using boot_test::QemuBoot;
using boot_test::QemuMachine;
using boot_test::run_process;
using boot_test::run_shell;
using boot_test::ScratchDirectory;
using testing::HasSubstr;

constexpr long kPartitionStart = 63;  // head 1, sector 1 in every geometry of 63 sectors

class RepairedImageTest : public ::testing::Test {
protected:
    // A 16 MiB disk partitioned by sfdisk with the given table lines.
    std::string make_disk(const std::string& table) {
        const std::string disk = dir_ / "disk.img";
        const auto made = run_shell("truncate -s 16M '" + disk + "' && printf '" + table +
                                    "' | sfdisk -q --no-reread --no-tell-kernel '" + disk + "'");
        EXPECT_EQ(made.status, 0) << made.output << made.errors;
        return disk;
    }
    void put_marker(const std::string& disk, long sector) {
        boot_test::write_bytes(
            disk, std::vector<unsigned char>(marker_boot_image, marker_boot_image + 512),
            sector * 512);
    }
    // REPAIR of the image as drive 80h, started from A:, with the track saved to C:.
    void repair_hard_disk(const std::string& disk) {
        const std::string c_drive = dir_ / "c";
        run_shell("mkdir -p '" + c_drive + "'");
        const auto run = run_process({ZELKARD_EXE, "REPAIR", "C:"},
                                     {{"ZELKARD_HARDDISK1", disk},
                                      {"ZELKARD_DRIVE_C", c_drive},
                                      {"ZELKARD_BOOT_DRIVE", "A"}},
                                     "C:\\TRACK.SAV\nY");
        ASSERT_EQ(run.status, 1) << run.output << run.errors;
        ASSERT_THAT(run.output, HasSubstr("Finished writing the new Master Boot Record."));
    }
    std::string boot(const QemuBoot& how, const std::string& expected) {
        const std::string work = dir_ / "qemu";
        run_shell("mkdir -p '" + work + "'");
        QemuMachine machine(work, how);
        return machine.wait_for(expected);
    }

    ScratchDirectory dir_;
};

const char kOneActive[] = "start=63, size=20000, type=6, bootable\\n";

TEST_F(RepairedImageTest, TheLoaderStartsTheActivePartitionsBootSector) {
    const std::string disk = make_disk(kOneActive);
    put_marker(disk, kPartitionStart);
    repair_hard_disk(disk);
    EXPECT_THAT(boot({disk, "", ""}, "reached"), HasSubstr("Partition boot sector reached, DL=80"));
}

TEST_F(RepairedImageTest, TwoActivePartitionsShowInvalidPartitionTable) {
    const std::string disk = make_disk(
        "start=63, size=10000, type=6, bootable\\n"
        "start=10063, size=10000, type=6, bootable\\n");
    put_marker(disk, kPartitionStart);
    repair_hard_disk(disk);
    EXPECT_THAT(boot({disk, "", ""}, "Invalid"), HasSubstr("Invalid partition table"));
}

TEST_F(RepairedImageTest, ABootSectorWithoutSignatureShowsMissingOperatingSystem) {
    const std::string disk = make_disk(kOneActive);
    repair_hard_disk(disk);
    EXPECT_THAT(boot({disk, "", ""}, "Missing"), HasSubstr("Missing operating system"));
}

TEST_F(RepairedImageTest, AnUnreadableBootSectorShowsErrorLoadingOperatingSystem) {
    const std::string disk = make_disk(kOneActive);
    put_marker(disk, kPartitionStart);
    repair_hard_disk(disk);
    const std::string rules = dir_ / "blkdebug.conf";
    run_shell(
        "printf '[inject-error]\\nevent = \"none\"\\niotype = \"read\"\\nerrno = \"5\"\\n"
        "sector = \"63\"\\n' > '" +
        rules + "'");
    EXPECT_THAT(boot({disk, "", rules}, "Error loading"),
                HasSubstr("Error loading operating system"));
}

TEST_F(RepairedImageTest, NoActivePartitionGoesBackToTheBios) {
    const std::string disk = make_disk("start=63, size=20000, type=6\\n");
    put_marker(disk, kPartitionStart);
    repair_hard_disk(disk);
    const std::string screen = boot({disk, "", ""}, "No bootable device");
    EXPECT_THAT(screen, HasSubstr("No bootable device"));
    EXPECT_THAT(screen, testing::Not(HasSubstr("reached")));
}

TEST_F(RepairedImageTest, ARepairedDisketteSaysItIsNotBootable) {
    const std::string floppy = dir_ / "floppy.img";
    const std::string c_drive = dir_ / "c";
    ASSERT_EQ(
        run_shell("mkdir -p '" + c_drive + "' && mkfs.fat -C '" + floppy + "' 1440 >/dev/null")
            .status,
        0);
    const auto run = run_process({ZELKARD_EXE, "REPAIR", "A:"},
                                 {{"ZELKARD_FLOPPY0", floppy}, {"ZELKARD_DRIVE_C", c_drive}},
                                 "C:\\FLOPPY.SAV\nY");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_THAT(boot({"", floppy, ""}, "non-bootable"),
                HasSubstr("This is a non-bootable diskette. Remove it and reboot"));
}

}  // namespace
