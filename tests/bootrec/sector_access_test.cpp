// Sector access on the fake PC: attempts, passes, registers and the messages of failures.
#include "bootrec/sector_access.h"

#include <gmock/gmock.h>

#include <vector>

#include "pc/fake/fake_pc_fixture.h"

namespace {

using pc::fake::FakePcTest;
namespace fake = pc::fake;

// Puts one hard disk on the fake PC before each test. The tests arm faults for chosen INT 13h
// calls, run one operation and then judge it by its result, the printed text and the log of calls.
// Operations that end the program on failure run inside fake::run_to_exit, which hands back the
// exit status.
class SectorAccessTest : public FakePcTest {
protected:
    void SetUp() override {
        FakePcTest::SetUp();
        // 1024 cylinders, 16 heads and 63 sectors: large enough for the highest cylinder that ten
        // bits can hold, 3FFh, and for a track of 63 sectors.
        hard_disk_ = fake::add_hard_disk(1024, 16, 63);
    }

    // The functions of the logged calls, in order, for the calls that name `drive`.
    std::vector<int> functions_called() const {
        // Takes the calls of all drives, resets included, so a test that compares the whole list
        // also notices any extra call.
        std::vector<int> functions;
        for (const fake::Int13Call& call : fake::int13_log()) {
            functions.push_back(call.in.ah);
        }
        return functions;
    }

    // The drive number given out in SetUp. Tests that call fake::reset() do not use it afterwards;
    // those that need a disk then add one again.
    uint8_t hard_disk_ = 0;
};

// Bytes rise by 7 modulo 256, so seed 9 gives 9, 16, 23. Different seeds differ in every byte,
// which makes old and new sector contents easy to tell apart.
std::vector<uint8_t> pattern(uint8_t seed) {
    std::vector<uint8_t> bytes(512);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

TEST_F(SectorAccessTest, ReadSectorRetriesUntilTheFirstSuccess) {
    // Mind the order: the fake takes cylinder 2, head 3, while read_sector takes head 3, cylinder
    // 2. Swapped arguments would reach another sector and fail the comparison.
    fake::set_sector(hard_disk_, 2, 3, 4, pattern(9));
    pc::faults::arm(pc::faults::on_int13(0x02).status(0x10));
    uint8_t buffer[512] = {};
    EXPECT_EQ(read_sector(hard_disk_, 3, 2, 4, buffer), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 512), pattern(9));
    // One failed read, one good one, each with a disk reset (AH = 00h) before it, and no attempt
    // after the success.
    EXPECT_THAT(functions_called(), testing::ElementsAre(0x00, 0x02, 0x00, 0x02));
}

TEST_F(SectorAccessTest, ReadSectorGivesUpAfterFourAttempts) {
    pc::faults::arm(pc::faults::on_int13(0x02).always().status(0x10));
    uint8_t buffer[512];
    EXPECT_EQ(read_sector(hard_disk_, 0, 0, 1, buffer), 1);
    EXPECT_EQ(fake::int13_count(0x00), 4);
    EXPECT_EQ(fake::int13_count(0x02), 4);
    // A failed read is reported only by the result 1; unlike the writers, read_sector prints
    // nothing and returns to its caller.
    EXPECT_EQ(fake::output(), "");
}

TEST_F(SectorAccessTest, RequestRegistersPackTheCylinderIntoCl) {
    struct Case {
        uint16_t cylinder;
        uint16_t head;
        uint16_t sector;
        uint8_t ch;
        uint8_t cl;
        uint8_t dh;
    };
    // CH holds the low eight bits of the cylinder, and bits 8 and 9 go to the top of CL above the
    // sector. Cylinder 155h gives CH = 55h and CL = 40h | 22h = 62h.
    const Case cases[] = {
        {0, 0, 1, 0x00, 0x01, 0},
        {0x3FF, 15, 63, 0xFF, 0xFF, 15},
        {0x155, 7, 0x22, 0x55, 0x62, 7},
        {1024, 1, 1, 0x00, 0x01, 1},  // bits above 9 are dropped: cylinder 1024 is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cylinder);
        fake::reset();
        fake::add_hard_disk(1024, 16, 63);
        uint8_t buffer[512];
        read_sector(0x80, c.head, c.cylinder, c.sector, buffer);
        // Entry 0 of the log is the reset, so the first read is entry 1.
        const fake::Int13Call& read = fake::int13_log().at(1);
        EXPECT_EQ(read.in.ah, 0x02);
        EXPECT_EQ(read.in.al, 1);
        EXPECT_EQ(read.in.ch, c.ch);
        EXPECT_EQ(read.in.cl, c.cl);
        EXPECT_EQ(read.in.dh, c.dh);
        EXPECT_EQ(read.in.dl, 0x80);
        EXPECT_EQ(fake::int13_log().at(0).in.dl, 0x80);  // the reset names the drive too
    }
}

TEST_F(SectorAccessTest, CylinderAboveTenBitsReachesCylinderZero) {
    fake::set_sector(hard_disk_, 0, 1, 1, pattern(3));
    uint8_t buffer[512] = {};
    // The disk ends at cylinder 1023, yet the request succeeds, with the data of cylinder 0. A
    // caller gets no error for a cylinder that is too large and has to check the range itself.
    EXPECT_EQ(read_sector(hard_disk_, 1, 1024, 1, buffer), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 512), pattern(3));
}

TEST_F(SectorAccessTest, WriteSectorRetriesAndLandsTheData) {
    pc::faults::arm(pc::faults::on_int13(0x03).status(0x04));
    const std::vector<uint8_t> data = pattern(5);
    EXPECT_EQ(write_sector(hard_disk_, 1, 0, 2, data.data()), 0);
    EXPECT_EQ(fake::sector(hard_disk_, 0, 1, 2), data);
    // Two attempts at the write, then the sector is read back.
    EXPECT_THAT(functions_called(), testing::ElementsAre(0x00, 0x03, 0x00, 0x03, 0x00, 0x02));
}

TEST_F(SectorAccessTest, WriteSectorFailureNamesTheDriveAndEnds) {
    struct Case {
        uint8_t drive;
        uint8_t status;
        const char* line;
    };
    // Drives below 80h are named by letter from A, those from 80h up by number from 1.
    const Case cases[] = {
        {1, 0x03, "Error 0x03 on drive B.\n"},
        {0, 0x80, "Error 0x80 on drive A.\n"},
        {0x80, 0xcc, "Error 0xcc on drive 1.\n"},
        {0x81, 0x04, "Error 0x04 on drive 2.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake::reset();
        // The first three attempts fail with 10h and the fourth with the status of the row, so the
        // line shows that the last status is the one reported.
        pc::faults::arm(pc::faults::on_int13(0x03).times(3).status(0x10));
        pc::faults::arm(pc::faults::on_int13(0x03).always().status(c.status));
        const std::vector<uint8_t> data = pattern(1);
        const int status = fake::run_to_exit([&] { write_sector(c.drive, 0, 0, 1, data.data()); });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(fake::output(), c.line);
        EXPECT_EQ(fake::int13_count(0x03), 4);
        EXPECT_EQ(fake::int13_count(0x00), 4);
    }
}

TEST_F(SectorAccessTest, WriteProtectedFloppyReportsStatus03) {
    fake::add_floppy_drive(1, pc::FloppyFormat::f1440k);
    // No fault is armed here: the fake drive itself refuses the write, and its status must reach
    // the message by the same path.
    fake::insert_floppy(1, pc::FloppyFormat::f1440k, /*write_protected=*/true);
    const std::vector<uint8_t> data = pattern(1);
    EXPECT_EQ(fake::run_to_exit([&] { write_sector(1, 0, 0, 1, data.data()); }), 1);
    EXPECT_EQ(fake::output(), "Error 0x03 on drive B.\n");
}

TEST_F(SectorAccessTest, RftSucceedsWhenOnlyTheFourthReadSucceeds) {
    fake::set_sector(hard_disk_, 0, 0, 63, pattern(8));
    pc::faults::arm(pc::faults::on_int13(0x02).times(3).status(0x80));
    // The whole track is asked for in one call, 63 sectors from sector 1 on. Three failures are
    // overcome because only the fourth read counts.
    uint8_t* track = RFT(hard_disk_, 63);
    ASSERT_NE(track, nullptr);
    // Sector 63 is the last of the track and begins at 62 * 512 = 31744, so a short read would
    // show here.
    EXPECT_EQ(std::vector<uint8_t>(track + 62 * 512, track + 63 * 512), pattern(8));
    EXPECT_EQ(fake::int13_count(0x00), 4);
    EXPECT_EQ(fake::int13_count(0x02), 4);
    const fake::Int13Call& read = fake::int13_log().back();
    EXPECT_EQ(read.in.al, 63);
    EXPECT_EQ(read.in.cl, 1);
    EXPECT_EQ(fake::output(), "");
    // The track buffer belongs to the caller, who must release it.
    pc::memory_release(track);
}

TEST_F(SectorAccessTest, RftJudgesByTheFourthReadAndPrintsItsWholeResultWord) {
    struct Case {
        uint8_t ah;
        uint8_t al;
        const char* line;
    };
    // The result word is AH and AL together, printed as a signed 16-bit number: AH = 10h and AL =
    // 5 give 1005h = 4101, and 8000h gives -32768.
    const Case cases[] = {
        {0x80, 0, "RFT(): [-32768]\n"},
        {0x04, 0, "RFT(): [1024]\n"},
        {0x10, 5, "RFT(): [4101]\n"},
        {0xFF, 0xFF, "RFT(): [-1]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake::reset();
        fake::add_hard_disk(1024, 16, 63);
        pc::faults::arm(pc::faults::on_int13(0x02).skip(3).status(c.ah, c.al));
        EXPECT_EQ(RFT(0x80, 63), nullptr);
        EXPECT_EQ(fake::output(), c.line);
        EXPECT_EQ(fake::int13_count(0x02), 4);  // no early stop after the successful reads
        // On failure the caller gets no pointer to release, so RFT has to give the buffer back
        // itself.
        EXPECT_EQ(fake::memory_blocks_held(), 0);
    }
}

TEST_F(SectorAccessTest, RftWithoutMemory) {
    pc::faults::arm(pc::faults::on_memory_obtain().nth(1));
    EXPECT_EQ(RFT(hard_disk_, 63), nullptr);
    EXPECT_EQ(fake::output(), "Out of memory \n");
    // The buffer is obtained before the first disk call, so without memory the drive is not even
    // reset.
    EXPECT_TRUE(fake::int13_log().empty());
}

TEST_F(SectorAccessTest, WriteFirstSectorMakesFourPassesOnAWorkingDisk) {
    const std::vector<uint8_t> data = pattern(2);
    EXPECT_EQ(write_first_sector(hard_disk_, data.data()), 0);
    // Unlike write_sector, which stops at the first success, this makes all four reset and write
    // pairs, then a single read-back.
    EXPECT_THAT(functions_called(),
                testing::ElementsAre(0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0x02));
    for (const fake::Int13Call& call : fake::int13_log()) {
        if (call.in.ah == 0x03) {
            EXPECT_EQ(call.in.cl, 1);
            EXPECT_EQ(call.in.ch, 0);
            EXPECT_EQ(call.in.dh, 0);
            EXPECT_EQ(call.in.al, 1);
        }
    }
    EXPECT_EQ(fake::sector(hard_disk_, 0, 0, 1), data);
}

TEST_F(SectorAccessTest, WriteFirstSectorFailsByTheFourthPassAlone) {
    // Three good passes do not help: the status of the last one decides, and it ends the program.
    pc::faults::arm(pc::faults::on_int13(0x03).skip(3).status(0x03));
    const std::vector<uint8_t> data = pattern(2);
    EXPECT_EQ(fake::run_to_exit([&] { write_first_sector(hard_disk_, data.data()); }), 1);
    EXPECT_EQ(fake::output(), "Error writing to wDrive (0x03).\n");
}

TEST_F(SectorAccessTest, WriteFirstSectorSucceedsWhenOnlyTheFourthPassWrites) {
    pc::faults::arm(pc::faults::on_int13(0x03).times(3).status(0x80));
    const std::vector<uint8_t> data = pattern(2);
    // kReturnedWithoutExit means that the call came back normally, so the three earlier failures
    // left no trace in the outcome.
    EXPECT_EQ(fake::run_to_exit([&] { write_first_sector(hard_disk_, data.data()); }),
              fake::kReturnedWithoutExit);
    EXPECT_EQ(fake::output(), "");
}

// A write the BIOS answers as done is done only when the sector reads back as written: a disk
// that loses its writes, or a sector that cannot be read back, is a failed write, reported
// with the message of the writer and the status of the read-back (CCh for other bytes).
TEST_F(SectorAccessTest, AWriteIsDoneOnlyWhenTheSectorReadsBackAsWritten) {
    struct Case {
        const char* name;
        bool first_sector;
        bool loses_writes;
        uint8_t read_status;  // of every read-back read; 0 = the disk's own answer
        const char* line;
    };
    const Case cases[] = {
        {"a sector lost", false, true, 0, "Error 0xcc on drive 1.\n"},
        {"a sector not read back", false, false, 0x10, "Error 0x10 on drive 1.\n"},
        {"a first sector lost", true, true, 0, "Error writing to wDrive (0xcc).\n"},
        {"a first sector not read back", true, false, 0x20, "Error writing to wDrive (0x20).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to clear the faults as well: a read fault armed with always() in one row would
        // otherwise spoil the next row, which expects CCh.
        fake::reset();
        const uint8_t disk = fake::add_hard_disk(10, 4, 17);
        // The old contents must differ from the data written below, or a lost write could not be
        // noticed.
        fake::set_sector(disk, 0, 0, 1, pattern(8));
        if (c.loses_writes) {
            fake::lose_sector_writes(disk);
        }
        if (c.read_status != 0) {
            pc::faults::arm(pc::faults::on_int13(0x02).always().status(c.read_status));
        }
        const std::vector<uint8_t> data = pattern(4);
        const int status = fake::run_to_exit([&] {
            if (c.first_sector) {
                write_first_sector(disk, data.data());
            } else {
                write_sector(disk, 0, 0, 1, data.data());
            }
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(fake::output(), c.line);
        // A read that answers is judged at once; a failing one has its four attempts.
        EXPECT_EQ(fake::int13_count(0x02), c.loses_writes ? 1 : 4);
    }
    // The same sector written again over itself reads back as written: a disk that loses
    // writes loses nothing then.
    fake::reset();
    const uint8_t disk = fake::add_hard_disk(10, 4, 17);
    fake::set_sector(disk, 0, 0, 1, pattern(4));
    fake::lose_sector_writes(disk);
    const std::vector<uint8_t> same = pattern(4);
    EXPECT_EQ(fake::run_to_exit([&] { write_sector(disk, 0, 0, 1, same.data()); }),
              fake::kReturnedWithoutExit);
}

// A request to stop that comes while a sector is written waits for the write and its
// read-back; one that comes before it ends the program with nothing written.
TEST_F(SectorAccessTest, AStopRequestWaitsForTheWriteItComesDuring) {
    const std::vector<uint8_t> data = pattern(6);
    // Writing one sector takes four BIOS calls: reset, write, reset, read. The request arrives at
    // each of them in turn.
    for (int call = 1; call <= 4; ++call) {
        SCOPED_TRACE(call);
        fake::reset();
        const uint8_t disk = fake::add_hard_disk(10, 4, 17);
        fake::interrupt_at_call(call);
        // The request is held back, not dropped: once the read-back is done, the program still
        // ends as interrupted.
        EXPECT_EQ(fake::run_to_exit([&] { write_sector(disk, 0, 0, 1, data.data()); }),
                  fake::kInterrupted);
        EXPECT_EQ(fake::sector(disk, 0, 0, 1), data);  // reset, write, reset, read: all made
        EXPECT_EQ(fake::int13_count(0x02), 1);
        // The depth must be back at 0 when the program ends, which shows that the protected
        // sequence was properly left.
        EXPECT_EQ(fake::write_sequence_depth(), 0);
    }
}

}  // namespace
