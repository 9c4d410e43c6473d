// Drives and geometry on the fake PC: drive types, floppy media detection, parameters.
#include "bootrec/drives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/fake/fake_pc_fixture.h"

namespace {

namespace fake = pc::fake;
using pc::FloppyFormat;
using DrivesTest = fake::FakePcTest;

// Builds a function 08h answer in the BIOS encoding: `dh` and `ch` hold the highest head and
// cylinder numbers, counted from 0, while the sector count sits in the low six bits of `cl` and
// cylinder bits 8 and 9 in its top two. So (1, 79, 21) stands for 2 heads, 80 tracks and 21
// sectors. The carry flag is left as the struct has it; tests that need it set do so afterwards.
pc::Int13Regs parameters(uint8_t dh, uint8_t ch, uint8_t cl, uint8_t dl = 1) {
    pc::Int13Regs r;
    r.dh = dh;
    r.ch = ch;
    r.cl = cl;
    r.dl = dl;
    return r;
}

// The sector number of every read made, in order (all of head 0, cylinder 0).
std::vector<int> sectors_read() {
    std::vector<int> sectors;
    for (const fake::Int13Call& call : fake::int13_log()) {
        // Resets and parameter queries in the log are passed over. The sector is taken from the
        // registers going in, so a failed attempt counts too and a retried read shows up once per
        // attempt.
        if (call.in.ah == 0x02) {
            // EXPECT rather than ASSERT, because the fatal macros of gtest can only be used in
            // functions returning void.
            EXPECT_EQ(call.in.ch, 0);
            EXPECT_EQ(call.in.dh, 0);
            EXPECT_EQ(call.in.al, 1);
            sectors.push_back(call.in.cl);
        }
    }
    return sectors;
}

// Detection reads sector 1 to see that a disk is there, then probes the last sector of each denser
// format the drive could hold. For a 720K disk in a 2.88M drive, sector 36 fails four times, then
// sector 18 fails four times, which leaves 9 sectors per track. The 360K and 720K drives have no
// denser format to rule out and are not probed.
TEST_F(DrivesTest, FloppyMediaFollowTheDriveAndTheProbes) {
    struct Case {
        FloppyFormat drive;
        FloppyFormat disk;
        int16_t media;
        uint16_t sectors;
        std::vector<int> reads;  // sector 1, then the probes (4 attempts each when failing)
    };
    const Case cases[] = {
        {FloppyFormat::f360k, FloppyFormat::f360k, media_360k, 9, {1}},
        {FloppyFormat::f1200k, FloppyFormat::f1200k, media_1200k, 15, {1, 15}},
        {FloppyFormat::f1200k, FloppyFormat::f360k, media_360k, 9, {1, 15, 15, 15, 15}},
        {FloppyFormat::f720k, FloppyFormat::f720k, media_720k, 9, {1}},
        {FloppyFormat::f1440k, FloppyFormat::f1440k, media_1440k, 18, {1, 18}},
        {FloppyFormat::f1440k, FloppyFormat::f720k, media_720k, 9, {1, 18, 18, 18, 18}},
        {FloppyFormat::f2880k, FloppyFormat::f2880k, media_2880k, 36, {1, 36}},
        {FloppyFormat::f2880k, FloppyFormat::f1440k, media_1440k, 18, {1, 36, 36, 36, 36, 18}},
        {FloppyFormat::f2880k,
         FloppyFormat::f720k,
         media_720k,
         9,
         {1, 36, 36, 36, 36, 18, 18, 18, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pc::floppy_geometry(c.drive).label) + " drive, " +
                     std::string(pc::floppy_geometry(c.disk).label) + " disk");
        // All cases share one fixture, so without this the drives and call log of the case before
        // would spoil the counts below.
        fake::reset();
        fake::add_floppy_drive(0, c.drive);
        fake::insert_floppy(0, c.disk);
        EXPECT_EQ(detect_drive_type(0), c.media);
        EXPECT_EQ(sectors_read(), c.reads);
        // One reset for each read attempt, failed ones included. The log has to be examined before
        // sectors_per_track(), which runs the detection again and adds its own calls.
        EXPECT_EQ(fake::int13_count(0x00), static_cast<int>(c.reads.size()));
        EXPECT_EQ(sectors_per_track(0), c.sectors);
        EXPECT_EQ(fake::output(), "");
    }
}

TEST_F(DrivesTest, AnEmptyFloppyDriveKeepsItsOwnTypeAndSaysSo) {
    struct Case {
        uint8_t unit;
        FloppyFormat drive;
        int16_t media;
        uint16_t sectors;
        std::string line;
    };
    const Case cases[] = {
        {0, FloppyFormat::f1440k, media_1440k, 18, "Error reading disk in drive A:\n"},
        {1, FloppyFormat::f1200k, media_1200k, 15, "Error reading disk in drive B:\n"},
        {2, FloppyFormat::f2880k, media_2880k, 36, "Error reading disk in drive C:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake::reset();
        fake::add_floppy_drive(c.unit, c.drive);
        // No disk was inserted, so the answer can only come from the drive's own parameters.
        EXPECT_EQ(detect_drive_type(c.unit), c.media);
        EXPECT_EQ(fake::output(), c.line);
        EXPECT_EQ(sectors_read(), (std::vector<int>{1, 1, 1, 1}));  // no probes
        EXPECT_EQ(sectors_per_track(c.unit), c.sectors);
        EXPECT_EQ(fake::output(), c.line + c.line);  // once for each call
    }
}

// The first function 15h query gets the fake's true answer and the second gets the case's. With
// carry set, only AH 01h lets detection go on; with carry clear, 01h and 02h do, 00h means no such
// drive, and other values such as 03h or 07h mean that it is not a floppy drive.
TEST_F(DrivesTest, TheSecondTypeQueryOfAFloppyIsJudgedStrictly) {
    struct Case {
        uint8_t unit;
        uint8_t ah;
        bool carry;
        std::string message;  // empty: detection goes on
    };
    const Case cases[] = {
        {0, 0x01, true, ""},
        {0, 0x80, true, "BIOS error on drive A:\n"},
        {1, 0x00, false, "Drive B: does not exist.\n"},
        {0, 0x01, false, ""},
        {0, 0x02, false, ""},
        {2, 0x03, false, "Drive C: is not a floppy drive.\n"},
        {0, 0x07, false, "Drive A: is not a floppy drive.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fake::reset();
        fake::add_floppy_drive(c.unit, FloppyFormat::f1440k);
        fake::insert_floppy(c.unit, FloppyFormat::f1440k);
        pc::faults::arm(pc::faults::on_int13(0x15).skip(1).type(c.ah, c.carry));
        // Not a value that detection is expected to return, so a result that was never assigned
        // can be told from -1.
        int16_t media = -2;
        const int status = fake::run_to_exit([&] { media = detect_drive_type(c.unit); });
        if (c.message.empty()) {
            EXPECT_EQ(status, fake::kReturnedWithoutExit);
            EXPECT_EQ(media, media_1440k);
        } else {
            EXPECT_EQ(status, 1);
            // The parameters are asked for only once the second type query has been passed.
            EXPECT_EQ(fake::int13_count(0x08), 0);
        }
        EXPECT_EQ(fake::output(), c.message);
    }
}

// Here the fault replaces the very first function 15h answer, so drives 0x81 and 0 need not exist
// on the fake PC for their cases to work.
TEST_F(DrivesTest, TheFirstTypeQueryClassifies) {
    struct Case {
        uint8_t drive;
        uint8_t ah;
        bool carry;
        int16_t result;
    };
    const Case cases[] = {
        {0x80, 0x03, false, 0x80}, {0x80, 0x00, false, -1}, {0x80, 0x05, false, -1},
        {0x80, 0x01, true, 0},     {0x81, 0x02, false, 1},  {0x81, 0x01, false, 1},
        {0x00, 0x00, false, -1},   {0x00, 0x04, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << int{c.drive} << " AH " << int{c.ah});
        fake::reset();
        fake::add_hard_disk(10, 4, 17);
        pc::faults::arm(pc::faults::on_int13(0x15).type(c.ah, c.carry));
        EXPECT_EQ(detect_drive_type(c.drive), c.result);
        EXPECT_EQ(fake::int13_count(0x02), 0);  // hard disks are never read here
    }
}

TEST_F(DrivesTest, UnmappedNumbersAreNoDrive) {
    fake::add_hard_disk(10, 4, 17);
    EXPECT_EQ(detect_drive_type(0x80), 0x80);
    EXPECT_EQ(detect_drive_type(0x81), -1);
    EXPECT_EQ(detect_drive_type(0), -1);
    // A missing drive is reported by -1 alone; messages belong to the later checks on a floppy.
    EXPECT_EQ(fake::output(), "");
}

TEST_F(DrivesTest, UnknownFloppyParametersEndTheProgram) {
    fake::add_floppy_drive(0, FloppyFormat::f1440k);
    fake::insert_floppy(0, FloppyFormat::f1440k);
    pc::faults::arm(pc::faults::on_int13(0x08).drive(0).answer(parameters(1, 79, 21)));
    EXPECT_EQ(fake::run_to_exit([] { detect_drive_type(0); }), 1);
    EXPECT_EQ(fake::output(),
              "BIOS reports an unknown drive type, with 2 heads, 80 tracks and 21 sectors.\n ");
}

TEST_F(DrivesTest, FloppyParametersAreComparedAsWholeBytes) {
    // 1.44M's sector count with a cylinder high bit in CL matches no row.
    fake::add_floppy_drive(0, FloppyFormat::f1440k);
    fake::insert_floppy(0, FloppyFormat::f1440k);
    // CL becomes 0x52, which differs from 18 when compared whole. The message still masks it to 18
    // sectors, and takes its 80 tracks from CH alone, without the 256 cylinders that the extra bit
    // would add.
    pc::faults::arm(pc::faults::on_int13(0x08).answer(parameters(1, 79, 18 | 0x40)));
    EXPECT_EQ(fake::run_to_exit([] { detect_drive_type(0); }), 1);
    EXPECT_EQ(fake::output(),
              "BIOS reports an unknown drive type, with 2 heads, 80 tracks and 18 sectors.\n ");
}

TEST_F(DrivesTest, FloppyParametersChooseTheFirstMatchingRowIgnoringTheCarry) {
    fake::add_floppy_drive(0, FloppyFormat::f1440k);
    fake::insert_floppy(0, FloppyFormat::f1440k);
    pc::Int13Regs answer = parameters(1, 39, 9);
    answer.carry = true;
    // Needed for both checks below, since sectors_per_track() asks for the parameters again; a
    // fault without always() is used up by one call.
    pc::faults::arm(pc::faults::on_int13(0x08).always().answer(answer));
    EXPECT_EQ(detect_drive_type(0), media_360k);
    EXPECT_EQ(sectors_per_track(0), 9);
}

TEST_F(DrivesTest, HardDiskSectorsPerTrack) {
    fake::add_hard_disk(1024, 16, 63);
    EXPECT_EQ(sectors_per_track(0x80), 63);
    pc::faults::arm(pc::faults::on_int13(0x08).drive(0x80).status(0x01));
    // This call uses up the fault. When function 08h fails, a hard disk is taken to have 5 sectors
    // per track, and the next line gets the same fallback for a disk that does not exist.
    EXPECT_EQ(sectors_per_track(0x80), 5);
    EXPECT_EQ(sectors_per_track(0x81), 5);
}

// Unlike a hard disk, a missing floppy drive has no fallback count.
TEST_F(DrivesTest, FloppySectorsPerTrackOfNoDriveIsZero) {
    EXPECT_EQ(sectors_per_track(1), 0);
}

TEST_F(DrivesTest, CountHardDisksIsTheDlOfFunction08) {
    EXPECT_EQ(count_hard_disks(), 0);
    fake::add_hard_disk(100, 16, 63);
    fake::add_hard_disk(100, 16, 63);
    // A floppy drive must not add to the count of hard disks.
    fake::add_floppy_drive(0, FloppyFormat::f1440k);
    EXPECT_EQ(count_hard_disks(), 2);
    pc::Int13Regs failed = parameters(0, 0, 0, 3);
    failed.carry = true;
    pc::faults::arm(pc::faults::on_int13(0x08).answer(failed));
    EXPECT_EQ(count_hard_disks(), 3);  // the carry flag is not consulted
}

// In the third case CL is 0x91: its low six bits give 17 sectors, its top bits add 0x200 to the
// 0x0F in CH, and one more turns the highest cylinder 0x20F into the count 0x210. Heads are
// likewise DH plus one, so 254 gives 255.
TEST_F(DrivesTest, GeometryDecodesTheCylinderBitsOfCl) {
    struct Case {
        pc::Int13Regs answer;
        uint16_t heads;
        uint16_t cylinders;
        uint16_t sectors;
    };
    // These registers would decode to 16, 1024 and 63, so the zeros expected for this case show
    // that the carry flag is obeyed here, unlike in count_hard_disks().
    pc::Int13Regs failed = parameters(15, 0xFF, 0xFF);
    failed.carry = true;
    const Case cases[] = {
        {parameters(15, 0xFF, 0xFF), 16, 1024, 63},
        {parameters(254, 0x00, 0x3F), 255, 1, 63},
        {parameters(15, 0x0F, 0x91), 16, 0x210, 17},
        {parameters(0, 0x00, 0x01), 1, 1, 1},
        {failed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cylinders);
        fake::reset();
        pc::faults::arm(pc::faults::on_int13(0x08).answer(c.answer));
        // Starting from 99 shows that a failed query really stores zeros instead of leaving the
        // variables alone.
        uint16_t heads = 99;
        uint16_t cylinders = 99;
        uint16_t sectors = 99;
        get_drive_geometry(0x80, heads, cylinders, sectors);
        EXPECT_EQ(heads, c.heads);
        EXPECT_EQ(cylinders, c.cylinders);
        EXPECT_EQ(sectors, c.sectors);
    }
}

TEST_F(DrivesTest, GeometryOfARealDisk) {
    // The highest cylinder, 979, is 0x3D3 and does not fit in CH, so this also exercises the high
    // bits in CL.
    fake::add_hard_disk(980, 12, 40);
    uint16_t heads = 0;
    uint16_t cylinders = 0;
    uint16_t sectors = 0;
    get_drive_geometry(0x80, heads, cylinders, sectors);
    EXPECT_EQ(heads, 12);
    EXPECT_EQ(cylinders, 980);
    EXPECT_EQ(sectors, 40);
}

// Only floppies 0 and 1 go by letter. Other floppies keep their BIOS number, while hard disks
// count from 1: 0x88 - 0x80 + 1 gives 9.
TEST_F(DrivesTest, Descriptions) {
    struct Case {
        uint16_t drive;
        const char* text;
    };
    const Case cases[] = {
        {0, "A drive"},
        {1, "B drive"},
        {2, "physical floppy 2"},
        {7, "physical floppy 7"},
        {0x80, "physical hard drive 1"},
        {0x81, "physical hard drive 2"},
        {0x88, "physical hard drive 9"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(describe_drive(c.drive), c.text);
    }
    const char* first = describe_drive(0);
    // EXPECT_EQ compares the pointers here, not the text. A caller that needs two descriptions at
    // once must copy the first before asking for the second.
    EXPECT_EQ(first, describe_drive(0x80));  // one buffer, overwritten by each call
}

}  // namespace
