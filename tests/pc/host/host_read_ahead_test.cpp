// The hosted PC's read-ahead block: reads through it answer what direct reads answer, and it
// never serves bytes that a write through the BIOS or a change from outside made stale.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pc/host/disk_read_ahead.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_pc.h"
#include "pc/pc.h"
#include "pc/seam_faults_check.h"
#include "scratch_folder.h"
#include "tests/pc/int13_request.h"

namespace {

using pc::host::invalidate_read_ahead;
using pc::host::kReadAheadBytes;
using pc::host::read_ahead_sectors;
using pc_tests::ScratchFolder;

using pc_tests::numbered;

class ReadAheadTest : public testing::Test {
protected:
    void SetUp() override {
        invalidate_read_ahead();
        pc::faults::forget_missed();
    }
    void TearDown() override {
        pc::faults::fail_for_faults_that_never_struck();
        invalidate_read_ahead();
        for (int fd : fds_) {
            ::close(fd);
        }
        pc::host::close_machine();
    }
    int open_file(const std::string& path, int flags = O_RDONLY) {
        const int fd = ::open(path.c_str(), flags);
        fds_.push_back(fd);
        return fd;
    }

    ScratchFolder scratch_;
    std::vector<int> fds_;
};

TEST_F(ReadAheadTest, ReadsAnswerTheBytesAndCountOfDirectReads) {
    // Three blocks and a half sector more: the last sector is not whole.
    const size_t size = 3 * kReadAheadBytes + 256;
    const std::vector<uint8_t> bytes = numbered(size, 1);
    const int fd = open_file(scratch_.write("disk.img", bytes));
    const uint64_t block = kReadAheadBytes;
    struct Case {
        const char* what;
        uint64_t offset;
        uint32_t count;
        uint32_t whole;  // sectors answered
    };
    const Case cases[] = {
        {"first sector", 0, 1, 1},
        {"a track inside the first block", 512 * 63, 63, 63},
        {"a track across a block boundary", block - 512 * 10, 63, 63},
        {"across two boundaries", block - 512, uint32_t(block / 512 + 2),
         uint32_t(block / 512 + 2)},
        {"back in the first block", 512 * 5, 3, 3},
        {"the last whole sectors", 3 * block - 1024, 2, 2},
        {"up to the half sector at the end", 3 * block - 1024, 4, 2},
        {"only the half sector", 3 * block, 1, 0},
        {"beyond the end", 4 * block, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> got(size_t{c.count} * 512, 0xEE);
        EXPECT_EQ(read_ahead_sectors(fd, c.offset, got.data(), c.count), c.whole);
        const std::vector<uint8_t> expected(
            bytes.begin() + static_cast<long>(c.offset),
            bytes.begin() + static_cast<long>(c.offset) + static_cast<long>(size_t{c.whole} * 512));
        EXPECT_EQ(
            std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(expected.size())),
            expected);
    }
}

TEST_F(ReadAheadTest, EachDiskHasItsOwnBytes) {
    const int first = open_file(scratch_.write("a.img", numbered(kReadAheadBytes, 1)));
    const int second = open_file(scratch_.write("b.img", numbered(kReadAheadBytes, 2)));
    std::vector<uint8_t> a(512);
    std::vector<uint8_t> b(512);
    ASSERT_EQ(read_ahead_sectors(first, 4096, a.data(), 1), 1u);
    ASSERT_EQ(read_ahead_sectors(second, 4096, b.data(), 1), 1u);
    const std::vector<uint8_t> second_bytes = numbered(kReadAheadBytes, 2);
    EXPECT_EQ(b, std::vector<uint8_t>(second_bytes.begin() + 4096, second_bytes.begin() + 4608));
    EXPECT_NE(a, b);
}

TEST_F(ReadAheadTest, AChangeFromOutsideIsSeenAfterInvalidation) {
    const std::string path = scratch_.write("disk.img", numbered(kReadAheadBytes, 3));
    const int fd = open_file(path);
    std::vector<uint8_t> before(512);
    ASSERT_EQ(read_ahead_sectors(fd, 512, before.data(), 1), 1u);

    const std::vector<uint8_t> changed(512, 0x5A);
    const int writer = open_file(path, O_WRONLY);
    ASSERT_EQ(::pwrite(writer, changed.data(), changed.size(), 1024), 512);
    std::vector<uint8_t> got(512);
    ASSERT_EQ(read_ahead_sectors(fd, 1024, got.data(), 1), 1u);
    EXPECT_NE(got, changed) << "the block is cached: this read shows that it is";

    invalidate_read_ahead();
    ASSERT_EQ(read_ahead_sectors(fd, 1024, got.data(), 1), 1u);
    EXPECT_EQ(got, changed);
}

pc::Int13Regs track_request(uint8_t function, uint8_t sector, uint8_t count) {
    pc::Int13Regs r;
    r.ah = function;
    r.al = count;
    r.cl = sector;
    r.dl = 0x80;
    return r;
}

TEST_F(ReadAheadTest, AReadThroughTheBiosAfterAWriteSeesTheWrite) {
    const std::string image = scratch_.write("hd.img", numbered(10 * 1024 * 1024, 4));
    ASSERT_EQ(pc::host::configure({{"ZELKARD_HARDDISK1", image}}), "");
    std::vector<uint8_t> track(63 * 512);
    pc::Int13Regs read = track_request(0x02, 1, 63);
    pc::int13(read, track.data(), track.size());
    ASSERT_EQ(read.ah, 0);

    const std::vector<uint8_t> sector(512, 0xA5);
    pc::Int13Regs write = track_request(0x03, 2, 1);
    pc::int13(write, const_cast<uint8_t*>(sector.data()), sector.size());
    ASSERT_EQ(write.ah, 0);

    read = track_request(0x02, 1, 63);
    pc::int13(read, track.data(), track.size());
    ASSERT_EQ(read.ah, 0);
    EXPECT_EQ(std::vector<uint8_t>(track.begin() + 512, track.begin() + 1024), sector);
}

TEST_F(ReadAheadTest, TheBiosViewsTracksInTheBlock) {
    const std::vector<uint8_t> bytes = numbered(20 * 16 * 63 * 512, 7);
    const std::string image = scratch_.write("hd.img", bytes);
    ASSERT_EQ(
        pc::host::configure({{"ZELKARD_HARDDISK1", image}, {"ZELKARD_HARDDISK1_CHS", "20/16/63"}}),
        "");
    const size_t track = 63 * 512;
    const auto track_bytes = [&](uint16_t cylinder, uint8_t head) {
        const size_t at = (size_t{cylinder} * 16 + head) * track;
        return std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                    bytes.begin() + static_cast<long>(at + track));
    };
    const auto view_of = [&](uint16_t cylinder, uint8_t head) {
        const uint8_t* view =
            pc::int13_read_view(pc_tests::request(0x02, 0x80, cylinder, head, 1, 63));
        return view == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(view, view + track);
    };
    struct Case {
        const char* what;
        uint16_t cylinder;
        uint8_t head;
        bool read_first;  // an ordinary read of the track before it fills a block-aligned block
    };
    // Track 16 (cylinder 1, head 0) runs across the end of the first block-aligned block.
    const Case cases[] = {
        {"the first track", 0, 0, false},
        {"the last track of the first block", 0, 15, false},
        {"the track after the block viewed first", 1, 0, false},
        {"the track across the aligned block's end", 1, 0, true},
        {"a track far on", 19, 15, false},
        {"back at the start", 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.read_first) {
            std::vector<uint8_t> before(track);
            pc::Int13Regs read = pc_tests::request(0x02, 0x80, c.cylinder - 1, 15, 1, 63);
            pc::int13(read, before.data(), before.size());
            ASSERT_EQ(read.ah, 0);
        }
        EXPECT_EQ(view_of(c.cylinder, c.head), track_bytes(c.cylinder, c.head));
        // What is viewed is also read as ever.
        std::vector<uint8_t> got(track);
        pc::Int13Regs read = pc_tests::request(0x02, 0x80, c.cylinder, c.head, 1, 63);
        pc::int13(read, got.data(), got.size());
        EXPECT_EQ(read.ah, 0);
        EXPECT_EQ(got, track_bytes(c.cylinder, c.head));
    }

    // A write through the BIOS is seen by the next view.
    const std::vector<uint8_t> sector(512, 0x3C);
    pc::Int13Regs write = pc_tests::request(0x03, 0x80, 0, 0, 2, 1);
    pc::int13(write, const_cast<uint8_t*>(sector.data()), sector.size());
    ASSERT_EQ(write.ah, 0);
    const std::vector<uint8_t> first = view_of(0, 0);
    ASSERT_EQ(first.size(), track);
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 512, first.begin() + 1024), sector);

    // A failing device (from the track at head 5 on) is read through int13 alone, which reads
    // it directly.
    pc::faults::arm(pc::faults::on_medium(0x02).drive(0x80).at(0, 5, 1).fails_with(EIO));
    EXPECT_EQ(pc::int13_read_view(pc_tests::request(0x02, 0x80, 0, 0, 1, 63)), nullptr);
    std::vector<uint8_t> failing(track);
    pc::Int13Regs read = pc_tests::request(0x02, 0x80, 0, 5, 1, 63);
    pc::int13(read, failing.data(), failing.size());
    EXPECT_EQ(read.ah, 0x10);
}

TEST_F(ReadAheadTest, AViewIsOfBytesThatAreAllThere) {
    // Two blocks and a half sector.
    const size_t size = 2 * kReadAheadBytes + 256;
    const std::vector<uint8_t> bytes = numbered(size, 8);
    const int fd = open_file(scratch_.write("disk.img", bytes));
    struct Case {
        const char* what;
        uint64_t offset;
        size_t size;
        bool viewed;
    };
    const Case cases[] = {
        {"inside the first block", 512 * 3, 512 * 63, true},
        {"across the first block's end", kReadAheadBytes - 512, 4096, true},
        {"as large as a block, off its alignment", 512, kReadAheadBytes, true},
        {"larger than a block", 0, kReadAheadBytes + 512, false},
        {"up to the last whole sector", 2 * kReadAheadBytes - 1024, 1024, true},
        {"into the half sector at the end", 2 * kReadAheadBytes - 512, 1024, false},
        {"beyond the end", 3 * kReadAheadBytes, 512, false},
        {"nothing", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* view = pc::host::read_ahead_view(fd, c.offset, c.size);
        ASSERT_EQ(view != nullptr, c.viewed);
        if (view != nullptr) {
            EXPECT_EQ(std::vector<uint8_t>(view, view + c.size),
                      std::vector<uint8_t>(bytes.begin() + static_cast<long>(c.offset),
                                           bytes.begin() + static_cast<long>(c.offset + c.size)));
        }
    }
}

TEST_F(ReadAheadTest, ANewMachineReadsItsOwnDisk) {
    // Closing the machine frees the descriptor; the next disk may get the same number.
    const std::string first = scratch_.write("one.img", numbered(1024 * 1024, 5));
    const std::string second = scratch_.write("two.img", numbered(1024 * 1024, 6));
    std::vector<uint8_t> track(63 * 512);
    for (const std::string& image : {first, second}) {
        ASSERT_EQ(pc::host::configure(
                      {{"ZELKARD_HARDDISK1", image}, {"ZELKARD_HARDDISK1_CHS", "32/1/63"}}),
                  "");
        pc::Int13Regs read = track_request(0x02, 1, 63);
        pc::int13(read, track.data(), track.size());
        ASSERT_EQ(read.ah, 0);
        const std::vector<uint8_t> bytes =
            image == first ? numbered(1024 * 1024, 5) : numbered(1024 * 1024, 6);
        EXPECT_EQ(track, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 63 * 512)) << image;
    }
}

}  // namespace
