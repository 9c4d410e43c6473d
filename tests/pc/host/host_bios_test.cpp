// The hosted PC's BIOS disk service on image files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/chs_address.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_pc.h"
#include "pc/pc.h"
#include "pc/seam_faults_check.h"
#include "tests/pc/int13_request.h"
#include "scratch_folder.h"

namespace {

using pc_tests::ScratchFolder;

using pc_tests::request;

// For functions that move no sectors: the service gets no buffer, and the registers come back as
// it left them.
pc::Int13Regs call(uint8_t function, uint8_t drive) {
    pc::Int13Regs r;
    r.ah = function;
    r.dl = drive;
    pc::int13(r, nullptr, 0);
    return r;
}

// Each byte is 13 more than the last, cut to eight bits; seed 3 gives 3, 16, 29. Different seeds
// let a test tell data it wrote from data that was there.
std::vector<uint8_t> pattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i] = static_cast<uint8_t>(seed + i * 13);
    }
    return v;
}

// The machine and the armed faults are shared by the whole process, not held in the fixture, so
// they have to be cleared around each test. Closing the machine in TearDown comes before scratch_
// is destroyed with the fixture.
class HostBiosTest : public testing::Test {
protected:
    void SetUp() override { pc::faults::forget_missed(); }
    void TearDown() override {
        // An armed fault that no request ran into would let a test pass without having tested
        // anything, so it counts as a failure here.
        pc::faults::fail_for_faults_that_never_struck();
        pc::host::close_machine();
    }

    // An empty string from configure means success, otherwise it is the message. The ASSERT leaves
    // just this helper; a test that calls it runs on with the failure recorded.
    void configure(const std::map<std::string, std::string>& settings) {
        ASSERT_EQ(pc::host::configure(settings), "");
    }

    ScratchFolder scratch_;
};

TEST_F(HostBiosTest, HardDiskTransfersLandAtTheirOffset) {
    // 10 MiB are 20480 sectors. A cylinder of 16 heads and 63 sectors holds 1008, which gives 20
    // whole cylinders and 320 sectors left over.
    const std::string image = scratch_.image("hd.img", 10 * 1024 * 1024);  // 20/16/63
    configure({{"ZELKARD_HARDDISK1", image}});
    struct Case {
        uint16_t cylinder;
        uint8_t head;
        uint8_t sector;
        uint8_t count;
    };
    // The first sector of the disk, a pair in the middle, and the pair that ends on the very last
    // sector of the geometry, 19/15/63.
    for (const Case& c : {Case{0, 0, 1, 1}, Case{3, 5, 7, 2}, Case{19, 15, 62, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << c.cylinder << "/" << int{c.head} << "/" << int{c.sector});
        std::vector<uint8_t> data = pattern(c.count * 512u, c.sector);
        pc::Int13Regs w = request(0x03, 0x80, c.cylinder, c.head, c.sector, c.count);
        pc::int13(w, data.data(), data.size());
        EXPECT_EQ(w.ah, 0);
        EXPECT_FALSE(w.carry);
        EXPECT_EQ(w.al, c.count);

        pc::host::close_machine();  // the bytes are in the file itself
        // Sectors count from 1, cylinders and heads from 0. For 3/5/7 this is (3 * 16 + 5) * 63 +
        // 6 = 3345 sectors, or byte 1712640.
        const size_t offset = ((size_t{c.cylinder} * 16 + c.head) * 63 + (c.sector - 1u)) * 512;
        EXPECT_EQ(scratch_.read_at("hd.img", offset, data.size()), data);
        // The image is opened afresh, so the read below cannot be served from anything the write
        // left in memory.
        configure({{"ZELKARD_HARDDISK1", image}});
        std::vector<uint8_t> back(data.size(), 0);
        pc::Int13Regs r = request(0x02, 0x80, c.cylinder, c.head, c.sector, c.count);
        pc::int13(r, back.data(), back.size());
        EXPECT_EQ(r.ah, 0);
        EXPECT_EQ(back, data);
    }
}

TEST_F(HostBiosTest, RequestsOutsideTheGeometryGetSectorNotFound) {
    configure({{"ZELKARD_HARDDISK1", scratch_.image("hd.img", 10 * 1024 * 1024)}});
    struct Case {
        uint16_t cylinder;
        uint8_t head;
        uint8_t sector;
        uint8_t count;
        // What AL has to report: the sectors moved before the request left the geometry.
        uint8_t transferred;
    };
    // Sector 0 and 64, head 16 and cylinder 20 are each the nearest value outside 20/16/63. The
    // last case starts inside: sectors 62 and 63 are delivered and a third would be 64, so AL is
    // 2.
    const Case cases[] = {
        {0, 0, 0, 1, 0},  {0, 0, 64, 1, 0},   {0, 16, 1, 1, 0},
        {20, 0, 1, 1, 0}, {1023, 0, 1, 1, 0}, {0, 0, 62, 3, 2},  // runs off the track's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cylinder << "/" << int{c.head} << "/" << int{c.sector});
        std::vector<uint8_t> buffer(c.count * 512u);
        pc::Int13Regs r = request(0x02, 0x80, c.cylinder, c.head, c.sector, c.count);
        pc::int13(r, buffer.data(), buffer.size());
        EXPECT_EQ(r.ah, 0x04);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.al, c.transferred);
    }
}

// A request that runs off the track's end moves the sectors up to the end and no more, for
// reads and writes alike; the next track is left alone.
TEST_F(HostBiosTest, ARunOffTheTrackEndMovesOnlyTheSectorsOnTheTrack) {
    const std::vector<uint8_t> disk = pattern(10 * 1024 * 1024, 3);  // 20/16/63
    configure({{"ZELKARD_HARDDISK1", scratch_.write("hd.img", disk)}});
    const size_t at = 61 * 512;  // sector 62 of head 0, cylinder 0
    struct Case {
        uint8_t function;
        uint8_t count;
    };
    // A count of 200 is more than a whole track of 63, and still just sectors 62 and 63 move.
    for (const Case& c : {Case{0x02, 3}, Case{0x03, 3}, Case{0x02, 200}}) {
        SCOPED_TRACE(testing::Message() << int{c.function} << " x" << int{c.count});
        std::vector<uint8_t> buffer = pattern(c.count * 512u, 99);
        // A read overwrites the buffer, so this copy is kept to show which bytes it left alone.
        const std::vector<uint8_t> given = buffer;
        pc::Int13Regs r = request(c.function, 0x80, 0, 0, 62, c.count);
        pc::int13(r, buffer.data(), buffer.size());
        EXPECT_EQ(r.ah, 0x04);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.al, 2);
        // Closed first, so that the comparison sees what reached the file.
        pc::host::close_machine();
        const std::vector<uint8_t> image = scratch_.read("hd.img");
        std::vector<uint8_t> expected = disk;
        if (c.function == 0x03) {
            std::copy(given.begin(), given.begin() + 1024, expected.begin() + at);
        } else {
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 1024),
                      std::vector<uint8_t>(disk.begin() + at, disk.begin() + at + 1024));
            // The buffer behind the two delivered sectors still holds what the caller put there.
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 1024, buffer.end()),
                      std::vector<uint8_t>(given.begin() + 1024, given.end()));
        }
        // Comparing the whole image also covers the next track, where a write that ran on would
        // have left its third sector.
        EXPECT_TRUE(image == expected);
        // The write case has changed the image, and the cases after it compare against the
        // original bytes again.
        scratch_.write("hd.img", disk);
        configure({{"ZELKARD_HARDDISK1", scratch_.at("hd.img")}});
    }
}

// An image that shrinks under a run (another program cut it) delivers the sectors still
// there, whole, and a read error for the rest.
TEST_F(HostBiosTest, AReadThatMeetsTheEndOfTheImageCountsTheWholeSectorsBeforeIt) {
    const std::vector<uint8_t> disk = pattern(10 * 1024 * 1024, 5);
    configure({{"ZELKARD_HARDDISK1", scratch_.write("hd.img", disk)}});
    const size_t track = 63 * 512;  // head 1 of cylinder 0 starts here
    // Cut after configure, so the geometry still comes from the full size and the request is a
    // valid one. The file now ends after two sectors and 100 bytes of the track.
    std::filesystem::resize_file(scratch_.at("hd.img"), track + 2 * 512 + 100);
    std::vector<uint8_t> buffer(5 * 512, 0xEE);
    pc::Int13Regs r = request(0x02, 0x80, 0, 1, 1, 5);
    pc::int13(r, buffer.data(), buffer.size());
    EXPECT_EQ(r.ah, 0x10);
    EXPECT_TRUE(r.carry);
    // Sectors 1 and 2 are whole. The 100 bytes of sector 3 do not make a sector and are not
    // counted.
    EXPECT_EQ(r.al, 2);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 1024),
              std::vector<uint8_t>(disk.begin() + track, disk.begin() + track + 1024));
}

TEST_F(HostBiosTest, ABufferTooSmallIsRefusedUntouched) {
    configure({{"ZELKARD_HARDDISK1", scratch_.image("hd.img", 1024 * 1024)}});
    // One byte short of two sectors. The first sector would have fitted, but the size is checked
    // before anything moves, so even that one must not arrive.
    std::vector<uint8_t> buffer(1023, 0xAA);
    pc::Int13Regs r = request(0x02, 0x80, 0, 0, 1, 2);
    pc::int13(r, buffer.data(), buffer.size());
    EXPECT_EQ(r.ah, 0x09);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(buffer, std::vector<uint8_t>(1023, 0xAA));
}

TEST_F(HostBiosTest, AnImageThatCannotBeWrittenIsWriteProtected) {
    const std::string image = scratch_.image("hd.img", 1024 * 1024);
    ::chmod(image.c_str(), 0444);
    configure({{"ZELKARD_HARDDISK1", image}});
    std::vector<uint8_t> data = pattern(512, 1);
    pc::Int13Regs w = request(0x03, 0x80, 0, 0, 1, 1);
    pc::int13(w, data.data(), data.size());
    EXPECT_EQ(w.ah, 0x03);
    EXPECT_TRUE(w.carry);
    pc::Int13Regs r = request(0x02, 0x80, 0, 0, 1, 1);
    pc::int13(r, data.data(), data.size());
    EXPECT_EQ(r.ah, 0x00);
    // The buffer held the pattern meant for the disk. Zeroes now show both that the read filled it
    // and that the refused write left the image as it was.
    EXPECT_EQ(data, std::vector<uint8_t>(512, 0));
}

TEST_F(HostBiosTest, FixedDiskTypeAndParameters) {
    configure({{"ZELKARD_HARDDISK1", scratch_.image("a.img", 10 * 1024 * 1024)},
               {"ZELKARD_HARDDISK2", scratch_.image("b.img", 64 * 1024 * 1024)},
               {"ZELKARD_HARDDISK2_CHS", "130/16/63"}});
    const pc::Int13Regs type = call(0x15, 0x80);
    EXPECT_EQ(type.ah, 3);
    EXPECT_FALSE(type.carry);
    // Function 0x15 gives the sector count of a fixed disk in CX:DX, highest byte in CH. It is the
    // count of the geometry, 20160, not the 20480 sectors of the file.
    const uint32_t sectors =
        uint32_t{type.ch} << 24 | uint32_t{type.cl} << 16 | uint32_t{type.dh} << 8 | type.dl;
    EXPECT_EQ(sectors, 20u * 16 * 63);

    const pc::Int13Regs p = call(0x08, 0x81);
    EXPECT_FALSE(p.carry);
    EXPECT_EQ(p.ah, 0);
    // Function 0x08 answers with the highest numbers, not with counts: 16 heads give 15 and 130
    // cylinders give 129. Sectors start at 1, so 63 is both. DL is the number of hard disks.
    EXPECT_EQ(p.dh, 15);
    EXPECT_EQ(p.ch, 129);
    EXPECT_EQ(p.cl, 63);
    EXPECT_EQ(p.dl, 2);

    // A missing disk is no error for function 0x15, which says "no drive" with AH 0 and carry
    // clear. Function 0x08 sets carry for it and still gives the number of disks.
    EXPECT_EQ(call(0x15, 0x82).ah, 0);
    EXPECT_FALSE(call(0x15, 0x82).carry);
    const pc::Int13Regs none = call(0x08, 0x82);
    EXPECT_TRUE(none.carry);
    EXPECT_EQ(none.dl, 2);
}

TEST_F(HostBiosTest, MaximumCylinderBitsGoIntoCl) {
    // Exactly 1024 cylinders of 16 heads and 63 sectors. The highest cylinder, 1023, is 0x3FF: its
    // low eight bits fill CH, and the upper two go into bits 6 and 7 of CL above the sector count
    // 63, giving 0xFF.
    configure({{"ZELKARD_HARDDISK1", scratch_.image("hd.img", 1024ull * 16 * 63 * 512)}});
    const pc::Int13Regs p = call(0x08, 0x80);
    EXPECT_EQ(p.ch, 0xFF);
    EXPECT_EQ(p.cl, 0xFF);
    EXPECT_EQ(p.dh, 15);
    // The last sector of cylinder 1023 is there.
    std::vector<uint8_t> buffer(512);
    pc::Int13Regs r = request(0x02, 0x80, 1023, 15, 63, 1);
    pc::int13(r, buffer.data(), buffer.size());
    EXPECT_EQ(r.ah, 0);
}

TEST_F(HostBiosTest, TheUsualTranslation) {
    struct Case {
        uint64_t size;
        uint32_t cylinders;
        uint32_t heads;
    };
    // The heads grow to keep the cylinders within 1024: 1 GiB is 2097152 sectors, which would be
    // 1040 cylinders at 32 heads and is 520 at 64. At 8 GiB even 255 heads give 1044, so the count
    // is cut to 1024. The last case has 252 sectors, less than one cylinder of 16 heads, and gets
    // 4 heads.
    const Case cases[] = {
        {10ull << 20, 20, 16},   {504ull << 20, 1024, 16}, {1ull << 30, 520, 64},
        {8ull << 30, 1024, 255}, {63 * 4 * 512, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        configure({{"ZELKARD_HARDDISK1", scratch_.image("t.img", c.size)}});
        const pc::Int13Regs p = call(0x08, 0x80);
        EXPECT_EQ(p.dh + 1u, c.heads);
        // Puts the ten-bit cylinder together again. For 520 cylinders the highest is 519, or
        // 0x207: CH is 0x07, and 0x80 in CL shifted left by two is 0x200.
        EXPECT_EQ((p.ch | (p.cl & 0xC0u) << 2) + 1u, c.cylinders);
        EXPECT_EQ(p.cl & 0x3F, 63);
    }
}

// A master boot record with one entry from `start` of `size` sectors whose CHS fields were
// written for `heads` and `sectors` (cylinders below 1024).
std::vector<uint8_t> table_for(uint32_t start, uint32_t size, uint32_t heads, uint32_t sectors) {
    std::vector<uint8_t> mbr(512, 0);
    uint8_t* e = &mbr[446];
    // Fills the three bytes of a CHS field in their order on disk: head, sector with the upper
    // cylinder bits, cylinder. Sector 2048 at 255 heads of 63 sectors becomes cylinder 0, head 32,
    // sector 33.
    const auto put = [heads, sectors](uint8_t* field, uint32_t lba) {
        const uint32_t c = lba / (heads * sectors);
        field[0] = static_cast<uint8_t>(lba / sectors % heads);
        field[1] = pc::chs_sector_byte(c, lba % sectors + 1);
        field[2] = pc::chs_cylinder_byte(c);
    };
    e[4] = 0x06;
    put(e + 1, start);
    // The second field names the last sector inside the partition, hence the minus 1.
    put(e + 5, start + size - 1);
    // The same start and the size again as 32-bit numbers, low byte first. With these beside the
    // CHS fields, the heads and sectors they were written for can be worked out.
    for (int k = 0; k < 4; ++k) {
        e[8 + k] = static_cast<uint8_t>(start >> (8 * k));
        e[12 + k] = static_cast<uint8_t>(size >> (8 * k));
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    return mbr;
}

TEST_F(HostBiosTest, ADiskWithoutASettingTakesTheGeometryOfItsTable) {
    struct Case {
        const char* what;
        uint64_t disk_sectors;
        std::vector<uint8_t> mbr;
        std::string chs;  // a setting, or none
        uint32_t cylinders;
        uint32_t heads;
        uint32_t sectors;
    };
    std::vector<uint8_t> disagreeing = table_for(2048, 60000, 255, 63);
    // Byte 6 of the entry is the sector byte of the last CHS field. It was 56 for sector 62047 of
    // the disk, and with 40 it no longer matches the start and size.
    disagreeing[446 + 6] = 40;  // the last sector's field moved off its place
    // Where the table settles nothing, the usual translation applies: 128520 sectors at 16 heads
    // are 127 cylinders. So too with 8000 sectors, which do not fill one cylinder of 255 heads
    // (16065 sectors) and come out as 7/16/63.
    const Case cases[] = {
        {"sfdisk's 255 heads", 8 * 255 * 63, table_for(2048, 120000, 255, 63), "", 8, 255, 63},
        {"16 heads", 8 * 255 * 63, table_for(2048, 120000, 16, 63), "", 127, 16, 63},
        {"64 heads of 32 sectors", 20480, table_for(32, 20000, 64, 32), "", 10, 64, 32},
        {"past 1024 cylinders", 2000 * 255 * 63, table_for(2048, 30000000, 255, 63), "", 1024, 255,
         63},
        {"entries that agree on none", 8 * 255 * 63, disagreeing, "", 127, 16, 63},
        {"a table for more than the disk", 8000, table_for(63, 7000, 255, 63), "", 7, 16, 63},
        {"the setting comes first", 8 * 255 * 63, table_for(2048, 120000, 255, 63), "100/16/63",
         100, 16, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = scratch_.image("t.img", c.disk_sectors * 512);
        {
            // Opened for reading and writing so the file is not truncated, as its size decides the
            // cylinders. The inner block closes the stream, which brings the table into the file
            // before configure looks at it.
            std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
            io.write(reinterpret_cast<const char*>(c.mbr.data()), 512);
        }
        std::map<std::string, std::string> settings = {{"ZELKARD_HARDDISK1", image}};
        if (!c.chs.empty()) {
            settings["ZELKARD_HARDDISK1_CHS"] = c.chs;
        }
        configure(settings);
        const pc::Int13Regs p = call(0x08, 0x80);
        EXPECT_EQ((p.ch | (p.cl & 0xC0u) << 2) + 1u, c.cylinders);
        EXPECT_EQ(p.dh + 1u, c.heads);
        EXPECT_EQ(p.cl & 0x3Fu, c.sectors);
        // The next case makes t.img anew, so the machine lets go of it first.
        pc::host::close_machine();
    }
}

TEST_F(HostBiosTest, FloppyDrivesAndTheirDisks) {
    configure({{"ZELKARD_FLOPPY0", scratch_.image("a.img", 737280)},
               {"ZELKARD_FLOPPY0_DRIVE", "1.44M"},
               {"ZELKARD_FLOPPY1_DRIVE", "1.2m"}});
    const pc::Int13Regs type = call(0x15, 0);
    EXPECT_EQ(type.ah, 2);
    EXPECT_FALSE(type.carry);
    // The parameters are those of the 1.44M drive, 18 sectors per track, although the disk in it
    // is a 720K one. The reads below follow the disk instead.
    const pc::Int13Regs p = call(0x08, 0);
    EXPECT_EQ(p.bl, 4);
    EXPECT_EQ(p.dh, 1);
    EXPECT_EQ(p.ch, 79);
    EXPECT_EQ(p.cl, 18);
    EXPECT_EQ(p.dl, 2);
    // Drive 1 has a type but no image. It exists and answers for its parameters, and a setting in
    // lower case is understood.
    EXPECT_EQ(call(0x08, 1).bl, 2);
    EXPECT_EQ(call(0x08, 1).cl, 15);
    EXPECT_EQ(call(0x15, 2).ah, 0);

    std::vector<uint8_t> buffer(512);
    pc::Int13Regs nine = request(0x02, 0, 0, 0, 9, 1);
    pc::int13(nine, buffer.data(), buffer.size());
    EXPECT_EQ(nine.ah, 0);
    pc::Int13Regs eighteen = request(0x02, 0, 0, 0, 18, 1);
    pc::int13(eighteen, buffer.data(), buffer.size());
    EXPECT_EQ(eighteen.ah, 0x04);  // a 720K disk has 9 sectors per track
    EXPECT_TRUE(eighteen.carry);

    pc::Int13Regs empty = request(0x02, 1, 0, 0, 1, 1);
    pc::int13(empty, buffer.data(), buffer.size());
    // An empty drive answers a read with 0x80, not ready, rather than "sector not found".
    // Resetting it still succeeds.
    EXPECT_EQ(empty.ah, 0x80);
    EXPECT_TRUE(empty.carry);
    EXPECT_EQ(call(0x00, 1).ah, 0);
}

TEST_F(HostBiosTest, FloppyFormatsComeFromTheImageSize) {
    struct Case {
        uint64_t size;
        uint8_t type;
        uint8_t sectors;
        uint8_t max_cylinder;
    };
    // Each size is cylinders times 2 heads times sectors times 512: 368640 is 40 * 2 * 9 * 512, so
    // the highest cylinder is 39.
    const Case cases[] = {{368640, 1, 9, 39},
                          {1228800, 2, 15, 79},
                          {737280, 3, 9, 79},
                          {1474560, 4, 18, 79},
                          {2949120, 5, 36, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        configure({{"ZELKARD_FLOPPY3", scratch_.image("f.img", c.size)}});
        const pc::Int13Regs p = call(0x08, 3);
        EXPECT_EQ(p.bl, c.type);
        EXPECT_EQ(p.cl, c.sectors);
        EXPECT_EQ(p.ch, c.max_cylinder);
        // DL counts the drives that are there; it is not the highest number. Drive 3 alone gives
        // 1.
        EXPECT_EQ(p.dl, 1);
    }
}

TEST_F(HostBiosTest, SettingsThatCannotBeUsedAreNamed) {
    const std::string hd = scratch_.image("hd.img", 1024 * 1024);
    const std::string odd = scratch_.image("odd.img", 1000);
    const std::string fd = scratch_.image("fd.img", 1474560);
    struct Case {
        std::map<std::string, std::string> settings;
        std::string start;
    };
    // The start of each message names the setting at fault, including where two settings clash.
    // 100/16/63 needs 100 * 1008 * 512 = 51609600 bytes, which the 1 MiB image does not have, and
    // 1025 is one cylinder over the limit.
    const Case cases[] = {
        {{{"ZELKARD_FLOPPY0", odd}}, "ZELKARD_FLOPPY0: '" + odd + "' has 1000 bytes"},
        {{{"ZELKARD_FLOPPY0", scratch_.at("none.img")}}, "ZELKARD_FLOPPY0: cannot open"},
        {{{"ZELKARD_FLOPPY1_DRIVE", "1.4M"}}, "ZELKARD_FLOPPY1_DRIVE: '1.4M' is no drive"},
        {{{"ZELKARD_FLOPPY0", fd}, {"ZELKARD_FLOPPY0_DRIVE", "720K"}},
         "ZELKARD_FLOPPY0_DRIVE: a 720K drive cannot read the 1.44M disk"},
        {{{"ZELKARD_HARDDISK2", hd}}, "ZELKARD_HARDDISK2: hard disks are numbered"},
        {{{"ZELKARD_HARDDISK1_CHS", "10/2/3"}}, "ZELKARD_HARDDISK1_CHS: there is no"},
        {{{"ZELKARD_HARDDISK1", hd}, {"ZELKARD_HARDDISK1_CHS", "10/16"}},
         "ZELKARD_HARDDISK1_CHS: '10/16' is no geometry"},
        {{{"ZELKARD_HARDDISK1", hd}, {"ZELKARD_HARDDISK1_CHS", "1025/16/63"}},
         "ZELKARD_HARDDISK1_CHS: '1025/16/63' is no geometry"},
        {{{"ZELKARD_HARDDISK1", hd}, {"ZELKARD_HARDDISK1_CHS", "100/16/63"}},
         "ZELKARD_HARDDISK1_CHS: '100/16/63' needs 51609600 bytes"},
        {{{"ZELKARD_HARDDISK1", odd}}, "ZELKARD_HARDDISK1: '" + odd + "' has 1000 bytes"},
        {{{"ZELKARD_HARDDISK1", scratch_.path()}}, "ZELKARD_HARDDISK1: cannot open"},
        {{{"ZELKARD_DRIVE_C", scratch_.at("nowhere")}}, "ZELKARD_DRIVE_C: cannot use folder"},
        {{{"ZELKARD_DRIVE_C", hd}}, "ZELKARD_DRIVE_C: '" + hd + "' is not a folder"},
        {{{"ZELKARD_DRIVE_C", scratch_.path()}, {"ZELKARD_DRIVE_C_CLUSTER", "3000"}},
         "ZELKARD_DRIVE_C_CLUSTER: '3000' is no cluster size"},
        {{{"ZELKARD_DRIVE_D_CLUSTER", "4096"}}, "ZELKARD_DRIVE_D_CLUSTER: there is no"},
        {{{"ZELKARD_DOS_VERSION", "6"}}, "ZELKARD_DOS_VERSION: '6' is no DOS version"},
        {{{"ZELKARD_DOS_VERSION", "6.2"}}, "ZELKARD_DOS_VERSION: '6.2' is no DOS version"},
        {{{"ZELKARD_BOOT_DRIVE", "CD"}}, "ZELKARD_BOOT_DRIVE: 'CD' is no drive letter"},
        {{{"ZELKARD_HARDDISK5", hd}}, "ZELKARD_HARDDISK5: unknown setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Calls configure directly, since the fixture's own helper would take the expected message
        // for a failure.
        const std::string message = pc::host::configure(c.settings);
        EXPECT_EQ(message.substr(0, c.start.size()), c.start) << message;
        // A refusal leaves no disk behind, not even in the cases where the image was good and
        // another setting was wrong.
        EXPECT_TRUE(pc::host::machine().hard_disks.empty());
    }
}

}  // namespace

namespace {

// A device that fails (EIO) from one sector on: a read delivers the whole sectors before it
// and answers a read error, a write answers a write fault; the sectors around are untouched.
TEST_F(HostBiosTest, ADeviceErrorIsAReadErrorOrAWriteFault) {
    const std::vector<uint8_t> disk = pattern(1024 * 1024, 3);
    configure({{"ZELKARD_HARDDISK1", scratch_.write("hd.img", disk)}});
    // Sector 3 fails the read that reaches it, sector 4 the write.
    pc::faults::arm(pc::faults::on_medium(0x02).drive(0x80).at(0, 0, 3).fails_with(EIO));
    // The two faults differ in function and sector, so the read of sectors 1 to 4 stops at 3, and
    // the write to sector 4 meets its own fault.
    pc::faults::arm(pc::faults::on_medium(0x03).drive(0x80).at(0, 0, 4).fails_with(EIO));

    std::vector<uint8_t> buffer(4 * 512, 0xEE);
    pc::Int13Regs r = request(0x02, 0x80, 0, 0, 1, 4);
    pc::int13(r, buffer.data(), buffer.size());
    EXPECT_EQ(r.ah, 0x10);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al, 2);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 1024),
              std::vector<uint8_t>(disk.begin(), disk.begin() + 1024));

    std::vector<uint8_t> sector(512, 0x77);
    r = request(0x03, 0x80, 0, 0, 4, 1);
    pc::int13(r, sector.data(), sector.size());
    EXPECT_EQ(r.ah, 0xCC);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al, 0);
    // The drive still works after both errors: a write to a sector without a fault goes through.
    r = request(0x03, 0x80, 0, 0, 1, 1);
    pc::int13(r, sector.data(), sector.size());
    EXPECT_EQ(r.ah, 0x00);
    pc::host::close_machine();
    const std::vector<uint8_t> after = scratch_.read("hd.img");
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 512), sector);
    // From the second sector on the image is as it was, which includes sector 4, whose write
    // failed.
    EXPECT_TRUE(std::equal(after.begin() + 512, after.end(), disk.begin() + 512));
}

}  // namespace
