// FIND of the built zelkard on an image: the hosted PC serves most tracks from its mapped
// window of the image or its read-ahead block, and reads the others as ever; the output, the
// record found and the image afterwards are the same either way, decoy candidates included.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "tests/bootrec/saved_record_builders.h"
#include "tests/cli/record_files.h"
#include "tests/bootrec/zelkard_texts.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kCylinders = 20;
constexpr uint16_t kHeads = 16;
constexpr uint16_t kSectors = 63;
constexpr size_t kTrack = size_t{kSectors} * 512;
// The hosted PC's read-ahead block is 512 KiB: track 16 (cylinder 1, head 0) begins 8 KiB
// before the end of the first block, at its sector 17 the second block begins.
constexpr size_t kStraddlingTrack = 16;
// The hosted PC's mapped window is 8 MiB: track 260 begins 2 KiB before the end of the first
// window, and its sector 5 lies in the next one. The disk (about 9.8 MiB) ends inside that one.
constexpr size_t kAcrossTheWindow = 260;

// A candidate on the disk: its bytes at a track and sector (1-based).
struct Placed {
    size_t track;
    uint16_t sector;
    Bytes bytes;
};

std::string progress(size_t track) {
    const unsigned head = static_cast<unsigned>(track % kHeads);
    const unsigned cylinder = static_cast<unsigned>(track / kHeads);
    char line[64];
    std::snprintf(line, sizeof line, "Head: %2u   Cylinder: %4u   \r", head, cylinder);
    return line;
}

// "MBR" and bytes that are no valid record: the search unscrambles it, then goes on.
Bytes plain_decoy() {
    Bytes d = records::plain_record(records::patterned_sector(3));
    d[200] ^= 0xFF;
    return d;
}

// A rescue marker whose data is no valid record: its length is printed, then the search goes on.
Bytes rescue_decoy() {
    Bytes d = records::rescue_record(Bytes(100, 0x42));
    d[50] ^= 0xFF;
    return d;
}

TEST(FindCliTest, TheOutputAndTheWritesAreThoseOfATrackByTrackRead) {
    const Bytes saved = records::master_boot_record(9, {{0x80, 1, 0, 1}});
    struct Case {
        const char* what;
        std::vector<Placed> decoys;  // each printing `printed` when the search meets it
        std::string printed;
        Placed record;
    };
    const Case cases[] = {
        {"in a track inside the first block, after decoys",
         {{1, 7, plain_decoy()}, {2, 1, rescue_decoy()}},
         "\n100\n",
         {3, 30, records::plain_record(saved)}},
        {"in the track across the block's end, in its first block",
         {{kStraddlingTrack, 2, rescue_decoy()}},
         "\n100\n",
         {kStraddlingTrack, 5, records::plain_record(saved)}},
        {"in the track across the block's end, in its second block",
         {{kStraddlingTrack, 3, plain_decoy()}},
         "",
         {kStraddlingTrack, 40, records::plain_record(saved)}},
        {"in the track after it, behind a decoy in the same track",
         {{kStraddlingTrack + 1, 1, rescue_decoy()}},
         "\n100\n",
         {kStraddlingTrack + 1, 9, records::plain_record(saved)}},
        {"in the track across the window's end, in the first window",
         {{kAcrossTheWindow - 1, 63, plain_decoy()}},
         "",
         {kAcrossTheWindow, 2, records::plain_record(saved)}},
        {"in the track across the window's end, in the next window",
         {{kAcrossTheWindow, 1, rescue_decoy()}},
         "\n100\n",
         {kAcrossTheWindow, 40, records::plain_record(saved)}},
        {"far on, in the last track",
         {{5, 63, plain_decoy()}},
         "",
         {size_t{kCylinders} * kHeads - 1, 62, records::plain_record(saved)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::ScratchFolder scratch;
        Bytes disk(size_t{kCylinders} * kHeads * kTrack);
        for (size_t i = 0; i < disk.size(); ++i) {
            disk[i] = static_cast<uint8_t>(i * 11 + i / 512);  // no "MBR" at any sector's start
        }
        std::vector<Placed> placed = c.decoys;
        placed.push_back(c.record);
        for (const Placed& p : placed) {
            std::copy(p.bytes.begin(), p.bytes.end(),
                      disk.begin() + static_cast<long>(p.track * kTrack + (p.sector - 1) * 512u));
        }
        const std::string image = scratch.write("hd.img", disk);
        cli::RunOptions options;
        options.environment = {{"ZELKARD_HARDDISK1", image},
                               {"ZELKARD_HARDDISK1_CHS", "20/16/63"},
                               {"ZELKARD_DRIVE_C", scratch.folder("c")}};
        options.arguments = {"FIND"};
        const cli::RunResult r = cli::run_zelkard(options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");

        std::string expected =
            zelkard_texts::kBanner + std::string(
                                         "Searching for previously saved MBR.\n\n"
                                         "Drive dimensions:\n"
                                         "Heads: 16  /  Cylinders: 20  /  Sectors: 63\n\n"
                                         "Searching:\n");
        for (size_t track = 0; track <= c.record.track; ++track) {
            expected += progress(track);
            if (!c.printed.empty() && track == c.decoys.back().track) {
                expected += c.printed;
            }
        }
        expected += "\n\nFound: MBR\n";
        EXPECT_EQ(r.out, expected);

        // Only the first sector is written; the decoys stay on the disk as they were.
        Bytes after = disk;
        std::copy(saved.begin(), saved.end(), after.begin());
        EXPECT_TRUE(record_files::read_bytes(image) == after);
    }
}

}  // namespace
