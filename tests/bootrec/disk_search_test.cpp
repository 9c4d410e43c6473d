// The raw search for a saved record on the first hard disk, and FIND's restore of what it
// finds.
#include "bootrec/disk_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/fake/fake_pc_fixture.h"
#include "saved_record_builders.h"

namespace {

using records::Bytes;

// The progress lines of the tracks from (0, 0) up to and including (cylinder, head).
std::string progress(uint16_t heads, uint16_t last_cylinder, uint16_t last_head) {
    std::string text;
    for (uint16_t c = 0; c <= last_cylinder; ++c) {
        for (uint16_t h = 0; h < heads; ++h) {
            // Leaves only the loop over the heads, but the loop over the cylinders is then at its
            // last round as well. With 4 heads, progress(4, 2, 1) gives 4 + 4 + 2 = 10 lines.
            if (c == last_cylinder && h > last_head) {
                break;
            }
            char line[64];
            std::snprintf(line, sizeof line, "Head: %2d   Cylinder: %4d   \r", h, c);
            text += line;
        }
    }
    return text;
}

// The search tries a track three times, so the default of 3 makes the track fail for good, while 2
// lets the last try succeed. The fault matches reads that start at sector 1, as the search's track
// reads do.
pc::faults::fault failing_track(uint16_t cylinder, uint16_t head, uint8_t status, int times = 3) {
    return pc::faults::on_int13(0x02).drive(0x80).at(cylinder, head, 1).times(times).status(status);
}

// Copies bytes onto the disk from the start of sector (cylinder, head, sector) on.
void put_on_disk(uint16_t cylinder, uint8_t head, uint8_t sector, const Bytes& bytes) {
    // Only the sector number advances, never the head, so the bytes must fit between the first
    // sector and the end of the track. For example, 1536 bytes from sector 1 on fill sectors 1 to
    // 3. The last piece may be shorter than 512 bytes.
    for (size_t done = 0; done < bytes.size(); done += 512) {
        Bytes part = records::slice(bytes, done, std::min<size_t>(512, bytes.size() - done));
        pc::fake::set_sector(0x80, cylinder, head, static_cast<uint8_t>(sector + done / 512), part);
    }
}

class DiskSearchTest : public pc::fake::FakePcTest {
protected:
    // The track buffer can outlive a search: a test that calls search_disk itself, or whose run
    // ends inside find_saved_mbr, does not give it back. It is released before the base class's
    // TearDown runs.
    void TearDown() override {
        release_search_buffer();
        pc::fake::FakePcTest::TearDown();
    }
    // Runs a search that must return to its caller; a program end inside it fails the expectation.
    // The result is 1 when a record was written back, 0 when none was found, and -1 when the
    // search broke off on a read error or the record was refused.
    static int16_t find() {
        int16_t result = -1;
        EXPECT_EQ(pc::fake::run_to_exit([&] { result = find_saved_mbr(); }),
                  pc::fake::kReturnedWithoutExit);
        return result;
    }
    // The heads come first here, while add_hard_disk takes the cylinders first: add_hard_disk(10,
    // 4, 17) goes with dimensions(4, 10, 17).
    static std::string dimensions(int heads, int cylinders, int sectors) {
        return "Drive dimensions:\nHeads: " + std::to_string(heads) +
               "  /  Cylinders: " + std::to_string(cylinders) +
               "  /  Sectors: " + std::to_string(sectors) + "\n\nSearching:\n";
    }
};

TEST_F(DiskSearchTest, APlainRecordBecomesTheMasterBootRecord) {
    pc::fake::add_hard_disk(10, 4, 17);
    Bytes mbr = records::master_boot_record(21, {{0x80, 1, 0, 1}});
    put_on_disk(2, 1, 5, records::plain_record(mbr));
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr);
    EXPECT_EQ(pc::fake::output(), dimensions(4, 10, 17) + progress(4, 2, 1) + "\n\nFound: MBR\n");
    EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
}

// The printed 1152 is the length of the record's data, two entries of 576 bytes each. The entry
// built with drive 0 is written to drive 80h at head 1, cylinder 0, sector 1, which is where the
// partition in the first entry's table starts.
TEST_F(DiskSearchTest, ARescueRecordIsWrittenBackEntryByEntry) {
    pc::fake::add_hard_disk(10, 4, 17);
    Bytes mbr = records::master_boot_record(21, {{0x80, 1, 0, 1}});
    Bytes data = records::rescue_entry(0x80, 0, mbr);
    records::append(data, records::rescue_entry(0, 0, records::patterned_sector(22)));
    put_on_disk(3, 0, 9, records::rescue_record(data, 2048));
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 1, 1), records::patterned_sector(22));
    EXPECT_EQ(pc::fake::output(), dimensions(4, 10, 17) + progress(4, 3, 0) +
                                      "\n1152\n\n\nFound: MBR\n"
                                      "Writing MBR drive 80\n"
                                      "Writing BS  drive 80, Hd: 1  Cyl: 0  Sect: 1\n");
}

// A record that names a drive that is no hard disk is not written back, not even in part.
TEST_F(DiskSearchTest, ARescueRecordWithAnEntryForNoHardDiskIsRefused) {
    // 100h and 180h have the low bytes 00h and 80h, so a check of the low byte alone would let
    // them pass as the values used in a good record. 1 is a floppy unit.
    for (const uint16_t foreign : {uint16_t{0x100}, uint16_t{0x00FF + 1 + 0x80}, uint16_t{1}}) {
        SCOPED_TRACE(foreign);
        pc::fake::reset();
        pc::fake::add_hard_disk(10, 4, 17);
        Bytes data = records::rescue_entry(0x80, 0, records::master_boot_record(21, {}));
        // The bad entry stands behind a good one, so a restore that checked each entry only as it
        // wrote it would already have changed the disk. The count of zero writes below rules that
        // out.
        records::append(data, records::rescue_entry(foreign, 0, records::patterned_sector(22)));
        put_on_disk(3, 0, 9, records::rescue_record(data, 2048));
        EXPECT_EQ(find(), -1);
        EXPECT_EQ(pc::fake::int13_count(0x03), 0);
        char line[96];
        std::snprintf(line, sizeof line,
                      "The saved record names drive %x, which is no hard disk: nothing was "
                      "written.\n",
                      foreign);
        EXPECT_EQ(pc::fake::output(),
                  dimensions(4, 10, 17) + progress(4, 3, 0) + "\n1152\n\n\nFound: MBR\n" + line);
        EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
    }
}

// The record further back is put on the disk first, so the order of placing cannot decide the
// result: cylinder 1 is searched before cylinder 3.
TEST_F(DiskSearchTest, TheFirstRecordInDiskOrderWins) {
    pc::fake::add_hard_disk(10, 4, 17);
    Bytes later = records::master_boot_record(1, {});
    Bytes earlier = records::master_boot_record(2, {});
    put_on_disk(3, 0, 1, records::plain_record(later));
    put_on_disk(1, 2, 16, records::plain_record(earlier));
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), earlier);
}

TEST_F(DiskSearchTest, RecordsOffASectorStartOrAcrossTracksAreNotFound) {
    pc::fake::add_hard_disk(10, 4, 17);
    // 16 bytes in front move the record off the sector boundary, where the search does not look
    // for it.
    Bytes shifted(16, 0);
    records::append(shifted, records::plain_record(records::master_boot_record(3, {})));
    put_on_disk(1, 1, 1, shifted);
    // A rescue record in the last sector of a track, continued on the next.
    Bytes data = records::rescue_entry(0x80, 0, records::master_boot_record(4, {}));
    records::append(data, records::rescue_entry(0, 0, records::patterned_sector(5)));
    // Sector 17 is the last of the track, so the rest of the record goes to sector 1 of the next
    // head. The search looks at one track at a time and does not join the two pieces.
    put_on_disk(2, 0, 17, records::slice(records::rescue_record(data, 2048), 0, 512));
    put_on_disk(2, 1, 1, records::slice(records::rescue_record(data, 2048), 512, 1536));
    EXPECT_EQ(find(), 0);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), Bytes(512, 0));
    // One read per track, 40 in all, shows that the search went on to the end of the disk after
    // both candidates.
    EXPECT_EQ(pc::fake::int13_count(0x02, 0x80), 10 * 4);
    EXPECT_EQ(pc::fake::int13_count(0x03), 0);
    // The rescue marker in the track's last sector is reported, but not accepted.
    std::string expected = dimensions(4, 10, 17) + progress(4, 9, 3);
    // The length is printed right after the progress line of track (2, 0), so it is inserted
    // behind 4 + 4 + 1 = 9 progress lines.
    std::string track_of_marker = progress(4, 2, 0);
    expected.insert(dimensions(4, 10, 17).size() + track_of_marker.size(), "\n1152\n");
    EXPECT_EQ(pc::fake::output(), expected);
}

TEST_F(DiskSearchTest, ErrorBudgetAndEndingRules) {
    struct Case {
        const char* what;
        std::vector<pc::faults::fault> scripts;
        int reads;   // 02h calls
        int resets;  // 00h calls
        uint16_t last_cylinder;
        uint16_t last_head;
        int ending_status;  // of the read that ended the search early; 0 when it read all
    };
    // Heads 0 to 10 are eleven failed tracks in a row. With three tries each that makes 33 reads,
    // and the eleventh failure ends the search at head 10.
    std::vector<pc::faults::fault> budget_used_up;
    for (uint16_t h = 0; h <= 10; ++h) {
        budget_used_up.push_back(failing_track(0, h, 0x10));
    }
    // Ten failures, a good head 10, then four more failures. Without the renewal the fourteen
    // failures would exceed the budget of ten. The reads are 30 for heads 0 to 9, 1 for head 10,
    // 12 for heads 11 to 14, 1 for head 15 and 16 for cylinder 1.
    std::vector<pc::faults::fault> budget_renewed;
    for (uint16_t h = 0; h <= 9; ++h) {
        budget_renewed.push_back(failing_track(0, h, 0x10));
    }
    for (uint16_t h = 11; h <= 14; ++h) {
        budget_renewed.push_back(failing_track(0, h, 0x0A));
    }
    // A full pass reads 2 x 16 = 32 tracks. A track that fails three times adds two reads, and
    // each failed read is followed by a reset, on top of the one reset that every case has. Status
    // 04h ends the search after its three tries, while 10h and 0Ah are passed over unless they hit
    // the last head of a cylinder or use up the budget.
    const Case cases[] = {
        {"10h on head 3 goes on", {failing_track(0, 3, 0x10)}, 32 + 2, 1 + 3, 1, 15, 0},
        {"0Ah on head 3 goes on", {failing_track(1, 3, 0x0A)}, 32 + 2, 1 + 3, 1, 15, 0},
        {"one failed read of three", {failing_track(0, 3, 0x10, 2)}, 32 + 2, 1 + 2, 1, 15, 0},
        {"04h ends after that head", {failing_track(0, 2, 0x04)}, 2 + 3, 1 + 3, 0, 2, 0x04},
        {"10h on the last head ends", {failing_track(0, 15, 0x10)}, 15 + 3, 1 + 3, 0, 15, 0x10},
        {"the eleventh tolerated failure ends", budget_used_up, 33, 1 + 33, 0, 10, 0x10},
        {"a good track renews the budget", budget_renewed, 30 + 1 + 12 + 1 + 16, 1 + 42, 1, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::fake::reset();
        pc::fake::add_hard_disk(2, 16, 17);
        for (const auto& s : c.scripts) {
            pc::faults::arm(s);
        }
        // A search that could not read to the end says so: it did not find "nothing".
        EXPECT_EQ(find(), c.ending_status == 0 ? 0 : -1);
        EXPECT_EQ(pc::fake::int13_count(0x02, 0x80), c.reads);
        EXPECT_EQ(pc::fake::int13_count(0x00, 0x80), c.resets);
        char error_line[96] = "";
        if (c.ending_status != 0) {
            std::snprintf(error_line, sizeof error_line,
                          "\nError 0x%02x reading cylinder %u: the search has stopped before "
                          "the end of the disk.\n",
                          c.ending_status, c.last_cylinder);
        }
        // The line of the failing track is part of the expected output, as it is printed even when
        // its reads fail. After a full pass error_line is empty.
        EXPECT_EQ(pc::fake::output(),
                  dimensions(16, 2, 17) + progress(16, c.last_cylinder, c.last_head) + error_line);
    }
}

// The record lies on the head right after the failing one, so giving up the rest of the cylinder
// would miss it.
TEST_F(DiskSearchTest, AToleratedFailureBeforeTheRecordIsPassedOver) {
    pc::fake::add_hard_disk(2, 16, 17);
    pc::faults::arm(failing_track(0, 3, 0x10));
    Bytes mbr = records::master_boot_record(7, {});
    put_on_disk(0, 4, 2, records::plain_record(mbr));
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr);
}

// Without a geometry all three dimensions are 0 and no track is left to read. This counts as
// nothing found, result 0, unlike a failed read, which gives -1.
TEST_F(DiskSearchTest, AFailedGeometryCallReadsNothing) {
    pc::fake::add_hard_disk(10, 4, 17);
    pc::faults::arm(pc::faults::on_int13(0x08).drive(0x80).always().status(0x01));
    EXPECT_EQ(find(), 0);
    EXPECT_EQ(pc::fake::int13_count(0x02), 0);
    EXPECT_EQ(pc::fake::output(), dimensions(0, 0, 0));
}

// The message takes the place of "Searching:", so dimensions() cannot be used for the expected
// text.
TEST_F(DiskSearchTest, NoMemoryForTheTrack) {
    pc::fake::add_hard_disk(10, 4, 17);
    pc::faults::arm(pc::faults::on_memory_obtain().nth(1));
    EXPECT_EQ(find(), 0);
    EXPECT_EQ(pc::fake::output(),
              "Drive dimensions:\nHeads: 4  /  Cylinders: 10  /  Sectors: 17\n\nOut of memory \n");
    EXPECT_EQ(pc::fake::int13_count(0x02), 0);
}

// With one head and one sector each cylinder costs one read, so the 1024 reads are cylinders 0 to
// 1023. The int13 registers have ten bits for the cylinder and can name no higher one.
TEST_F(DiskSearchTest, TheSearchStopsAtCylinder1024) {
    pc::fake::add_hard_disk(1100, 1, 1);
    uint8_t* place = nullptr;
    EXPECT_EQ(pc::fake::run_to_exit([&] { place = search_disk(0x80, 1, 1100, 1); }),
              pc::fake::kReturnedWithoutExit);
    EXPECT_EQ(place, nullptr);
    EXPECT_EQ(pc::fake::int13_count(0x02, 0x80), 1024);
    const auto& log = pc::fake::int13_log();
    ASSERT_FALSE(log.empty());
    const pc::Int13Regs& last = log.back().in;
    // CH holds the low eight bits of the cylinder and the top two bits of CL hold bits 8 and 9.
    // For the last cylinder, FFh | C0h << 2 is FFh | 300h = 3FFh = 1023.
    EXPECT_EQ(last.ch | (last.cl & 0xC0) << 2, 1023);
}

// Tracks the PC holds in memory are scanned there; a track whose disk failed under the view is
// read with int13 instead. Either way the search says, finds and writes what it does when it
// reads every track.
TEST_F(DiskSearchTest, ViewedTracksFindWhatReadTracksFind) {
    const Bytes mbr = records::master_boot_record(8, {{0x80, 1, 0, 1}});
    const auto lay_out_disk = [&] {
        pc::fake::add_hard_disk(10, 4, 17);
        Bytes decoy = records::rescue_record(Bytes(100, 0x42));  // its length is printed
        // The changed byte spoils the record after it was built: the search still prints its
        // length, 100, but does not accept it and goes on to the real record.
        decoy[50] ^= 0xFF;
        put_on_disk(1, 2, 1, decoy);
        put_on_disk(3, 0, 9, records::plain_record(mbr));
    };
    // The first run has no views and sets the standard for the cases below. Its output is copied,
    // since each case resets the fake PC.
    lay_out_disk();
    ASSERT_EQ(find(), 1);
    const std::string read_output = pc::fake::output();
    ASSERT_NE(read_output.find("\n100\n"), std::string::npos);
    // The tracks up to the record's (3 cylinders of 4 heads and one more), and the reads that
    // write the record back.
    constexpr int kTracks = 3 * 4 + 1;
    // What remains after the 13 track reads does not depend on views, so it is the number of reads
    // expected when no view is lost.
    const int other_reads = pc::fake::int13_count(0x02, 0x80) - kTracks;

    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> lost;  // cylinder, head
    };
    const Case cases[] = {
        {"no view lost", {}},
        {"the view of the record's track lost", {{3, 0}}},
        {"the view of the decoy's track lost", {{1, 2}}},
        {"views of tracks without a candidate lost", {{0, 0}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::fake::reset();
        lay_out_disk();
        pc::fake::serve_read_views();
        for (const auto& [cylinder, head] : c.lost) {
            pc::fake::lose_read_view(0x80, cylinder, head);
        }
        EXPECT_EQ(find(), 1);
        EXPECT_EQ(pc::fake::output(), read_output);
        EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr);
        // A lost view is still counted as a view, so the number stays at 13 in every case. Each
        // lost one adds exactly one int13 read.
        EXPECT_EQ(pc::fake::read_views(), kTracks);
        EXPECT_EQ(pc::fake::int13_count(0x02, 0x80), other_reads + static_cast<int>(c.lost.size()));
        EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
    }
}

// The failed write ends the program, so this calls run_to_exit itself: find() expects the search
// to return.
TEST_F(DiskSearchTest, AFailedWriteOfTheFoundRecordEndsWithStatus1) {
    pc::fake::add_hard_disk(10, 4, 17);
    put_on_disk(0, 1, 1, records::plain_record(records::master_boot_record(7, {})));
    pc::faults::arm(pc::faults::on_int13(0x03).drive(0x80).always().status(0x03));
    EXPECT_EQ(pc::fake::run_to_exit([] { find_saved_mbr(); }), 1);
    EXPECT_NE(pc::fake::output().find("Error writing to wDrive (0x03).\n"), std::string::npos);
}

}  // namespace

namespace {

// The progress line is formatted by hand: it must be what printf gives for every width.
TEST(SearchProgressLine, IsWhatPrintfGives) {
    // The values sit on both sides of each change in the number of digits, from one digit up to
    // 65535, the largest uint16_t. Head is padded to two places and cylinder to four; longer
    // numbers widen the line instead of being cut.
    const uint16_t values[] = {0, 7, 9, 10, 99, 100, 254, 255, 999, 1000, 1023, 9999, 10000, 65535};
    for (uint16_t head : values) {
        for (uint16_t cylinder : values) {
            char expected[64];
            const int length = std::snprintf(expected, sizeof expected,
                                             "Head: %2d   Cylinder: %4d   \r", head, cylinder);
            // The buffer has to hold the widest line: with 65535 for both numbers it is 33
            // characters, the closing \r included.
            char line[kSearchProgressSize];
            const size_t got = format_search_progress(line, head, cylinder);
            // The text is taken by the returned length, so the comparison does not rely on a
            // terminating null.
            EXPECT_EQ(std::string(line, got), std::string(expected, static_cast<size_t>(length)))
                << head << " " << cylinder;
        }
    }
}

}  // namespace
