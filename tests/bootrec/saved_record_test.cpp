// Saved records: checksum, scrambling, the reading rule, the scan of a buffer, the rewrite
// steps of "C:\VELDOR.SYS".
#include "bootrec/saved_record.h"

#include <gtest/gtest.h>

#include "pc/fake/fake_pc_fixture.h"
#include "saved_record_builders.h"

namespace {

using records::Bytes;

// Gives every test here a fake PC, whose captured output and files some of them inspect. Records
// come from the builders in namespace records, which compute checksum and scramble by their own
// code, so a mistake in the core cannot cancel itself out in both places. Opening a record changes
// its bytes in place, so a test that needs the original keeps a copy.
class SavedRecordTest : public pc::fake::FakePcTest {};

TEST_F(SavedRecordTest, ChecksumOfKnownInputs) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    const uint8_t ff[] = {0xFF};
    // Each step rotates the sum left by one, then XORs the next byte: 61h; C2h ^ 62h = A0h; 140h ^
    // 63h = 123h.
    EXPECT_EQ(record_checksum(abc, 3), 0x00000123u);
    EXPECT_EQ(record_checksum(ff, 1), 0xFFFFFFFFu);
    EXPECT_EQ(record_checksum(abc, 0), 0u);
    // The count is signed, and a negative one must sum nothing, just like zero.
    EXPECT_EQ(record_checksum(abc, -5), 0u);
    // 80h sign-extends to FFFFFF80h; the next rotation carries bit 31 into bit 0.
    const uint8_t high[] = {0x80, 0x00};
    EXPECT_EQ(record_checksum(high, 1), 0xFFFFFF80u);
    EXPECT_EQ(record_checksum(high, 2), 0xFFFFFF01u);
}

TEST_F(SavedRecordTest, TheChecksumTrailerIsStoredLowByteFirst) {
    Bytes sector(512, 0);
    sector[0] = 'a';
    sector[1] = 'b';
    sector[2] = 'c';
    Bytes plain = records::plain_record(sector);
    uint8_t* data = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(open_saved_record(plain.data(), plain.size(), record_kind::plain, data, length), 1);
    // "abc" and 509 zero bytes: the sum is rotated 509 times more.
    uint32_t expected = records::reference_checksum(sector.data(), 512);
    // The trailer starts at 515, after the 3 marker bytes and 512 data bytes. It is not scrambled,
    // so it reads the same after the record has been opened.
    EXPECT_EQ(
        records::slice(plain, 515, 6),
        (Bytes{'[', static_cast<uint8_t>(expected), static_cast<uint8_t>(expected >> 8),
               static_cast<uint8_t>(expected >> 16), static_cast<uint8_t>(expected >> 24), ']'}));
}

TEST_F(SavedRecordTest, ScrambleMaskRunsBetweenItsBoundsAndIsItsOwnInverse) {
    // XOR with zero leaves the mask itself in the buffer. A byte mask has at most 256 values, so
    // 600 bytes force at least two wraps whatever the bounds are.
    Bytes zeros(600, 0);
    scramble_bytes(zeros.data(), static_cast<int32_t>(zeros.size()));
    EXPECT_EQ(zeros[0], kScrambleStart);
    static_assert(kScrambleLowest <= kScrambleStart && kScrambleStart <= kScrambleHighest);
    for (size_t i = 1; i < zeros.size(); ++i) {
        SCOPED_TRACE(i);
        uint8_t expected = zeros[i - 1] == kScrambleHighest
                               ? kScrambleLowest
                               : static_cast<uint8_t>(zeros[i - 1] + 1);
        ASSERT_EQ(zeros[i], expected);
    }
    Bytes sector = records::patterned_sector(7);
    Bytes twice = sector;
    scramble_bytes(twice.data(), 512);
    EXPECT_NE(twice, sector);
    // The second call undoes the first because the mask starts again at kScrambleStart on each
    // call; a mask carried over between calls would break this.
    scramble_bytes(twice.data(), 512);
    EXPECT_EQ(twice, sector);
    scramble_bytes(twice.data(), 0);
    scramble_bytes(twice.data(), -1);
    EXPECT_EQ(twice, sector);
}

TEST_F(SavedRecordTest, PlainAndRescueRecordsRoundTrip) {
    for (uint8_t tag : {0, 1, 200}) {
        SCOPED_TRACE(static_cast<int>(tag));
        Bytes sector = records::patterned_sector(tag);
        Bytes record = records::plain_record(sector);
        ASSERT_EQ(record.size(), kPlainRecordSize);
        uint8_t* data = nullptr;
        uint16_t length = 0;
        ASSERT_EQ(kind_of_record(record.data(), record.size()), record_kind::plain);
        ASSERT_EQ(open_saved_record(record.data(), record.size(), record_kind::plain, data, length),
                  1);
        // The data is unscrambled where it lies, so the returned pointer points into the caller's
        // buffer, just past "MBR", and lives only as long as that buffer.
        EXPECT_EQ(data, record.data() + 3);
        EXPECT_EQ(length, 512);
        EXPECT_EQ(Bytes(data, data + 512), sector);
    }
    Bytes rescue_data = records::rescue_entry(0x80, 0, records::patterned_sector(3));
    Bytes record = records::rescue_record(rescue_data, 2048);
    // The rescue marker begins with the plain one, so the two bytes after "MBR" have to decide the
    // kind. The record proper takes 7 + 576 + 6 = 589 bytes; the zeros up to 2048 must not disturb
    // it.
    ASSERT_EQ(kind_of_record(record.data(), record.size()), record_kind::rescue);
    uint8_t* data = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(open_saved_record(record.data(), record.size(), record_kind::rescue, data, length),
              1);
    EXPECT_EQ(data, record.data() + 7);
    EXPECT_EQ(length, 576);
    EXPECT_EQ(Bytes(data, data + length), rescue_data);
}

TEST_F(SavedRecordTest, LengthsAbove32767CountEveryByte) {
    // Held in a signed 16-bit integer, 40000 would become -25536 and count as nothing to do. The i
    // / 251 term keeps the pattern from repeating every 256 bytes.
    Bytes data(40000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    EXPECT_EQ(record_checksum(data.data(), 40000),
              records::reference_checksum(data.data(), data.size()));
    Bytes record = records::rescue_record(data);
    // Shows that the tail really is scrambled before opening, so the final comparison proves that
    // the unscrambling reached the last bytes.
    EXPECT_NE(records::slice(record, 7 + 39000, 1000), records::slice(data, 39000, 1000));
    uint8_t* plain = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(open_saved_record(record.data(), record.size(), record_kind::rescue, plain, length),
              1);
    EXPECT_EQ(length, 40000);
    EXPECT_EQ(Bytes(plain, plain + length), data);
}

TEST_F(SavedRecordTest, AnyOneByteChangeInvalidatesTheRecord) {
    const Bytes original = records::plain_record(records::patterned_sector(9));
    struct Case {
        const char* what;
        size_t offset;
    };
    const Case cases[] = {{"marker M", 0},       {"marker R", 2},         {"first data byte", 3},
                          {"middle data", 260},  {"last data byte", 514}, {"[", 515},
                          {"checksum low", 516}, {"checksum high", 519},  {"]", 520}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flips the lowest and the highest bit; the latter also changes the sign extension in the
        // checksum. Rotation and XOR lose no information, so a change in one data byte always
        // alters the sum, however early the byte stands.
        for (uint8_t flip : {0x01, 0x80}) {
            Bytes changed = original;
            changed[c.offset] ^= flip;
            uint8_t* data = nullptr;
            uint16_t length = 0;
            EXPECT_EQ(
                open_saved_record(changed.data(), changed.size(), record_kind::plain, data, length),
                0);
            EXPECT_EQ(scan_for_record(changed.data(), static_cast<uint16_t>(changed.size())),
                      nullptr);
        }
    }
}

TEST_F(SavedRecordTest, AFirstCandidateHidesTheValidRecordBehindIt) {
    // The bare "MBR" at 0 makes a candidate whose data would span bytes 3 to 514. Bytes 512 to
    // 514, the marker of the real record, are therefore unscrambled as its last three data bytes
    // before its trailer is found wrong.
    Bytes buffer(1536, 0);
    buffer[0] = 'M';
    buffer[1] = 'B';
    buffer[2] = 'R';
    Bytes record = records::plain_record(records::patterned_sector(4));
    std::copy(record.begin(), record.end(), buffer.begin() + 512);
    // Alone, the second sector's record is found.
    Bytes alone = buffer;
    alone[0] = 'X';
    EXPECT_EQ(scan_for_record(alone.data(), 1536), alone.data() + 512);
    // Behind the candidate at 0, its marker is unscrambled away.
    EXPECT_EQ(scan_for_record(buffer.data(), 1536), nullptr);
    EXPECT_NE(records::slice(buffer, 512, 3), (Bytes{'M', 'B', 'R'}));
}

TEST_F(SavedRecordTest, ScanFindsRecordsOnlyAtSectorBoundaries) {
    Bytes record = records::plain_record(records::patterned_sector(5));
    // Includes the places just before and just after the boundary at 512, where a scan that steps
    // by the wrong amount would be caught.
    for (size_t offset : {1u, 3u, 256u, 511u, 513u}) {
        SCOPED_TRACE(offset);
        Bytes buffer(2048, 0);
        std::copy(record.begin(), record.end(), buffer.begin() + static_cast<long>(offset));
        EXPECT_EQ(scan_for_record(buffer.data(), 2048), nullptr);
    }
    Bytes buffer(2048, 0);
    std::copy(record.begin(), record.end(), buffer.begin() + 1024);
    uint8_t* place = scan_for_record(buffer.data(), 2048);
    // The scan returns the place of the marker, not of the data, although the data behind it is
    // already unscrambled.
    ASSERT_EQ(place, buffer.data() + 1024);
    EXPECT_EQ(records::slice(buffer, 1027, 512), records::patterned_sector(5));
}

TEST_F(SavedRecordTest, ACandidateRunningPastTheEndIsLeftUntouched) {
    // A plain record in the last sector of the buffer: its data and trailer lie beyond it.
    Bytes record = records::plain_record(records::patterned_sector(6));
    // The record runs from 1536 to 2057, 9 bytes past the 2048 passed to the scan. It is complete
    // in memory, so a reader that ignored the limit would accept it instead of crashing.
    Bytes memory(2048 + 512, 0xEE);
    std::copy(record.begin(), record.end(), memory.begin() + 1536);
    Bytes before = memory;
    EXPECT_EQ(scan_for_record(memory.data(), 2048), nullptr);
    EXPECT_EQ(memory, before);

    // A rescue record whose L reaches past the end: the length line, nothing changed.
    Bytes rescue = records::rescue_record(records::rescue_entry(0x80, 0, Bytes(512, 1)), 0);
    Bytes track(1024 + 1024, 0xEE);
    std::copy(rescue.begin(), rescue.end(), track.begin() + 512);
    before = track;
    EXPECT_EQ(scan_for_record(track.data(), 1024), nullptr);
    EXPECT_EQ(track, before);
    EXPECT_EQ(pc::fake::output(), "\n576\n");

    // The same records inside the buffer are found.
    EXPECT_EQ(scan_for_record(memory.data(), 2048 + 512), memory.data() + 1536);
    EXPECT_EQ(scan_for_record(track.data(), 2048), track.data() + 512);
}

TEST_F(SavedRecordTest, ScanReportsEveryRescueMarkerItMeets) {
    // Padding to 1024 puts the second record on a sector boundary. The first one's data ends at
    // byte 582, so unscrambling it cannot damage the second.
    Bytes good = records::rescue_record(records::rescue_entry(0x80, 0, Bytes(512, 2)), 1024);
    Bytes bad = good;
    bad[20] ^= 1;
    Bytes buffer = bad;
    records::append(buffer, good);
    uint8_t* place = scan_for_record(buffer.data(), static_cast<uint16_t>(buffer.size()));
    EXPECT_EQ(place, buffer.data() + 1024);
    // The length line is printed once per rescue marker, also for the record that then fails its
    // checksum.
    EXPECT_EQ(pc::fake::output(), "\n576\n\n576\n");
}

TEST_F(SavedRecordTest, AnEmptyRescueRecordIsValid) {
    Bytes record = records::rescue_record({}, 512);
    // With L = 0 the trailer follows directly at offset 7, and the checksum of no bytes is 0.
    EXPECT_EQ(records::slice(record, 5, 8), (Bytes{0, 0, '[', 0, 0, 0, 0, ']'}));
    EXPECT_EQ(scan_for_record(record.data(), 512), record.data());
}

TEST_F(SavedRecordTest, UnmarkingTheSavedRecordFile) {
    pc::fake::put_file("C:\\VELDOR.SYS", records::rescue_record({}, 2048), 0x27);
    unmark_saved_record_file();
    Bytes after = pc::fake::file_bytes("C:\\VELDOR.SYS");
    ASSERT_EQ(after.size(), 2048u);
    // Only "MBR" is overwritten, which is enough for the file to stop being recognised as a
    // record; its size stays as it was.
    EXPECT_EQ(records::slice(after, 0, 5), (Bytes{'-', '-', '-', 'Z', 'K'}));
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x00);
    protect_saved_record_file();
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    EXPECT_EQ(pc::fake::open_handles(), 0);

    // With no file present both steps must pass quietly, and neither may create it.
    pc::fake::reset();
    unmark_saved_record_file();
    protect_saved_record_file();
    EXPECT_FALSE(pc::fake::file_present("C:\\VELDOR.SYS"));
}

}  // namespace
