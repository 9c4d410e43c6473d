// The hosted PC's mapped window: its views are the file's bytes wherever the window stands,
// what is no regular file gets none, and a file that fails under the window never ends the
// program: the view is reported lost and the disk is read instead.
//
// The views of each window here stay below kMapAlignment bytes in all (the largest one comes
// last), so that whether mapping pays for the page cache of the day never comes into play.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "pc/host/disk_map_window.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_pc.h"
#include "pc/pc.h"
#include "scratch_folder.h"
#include "tests/pc/int13_request.h"

namespace {

using pc::host::forget_mapped_window;
using pc::host::kMapAlignment;
using pc::host::kMapMaxView;
using pc::host::kMapWindowBytes;
using pc::host::mapped_view;
using pc::host::mapped_window_intact;
using pc_tests::ScratchFolder;

constexpr size_t kTrack = 63 * 512;

using pc_tests::numbered;

std::vector<uint8_t> part(const std::vector<uint8_t>& bytes, uint64_t offset, size_t size) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(offset),
                                bytes.begin() + static_cast<long>(offset + size));
}

class MapWindowTest : public testing::Test {
protected:
    void SetUp() override { forget_mapped_window(); }
    void TearDown() override {
        forget_mapped_window();
        for (int fd : fds_) {
            ::close(fd);
        }
        pc::host::close_machine();
    }
    int keep(int fd) {
        fds_.push_back(fd);
        return fd;
    }
    int open_file(const std::string& path, int flags = O_RDONLY) {
        return keep(::open(path.c_str(), flags));
    }

    ScratchFolder scratch_;
    std::vector<int> fds_;
};

TEST_F(MapWindowTest, ViewsAreTheFileBytesAcrossWindowsAndUpToTheEnd) {
    // Two windows, three pieces of kMapAlignment and a half sector: the file ends inside a
    // window and inside a page.
    const size_t size = 2 * kMapWindowBytes + 3 * kMapAlignment + 256;
    const std::vector<uint8_t> bytes = numbered(size, 1);
    const int fd = open_file(scratch_.write("disk.img", bytes));
    const uint64_t last_whole = size - 256;
    struct Case {
        const char* what;
        uint64_t offset;
        size_t size;
        bool viewed;
    };
    const Case cases[] = {
        {"the first track", 0, kTrack, true},
        {"a track across a piece's end", kMapAlignment - 1024, kTrack, true},
        {"a track across the window's end", kMapWindowBytes - 2048, kTrack, true},
        {"the next track, in the window moved on", kMapWindowBytes - 2048 + kTrack, kTrack, true},
        {"in the second window", kMapWindowBytes + 3 * kMapAlignment + 512, 512, true},
        {"back at the start", 512, 1024, true},
        {"the last whole sectors", last_whole - 1024, 1024, true},
        {"into the half sector at the end", last_whole - 512, 1024, false},
        {"beyond the end", size + 4096, 512, false},
        {"nothing", 0, 0, false},
        {"larger than the largest view", 0, kMapMaxView + 512, false},
        {"the last track of the disk after the end", last_whole - kTrack, kTrack, true},
        {"the largest view, off a piece's start", 512, kMapMaxView, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* view = mapped_view(fd, c.offset, c.size);
        ASSERT_EQ(view != nullptr, c.viewed);
        if (view != nullptr) {
            EXPECT_EQ(std::vector<uint8_t>(view, view + c.size), part(bytes, c.offset, c.size));
            EXPECT_TRUE(mapped_window_intact());
        }
    }
}

TEST_F(MapWindowTest, WhatIsNoRegularFileGetsNoView) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    keep(pipe_ends[0]);
    keep(pipe_ends[1]);
    ASSERT_EQ(::write(pipe_ends[1], std::vector<uint8_t>(4096, 0x11).data(), 4096), 4096);
    struct Case {
        const char* what;
        int fd;
    };
    const Case cases[] = {
        {"a pipe", pipe_ends[0]},
        {"a character device", open_file("/dev/zero")},
        {"a folder", open_file(scratch_.path(), O_RDONLY | O_DIRECTORY)},
        {"no descriptor", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mapped_view(c.fd, 0, 512), nullptr);
        EXPECT_EQ(mapped_view(c.fd, 0, 512), nullptr) << "asked again";
    }
    // A file is viewed after them all the same.
    const std::vector<uint8_t> bytes = numbered(64 * 1024, 2);
    const int file = open_file(scratch_.write("disk.img", bytes));
    const uint8_t* view = mapped_view(file, 4096, 512);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(view, view + 512), part(bytes, 4096, 512));
}

TEST_F(MapWindowTest, AFileThatShrinksUnderTheWindowIsReadAsZerosAndNoLongerMapped) {
    const std::vector<uint8_t> bytes = numbered(4 * 1024 * 1024, 3);
    const std::string path = scratch_.write("disk.img", bytes);
    const int fd = open_file(path);
    const uint8_t* view = mapped_view(fd, 1024 * 1024, kTrack);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(mapped_window_intact());

    const int writer = open_file(path, O_WRONLY);
    ASSERT_EQ(::ftruncate(writer, 512 * 1024), 0);
    // The bytes are gone from the file: reading them would raise SIGBUS.
    EXPECT_EQ(std::vector<uint8_t>(view, view + kTrack), std::vector<uint8_t>(kTrack, 0));
    EXPECT_FALSE(mapped_window_intact());
    EXPECT_EQ(mapped_view(fd, 0, 512), nullptr) << "a file that failed is no longer mapped";

    // Once the machine is told that the image changed, the file is mapped again as it is now.
    forget_mapped_window();
    view = mapped_view(fd, 4096, 512);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(view, view + 512), part(bytes, 4096, 512));
    EXPECT_TRUE(mapped_window_intact());
    EXPECT_EQ(mapped_view(fd, 1024 * 1024, 512), nullptr) << "beyond the end now";
}

TEST_F(MapWindowTest, ABusErrorElsewhereStillEndsTheProgram) {
    const std::string other = scratch_.write("other.img", numbered(1024 * 1024, 4));
    const std::string disk = scratch_.write("disk.img", numbered(1024 * 1024, 5));
    EXPECT_DEATH(
        {
            const int fd = ::open(disk.c_str(), O_RDONLY);
            if (mapped_view(fd, 0, 512) == nullptr) {
                std::_Exit(0);  // no guard set: the test fails
            }
            const int other_fd = ::open(other.c_str(), O_RDWR);
            auto* p = static_cast<volatile uint8_t*>(
                ::mmap(nullptr, 1024 * 1024, PROT_READ, MAP_SHARED, other_fd, 0));
            if (p == MAP_FAILED || ::ftruncate(other_fd, 0) != 0) {
                std::_Exit(0);
            }
            static_cast<void>(p[512 * 1024]);
            std::_Exit(0);  // not reached: the read raises SIGBUS
        },
        "");
}

TEST(MappingPays, WhenTheWindowTookFewFaultsForItsBytes) {
    struct Case {
        const char* what;
        uint64_t faults;
        size_t bytes;
        bool pays;
    };
    const Case cases[] = {
        {"nothing viewed", 0, 0, true},
        {"too few bytes to tell", 500, kMapAlignment - 512, true},
        {"large pages mapped whole", 2, kMapAlignment, true},
        {"128 KiB a fault", kMapWindowBytes / (128 * 1024), kMapWindowBytes, true},
        {"24 faults a piece", 24 * 4, kMapWindowBytes, true},
        {"more than 24 a piece", 24 * 4 + 1, kMapWindowBytes, false},
        {"a page cache of 64 KiB pieces", kMapWindowBytes / (64 * 1024), kMapWindowBytes, false},
        {"a page cache of single pages", kMapWindowBytes / 4096, kMapWindowBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pc::host::mapping_pays(c.faults, c.bytes), c.pays);
    }
}

// Through the BIOS: a view lost under the window says so, int13 then reads the track (and
// fails where the image ended), and the next view comes from the block read ahead, whole.
TEST_F(MapWindowTest, ALostViewIsReadWithInt13AndLaterViewsAreIntact) {
    const std::vector<uint8_t> bytes = numbered(20 * 16 * kTrack, 6);
    const std::string image = scratch_.write("hd.img", bytes);
    ASSERT_EQ(
        pc::host::configure({{"ZELKARD_HARDDISK1", image}, {"ZELKARD_HARDDISK1_CHS", "20/16/63"}}),
        "");
    const uint8_t* view = pc::int13_read_view(pc_tests::request(0x02, 0x80, 10, 0, 1, 63));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(view, view + kTrack), part(bytes, 160 * kTrack, kTrack));
    EXPECT_TRUE(pc::int13_view_intact());

    const int writer = open_file(image, O_WRONLY);
    ASSERT_EQ(::ftruncate(writer, 16 * kTrack), 0);  // cylinder 1 on is gone
    EXPECT_EQ(std::vector<uint8_t>(view, view + kTrack), std::vector<uint8_t>(kTrack, 0));
    EXPECT_FALSE(pc::int13_view_intact());
    std::vector<uint8_t> track(kTrack);
    pc::Int13Regs read = pc_tests::request(0x02, 0x80, 10, 0, 1, 63);
    pc::int13(read, track.data(), track.size());
    EXPECT_NE(read.ah, 0);
    EXPECT_TRUE(read.carry);

    view = pc::int13_read_view(pc_tests::request(0x02, 0x80, 0, 3, 1, 63));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(view, view + kTrack), part(bytes, 3 * kTrack, kTrack));
    EXPECT_TRUE(pc::int13_view_intact());
}

}  // namespace
