// The generic overwrite of a hard disk's master boot record on the fake PC: the boot-drive
// question, the partition-table and drive C: checks, the search offer, and every ending.
#include "bootrec/standard_boot_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bootrec/boot/boot_code.h"
#include "bootrec/disk_search.h"
#include "pc/fake/fake_pc_fixture.h"
#include "saved_record_builders.h"

namespace {

namespace fake = pc::fake;
using records::Bytes;
using testing::EndsWith;
using testing::HasSubstr;

const char kBootQuestion[] = "Did you boot from the A: drive? ";
const char kFinished[] = "Finished writing the new Master Boot Record. Please re-boot now.\n";
const char kUnusable[] =
    "Current partition table is invalid and therefore\nunusable in a generic overwrite.\n"
    "Would you like to search for a previously saved MBR? ";

Bytes with_indicators(Bytes mbr, std::vector<uint8_t> indicators) {
    for (size_t i = 0; i < indicators.size(); ++i) {
        mbr[446 + 16 * i] = indicators[i];
    }
    return mbr;
}

Bytes overwritten(const Bytes& mbr) {
    Bytes expected = mbr;
    std::copy(mbr_loader_image, mbr_loader_image + 446, expected.begin());
    return expected;
}

class HardDiskRepairTest : public fake::FakePcTest {
protected:
    void SetUp() override {
        FakePcTest::SetUp();
        disk_ = fake::add_hard_disk(12, 4, 17);
        mbr_ = records::master_boot_record(7, {{0x80, 1, 0, 1}, {0x00, 0, 5, 1}});
        fake::set_sector(disk_, 0, 0, 1, mbr_);
        fake::set_boot_drive(1);  // DOS 6.22 started from A:
    }
    void TearDown() override {
        release_search_buffer();
        FakePcTest::TearDown();
    }
    int repair(uint16_t drive = 0x80) {
        return fake::run_to_exit([drive] { write_standard_boot_record(drive); });
    }

    uint8_t disk_ = 0;
    Bytes mbr_;
};

TEST_F(HardDiskRepairTest, ALoaderReplacesTheBootCodeAndTheTableStays) {
    EXPECT_EQ(repair(), 1);
    EXPECT_EQ(fake::sector(disk_, 0, 0, 1), overwritten(mbr_));
    EXPECT_EQ(fake::output(), kFinished);
}

TEST_F(HardDiskRepairTest, TablesThatPassTheCheckWhateverTheirActiveCount) {
    struct Case {
        const char* what;
        std::vector<uint8_t> indicators;
        bool signature;
    };
    const Case cases[] = {
        {"two active entries", {0x80, 0x80, 0, 0}, true},
        {"no active entry", {0, 0, 0, 0}, true},
        {"four active entries", {0x80, 0x80, 0x80, 0x80}, true},
        {"no boot signature", {0x80, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        fake::add_hard_disk(12, 4, 17);
        fake::set_boot_drive(1);
        Bytes mbr = with_indicators(mbr_, c.indicators);
        if (!c.signature) {
            mbr[510] = 0x12;
            mbr[511] = 0x34;
        }
        fake::set_sector(0x80, 0, 0, 1, mbr);
        EXPECT_EQ(repair(), 1);
        EXPECT_EQ(fake::sector(0x80, 0, 0, 1), overwritten(mbr));
        EXPECT_EQ(fake::output(), kFinished);
    }
}

TEST_F(HardDiskRepairTest, TheBootDriveQuestionDependsOnDosVersionAndBootDrive) {
    struct Case {
        uint8_t major, minor, boot_drive;
        bool asked;
    };
    const Case cases[] = {
        {6, 22, 1, false}, {6, 22, 2, false}, {4, 0, 1, false}, {6, 22, 3, true},
        {5, 0, 4, true},   {3, 30, 1, true},  {3, 30, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.major} << "." << int{c.minor} << " from " << int{c.boot_drive});
        fake::clear_output();
        fake::set_sector(disk_, 0, 0, 1, mbr_);
        fake::set_dos_version(c.major, c.minor);
        fake::set_boot_drive(c.boot_drive);
        if (c.asked) {
            fake::add_input("y");
        }
        EXPECT_EQ(repair(), 1);
        EXPECT_EQ(fake::output(),
                  c.asked ? std::string(kBootQuestion) + "Yes\n" + kFinished : kFinished);
        EXPECT_EQ(fake::sector(disk_, 0, 0, 1), overwritten(mbr_));
    }
}

TEST_F(HardDiskRepairTest, NotBootedFromAFloppyEndsBeforeTheDiskIsRead) {
    fake::set_boot_drive(3);
    fake::add_input("N");
    EXPECT_EQ(repair(), 1);
    EXPECT_EQ(fake::output(),
              std::string(kBootQuestion) + "No\n\nYou must reboot from a floppy drive.\n");
    EXPECT_EQ(fake::int13_count(0x02), 0);
    EXPECT_EQ(fake::sector(disk_, 0, 0, 1), mbr_);
}

TEST_F(HardDiskRepairTest, AnUnreadableMasterBootRecordEndsWithItsMessage) {
    pc::faults::arm(pc::faults::on_int13(0x02).drive(0x80).always().status(0x10));
    EXPECT_EQ(repair(), 1);
    EXPECT_EQ(fake::output(), "Error reading the MBR. Could be caused by a hardware failure.\n");
    EXPECT_EQ(fake::int13_count(0x03), 0);
}

TEST_F(HardDiskRepairTest, AFailedWriteEndsWithTheWriteError) {
    pc::faults::arm(pc::faults::on_int13(0x03).drive(0x80).always().status(0xCC));
    EXPECT_EQ(repair(), 1);
    EXPECT_EQ(fake::output(), "Error 0xcc on drive 1.\n");
    EXPECT_EQ(fake::int13_count(0x03), 4);
}

TEST_F(HardDiskRepairTest, AnInvalidIndicatorOffersTheSearch_Declined) {
    for (int entry = 0; entry < 4; ++entry) {
        SCOPED_TRACE(entry);
        fake::clear_output();
        std::vector<uint8_t> indicators = {0x80, 0, 0, 0};
        indicators[entry] = 0x01;
        const Bytes bad = with_indicators(mbr_, indicators);
        fake::set_sector(disk_, 0, 0, 1, bad);
        fake::add_input("n");
        EXPECT_EQ(repair(), 1);
        EXPECT_THAT(fake::output(), testing::StartsWith(std::string(kUnusable) +
                                                        "No\n\nRepair has failed.\n"
                                                        "The data part of the MBR appears to "
                                                        "be invalid.\n"));
        EXPECT_EQ(fake::sector(disk_, 0, 0, 1), bad);
        EXPECT_EQ(fake::int13_count(0x03), 0);
    }
}

TEST_F(HardDiskRepairTest, AcceptedSearchThatFindsNothing) {
    const Bytes bad = with_indicators(mbr_, {0x80, 0x7F});
    fake::set_sector(disk_, 0, 0, 1, bad);
    fake::add_input("Y");
    EXPECT_EQ(repair(), 1);
    EXPECT_THAT(fake::output(), testing::StartsWith(std::string(kUnusable) + "Yes\n"));
    EXPECT_THAT(fake::output(),
                EndsWith("Please contact your system administrator for your saved file.\n"));
    EXPECT_EQ(fake::sector(disk_, 0, 0, 1), bad);
}

TEST_F(HardDiskRepairTest, AcceptedSearchThatFindsASavedRecordRestoresIt) {
    fake::set_sector(disk_, 0, 0, 1, with_indicators(mbr_, {0x80, 0x02}));
    const Bytes record = records::plain_record(mbr_);
    fake::set_sector(disk_, 3, 2, 1, records::slice(record, 0, 512));
    fake::set_sector(disk_, 3, 2, 2, records::slice(record, 512, record.size() - 512));
    fake::add_input("Y");
    EXPECT_EQ(repair(), 1);
    EXPECT_EQ(fake::sector(disk_, 0, 0, 1), mbr_);
    EXPECT_THAT(fake::output(), HasSubstr("Found: MBR"));
    EXPECT_THAT(fake::output(), testing::Not(HasSubstr("Please contact")));
    EXPECT_THAT(fake::output(), testing::Not(HasSubstr(kFinished)));
}

TEST_F(HardDiskRepairTest, DriveCThatCannotBeSelectedOffersTheSearchOfTheFirstDisk) {
    const uint8_t second = fake::add_hard_disk(12, 4, 17);
    const Bytes second_mbr = records::master_boot_record(9, {{0x80, 1, 0, 1}});
    fake::set_sector(second, 0, 0, 1, second_mbr);
    fake::set_current_drive(0);
    fake::remove_dos_drive('C');
    fake::add_input("Y");
    EXPECT_EQ(repair(second), 1);
    EXPECT_THAT(fake::output(), testing::StartsWith(std::string(kUnusable) + "Yes\n"));
    EXPECT_EQ(fake::sector(second, 0, 0, 1), second_mbr);
    // Of the second disk only the master boot record was read; the search read the first.
    int reads_of_second = 0;
    int track_reads_of_first = 0;
    for (const fake::Int13Call& call : fake::int13_log()) {
        if (call.in.ah == 0x02 && call.in.dl == 0x81) {
            ++reads_of_second;
        }
        if (call.in.ah == 0x02 && call.in.dl == 0x80 && call.in.al == 17) {
            ++track_reads_of_first;
        }
    }
    EXPECT_EQ(reads_of_second, 1);
    EXPECT_GT(track_reads_of_first, 0);
    EXPECT_EQ(pc::dos_current_drive(), 0);
}

TEST_F(HardDiskRepairTest, TheDriveCCheckPutsTheCurrentDriveBack) {
    fake::add_dos_drive('D', 4);
    fake::set_current_drive(3);
    EXPECT_EQ(repair(), 1);
    EXPECT_EQ(fake::output(), kFinished);
    EXPECT_EQ(pc::dos_current_drive(), 3);
}

}  // namespace
