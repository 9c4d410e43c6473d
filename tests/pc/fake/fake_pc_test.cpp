// The fake PC's own promises to the tests that set it up: disk accessors refuse addresses
// that the disk does not have, and touch nothing when they do.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/chs_address.h"
#include "pc/fake/fake_pc_fixture.h"

namespace {

namespace fake = pc::fake;
using FakePcAccessorTest = fake::FakePcTest;

std::vector<uint8_t> filled(uint8_t value) {
    return std::vector<uint8_t>(512, value);
}

// Every sector of head 0 to 1 of cylinder 0 and of the last cylinder, read by the BIOS.
std::vector<uint8_t> edge_tracks(uint8_t drive, uint16_t cylinders, uint8_t heads,
                                 uint8_t sectors) {
    std::vector<uint8_t> all;
    for (uint16_t cylinder : {uint16_t{0}, static_cast<uint16_t>(cylinders - 1)}) {
        for (uint8_t head = 0; head < heads; ++head) {
            std::vector<uint8_t> track(sectors * 512u);
            pc::Int13Regs r;
            r.ah = 0x02;
            r.al = sectors;
            r.ch = pc::chs_cylinder_byte(cylinder);
            r.cl = pc::chs_sector_byte(cylinder, 1);
            r.dh = head;
            r.dl = drive;
            pc::int13(r, track.data(), track.size());
            EXPECT_EQ(r.ah, 0);
            all.insert(all.end(), track.begin(), track.end());
        }
    }
    return all;
}

TEST_F(FakePcAccessorTest, SectorsTheDiskDoesNotHaveAreRefused) {
    const uint8_t disk = fake::add_hard_disk(10, 2, 17);
    fake::add_floppy_drive(0, pc::FloppyFormat::f1440k);  // empty
    fake::add_floppy_drive(1, pc::FloppyFormat::f1440k);
    fake::insert_floppy(1, pc::FloppyFormat::f720k);
    fake::set_sector(disk, 0, 0, 1, filled(1));
    fake::set_sector(disk, 9, 1, 17, filled(2));
    fake::set_sector(1, 79, 1, 9, filled(3));
    const std::vector<uint8_t> hard_disk_before = edge_tracks(disk, 10, 2, 17);
    const std::vector<uint8_t> floppy_before = edge_tracks(1, 80, 2, 9);

    struct Case {
        uint8_t drive;
        uint16_t cylinder;
        uint8_t head;
        uint8_t sector;
    };
    const Case cases[] = {
        {disk, 0, 0, 0},   // sectors count from 1
        {disk, 0, 0, 18},  // past the track's end
        {disk, 0, 2, 1},   // no such head
        {disk, 10, 0, 1},  // no such cylinder
        {disk, 0xFFFF, 0xFF, 0xFF},
        {0x81, 0, 0, 1},  // no such drive
        {0, 0, 0, 1},     // no disk in the drive
        {1, 0, 0, 10},    // a 720K disk in a 1.44M drive has 9 sectors per track
        {1, 80, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << int{c.drive} << " C/H/S " << c.cylinder
                                        << "/" << int{c.head} << "/" << int{c.sector});
        EXPECT_THROW(fake::set_sector(c.drive, c.cylinder, c.head, c.sector, filled(0xEE)),
                     std::out_of_range);
        EXPECT_THROW(fake::sector(c.drive, c.cylinder, c.head, c.sector), std::out_of_range);
    }
    EXPECT_EQ(edge_tracks(disk, 10, 2, 17), hard_disk_before);
    EXPECT_EQ(edge_tracks(1, 80, 2, 9), floppy_before);
    EXPECT_EQ(fake::sector(disk, 9, 1, 17), filled(2));
}

TEST_F(FakePcAccessorTest, TheRefusalSaysWhatWasAskedFor) {
    fake::add_hard_disk(10, 2, 17);
    try {
        fake::set_sector(0x80, 3, 1, 0, filled(0));
        FAIL() << "sector 0 was taken";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "fake PC: drive 128 has no sector C/H/S 3/1/0");
    }
}

TEST_F(FakePcAccessorTest, FloppyDisksGoOnlyIntoFloppyDrives) {
    fake::add_hard_disk(10, 2, 17);
    fake::set_sector(0x80, 0, 0, 1, filled(7));
    EXPECT_THROW(fake::insert_floppy(0x80, pc::FloppyFormat::f1440k), std::out_of_range);
    EXPECT_THROW(fake::eject_floppy(0x80), std::out_of_range);
    EXPECT_THROW(fake::insert_floppy(0, pc::FloppyFormat::f1440k), std::out_of_range);
    EXPECT_THROW(fake::add_floppy_drive(0x80, pc::FloppyFormat::f1440k), std::out_of_range);
    EXPECT_EQ(fake::sector(0x80, 0, 0, 1), filled(7));  // the hard disk keeps its sectors
}

TEST_F(FakePcAccessorTest, HardDiskNumbersEndAtFFh) {
    fake::add_floppy_drive(0, pc::FloppyFormat::f1440k);
    for (int n = 0x80; n <= 0xFF; ++n) {
        EXPECT_EQ(fake::add_hard_disk(1, 1, 1), n);
    }
    EXPECT_THROW(fake::add_hard_disk(1, 1, 1), std::out_of_range);
    pc::Int13Regs type;
    type.ah = 0x15;
    type.dl = 0;
    pc::int13(type, nullptr, 0);
    EXPECT_EQ(type.ah, 2);  // floppy unit 0 is still a floppy drive
}

TEST_F(FakePcAccessorTest, FilesNeedANameBelowTheRoot) {
    for (const char* name : {"C:\\..\\X", "C:\\", "C:", "..\\X"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(fake::put_file(name, "x"), std::invalid_argument);
        EXPECT_THROW(fake::add_directory(name), std::invalid_argument);
    }
    EXPECT_EQ(pc::dos_open("C:\\X", pc::OpenMode::read_only), -1);
}

TEST_F(FakePcAccessorTest, AnEjectedDiskHasNoSectorsLeft) {
    fake::add_floppy_drive(0, pc::FloppyFormat::f1440k);
    fake::insert_floppy(0, pc::FloppyFormat::f1440k);
    fake::set_sector(0, 0, 0, 1, filled(4));
    fake::eject_floppy(0);
    EXPECT_THROW(fake::sector(0, 0, 0, 1), std::out_of_range);
    fake::insert_floppy(0, pc::FloppyFormat::f1440k);
    EXPECT_EQ(fake::sector(0, 0, 0, 1), filled(0));  // a fresh disk
}

}  // namespace

namespace {

// A DOS fault strikes the nth call from now, once or from then on, changes nothing, and a
// failing close still frees its handle.
TEST_F(FakePcAccessorTest, DosFaultsStrikeTheCallTheyNameAndChangeNothing) {
    fake::put_file("C:\\F.DAT", "abc");
    const int before = fake::dos_calls();
    pc::faults::arm(pc::faults::on_dos_file().nth(2).fails_with(EIO));
    const int h = pc::dos_open("C:\\F.DAT", pc::OpenMode::append);  // call 1 passes
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "x", 1), -1);  // call 2 fails
    EXPECT_EQ(pc::last_error(), EIO);
    EXPECT_EQ(pc::dos_write(h, "y", 1), 1);  // call 3 passes again
    EXPECT_EQ(pc::dos_close(h), 0);
    EXPECT_EQ(fake::file_bytes("C:\\F.DAT"), (std::vector<uint8_t>{'a', 'b', 'c', 'y'}));
    EXPECT_EQ(fake::dos_calls(), before + 4);

    pc::faults::arm(pc::faults::on_dos_file().nth(2).fails_with(ENOSPC).always());
    const int g = pc::dos_open("C:\\F.DAT", pc::OpenMode::read_only);
    ASSERT_GE(g, 0);
    char byte = 0;
    EXPECT_EQ(pc::dos_read(g, &byte, 1), -1);
    EXPECT_EQ(pc::dos_seek(g, 0, 2), -1);
    EXPECT_EQ(pc::dos_close(g), -1);
    EXPECT_EQ(fake::open_handles(), 0);
    EXPECT_EQ(pc::dos_open("C:\\F.DAT", pc::OpenMode::read_only), -1);
    EXPECT_EQ(pc::dos_set_attributes("C:\\F.DAT", 0x01), -1);
    EXPECT_EQ(fake::file_attributes("C:\\F.DAT"), 0);
    EXPECT_EQ(pc::last_error(), ENOSPC);
}

// A fixture run whose fault never strikes: the machine is reset before the end, as a test
// that sets the machine up again would.
class UnstruckFaultRun : public fake::FakePcTest {
public:
    void TestBody() override {}
    void run() {
        SetUp();
        pc::faults::arm(pc::faults::on_dos_file().nth(3).fails_with(EIO));
        pc::dos_open("C:\\NONE.DAT", pc::OpenMode::read_only);
        fake::reset();
        TearDown();
    }
};

void run_with_unstruck_fault() {
    UnstruckFaultRun().run();
}

TEST(FakePcFixtureTest, AFaultThatNeverStruckFailsItsTest) {
    EXPECT_NONFATAL_FAILURE(run_with_unstruck_fault(),
                            "a fault that never struck: DOS file call, call 3");
}

}  // namespace
