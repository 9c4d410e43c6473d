// The question before a boot record is replaced: which partition tables are sound, and for
// FIND, RESCUE RESTORE and REPAIR name.MBR, which disk sectors are written without a question
// (identical, wiped, damaged) and which only after a "Y" (a valid, different boot record).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bootrec/boot_record_replacement.h"
#include "bootrec/commands.h"
#include "bootrec/disk_search.h"
#include "pc/fake/fake_pc_fixture.h"
#include "tests/bootrec/saved_record_builders.h"

namespace {

namespace fake = pc::fake;
using records::Bytes;

struct Entry {
    uint8_t boot_flag;
    uint8_t type;
    uint32_t start;
    uint32_t sectors;
};

void put_long(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A master boot record with boot code seeded by tag, the entries (start and size as sector
// numbers) and the 55AAh signature.
Bytes mbr_with(uint8_t tag, const std::vector<Entry>& entries) {
    Bytes s = records::patterned_sector(tag);
    std::memset(s.data() + 446, 0, 64);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = 446 + 16 * i;
        s[at] = entries[i].boot_flag;
        s[at + 4] = entries[i].type;
        put_long(s, at + 8, entries[i].start);
        put_long(s, at + 12, entries[i].sectors);
    }
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

TEST(PartitionTableTest, SoundTables) {
    constexpr uint32_t kDisk = 1000;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        uint32_t disk;
        bool sound;
    };
    const Case cases[] = {
        {"one active partition", {{0x80, 0x06, 63, 900}}, kDisk, true},
        {"no partitions", {}, kDisk, true},
        {"two side by side, one active",
         {{0x00, 0x06, 1, 499}, {0x80, 0x0B, 500, 500}},
         kDisk,
         true},
        {"the disk's size unknown", {{0x80, 0x06, 63, 90000}}, 0, true},
        {"a boot flag of 81h", {{0x81, 0x06, 63, 900}}, kDisk, false},
        {"two active", {{0x80, 0x06, 1, 400}, {0x80, 0x06, 500, 400}}, kDisk, false},
        {"overlapping", {{0x80, 0x06, 63, 500}, {0x00, 0x06, 500, 100}}, kDisk, false},
        {"the same extent twice", {{0x00, 0x06, 63, 100}, {0x00, 0x06, 63, 100}}, kDisk, false},
        {"past the disk's end", {{0x80, 0x06, 63, 938}}, kDisk, false},
        {"ending at the disk's end", {{0x80, 0x06, 63, 937}}, kDisk, true},
        {"starting at the master boot record", {{0x80, 0x06, 0, 100}}, kDisk, false},
        {"a used entry without sectors", {{0x80, 0x06, 63, 0}}, kDisk, false},
        {"an unused entry with sectors", {{0x00, 0x00, 63, 100}}, kDisk, false},
        {"an unused entry marked active", {{0x80, 0x00, 0, 0}}, kDisk, false},
        {"past what a table can address", {{0x80, 0x06, 0xFFFFFFF0u, 0x20}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(partition_table_sound(mbr_with(1, c.entries).data(), c.disk), c.sound);
    }
}

TEST(PartitionTableTest, ValidBootRecords) {
    const Bytes sound = mbr_with(1, {{0x80, 0x06, 63, 900}});
    EXPECT_TRUE(valid_boot_record(sound.data(), true, 1000));
    Bytes unsigned_mbr = sound;
    unsigned_mbr[511] = 0;
    EXPECT_FALSE(valid_boot_record(unsigned_mbr.data(), true, 1000));
    // A table that describes no partition leaves nothing to lose.
    EXPECT_FALSE(valid_boot_record(mbr_with(1, {}).data(), true, 1000));
    const Bytes unsound = mbr_with(1, {{0x80, 0x06, 63, 900}, {0x80, 0x06, 970, 10}});
    EXPECT_FALSE(valid_boot_record(unsound.data(), true, 1000));
    // A partition's boot sector needs only its signature.
    EXPECT_TRUE(valid_boot_record(unsound.data(), false, 1000));
    EXPECT_FALSE(valid_boot_record(Bytes(512, 0).data(), false, 1000));
}

// The disk: 8 cylinders, 4 heads, 17 sectors (544 sectors).
constexpr uint16_t kCylinders = 8;
constexpr uint8_t kHeads = 4;
constexpr uint8_t kSectorsPerTrack = 17;

const Bytes kSavedMbr = mbr_with(7, {{0x80, 0x06, 17, 200}});

enum class disk_state { identical, wiped, damaged, valid_different };

Bytes disk_sector_for(disk_state state) {
    switch (state) {
        case disk_state::identical:
            return kSavedMbr;
        case disk_state::wiped:
            return Bytes(512, 0);
        case disk_state::damaged:
            return mbr_with(8, {{0x80, 0x06, 17, 200}, {0x80, 0x06, 217, 100}});
        case disk_state::valid_different:
            break;
    }
    // The table changed since the record was saved: a second partition added.
    return mbr_with(7, {{0x80, 0x06, 17, 200}, {0x00, 0x0B, 217, 300}});
}

const char* name_of(disk_state state) {
    switch (state) {
        case disk_state::identical:
            return "identical";
        case disk_state::wiped:
            return "wiped";
        case disk_state::damaged:
            return "damaged";
        case disk_state::valid_different:
            break;
    }
    return "valid and different";
}

struct Command {
    const char* name;
    std::function<void()> prepare;  // puts the saved record where the command finds it
    const char* typed;              // typed before the answer
    std::function<void()> run;
};

std::vector<Command> commands() {
    return {
        {"FIND",
         [] {
             // A plain record at the start of sector 1 of a track, its trailer in sector 2.
             Bytes record = records::plain_record(kSavedMbr);
             record.resize(1024, 0);
             fake::set_sector(0x80, 2, 1, 1, records::slice(record, 0, 512));
             fake::set_sector(0x80, 2, 1, 2, records::slice(record, 512, 512));
         },
         "", [] { find_saved_mbr(); }},
        {"RESCUE RESTORE",
         [] {
             fake::put_file("A:\\RESCUE.DAT", records::rescue_record(
                                                  records::rescue_entry(0x80, 0, kSavedMbr), 2048));
         },
         "A:\\RESCUE.DAT\n", [] { restore_rescue_data(nullptr); }},
        {"REPAIR name.MBR", [] { fake::put_file("C:\\FIX.MBR", records::plain_record(kSavedMbr)); },
         "", [] { restore_from_repair_file(0x80, "C:\\FIX.MBR"); }},
    };
}

class ReplacementTest : public fake::FakePcTest {
protected:
    void TearDown() override {
        release_search_buffer();
        FakePcTest::TearDown();
    }
};

TEST_F(ReplacementTest, OnlyAValidDifferentBootRecordIsAskedFor) {
    struct Case {
        disk_state state;
        const char* answer;  // "" when no question may come
        bool written;
        int status;
    };
    const Case cases[] = {
        {disk_state::identical, "", true, fake::kReturnedWithoutExit},
        {disk_state::wiped, "", true, fake::kReturnedWithoutExit},
        {disk_state::damaged, "", true, fake::kReturnedWithoutExit},
        {disk_state::valid_different, "Y", true, fake::kReturnedWithoutExit},
        {disk_state::valid_different, "y", true, fake::kReturnedWithoutExit},
        {disk_state::valid_different, "N", false, 1},
    };
    for (const Command& command : commands()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command.name) + ", " + name_of(c.state) + ", answer '" +
                         c.answer + "'");
            fake::reset();
            fake::add_hard_disk(kCylinders, kHeads, kSectorsPerTrack);
            const Bytes before = disk_sector_for(c.state);
            fake::set_sector(0x80, 0, 0, 1, before);
            command.prepare();
            fake::add_input(std::string(command.typed) + c.answer);
            EXPECT_EQ(fake::run_to_exit(command.run), c.status);
            release_search_buffer();

            const std::string out = fake::output();
            EXPECT_EQ(fake::sector(0x80, 0, 0, 1), c.written ? kSavedMbr : before) << out;
            const bool asked = *c.answer != '\0';
            EXPECT_EQ(out.find("Do you want to replace it? ") != std::string::npos, asked) << out;
            EXPECT_EQ(fake::remaining_input(), "");  // every answer was taken, none left over
            if (!c.written) {
                EXPECT_EQ(fake::int13_count(0x03), 0);
                EXPECT_NE(out.find("No\nNothing was written.\n"), std::string::npos) << out;
            }
            if (asked) {
                // Both tables, the disk's with its added second partition.
                EXPECT_NE(out.find("\nDrive 80 holds a valid master boot record that differs "
                                   "from the saved one.\n"
                                   "Partition table on the disk:\n"
                                   "  1  Boot: 80h  Type: 06h  Start:         17  Sectors: "
                                   "       200\n"
                                   "  2  Boot: 00h  Type: 0bh  Start:        217  Sectors: "
                                   "       300\n"
                                   "  3  unused\n"
                                   "  4  unused\n"
                                   "Partition table in the saved record:\n"
                                   "  1  Boot: 80h  Type: 06h  Start:         17  Sectors: "
                                   "       200\n"
                                   "  2  unused\n"),
                          std::string::npos)
                    << out;
            }
        }
    }
}

TEST_F(ReplacementTest, AnUnreadableSectorIsWrittenWithoutAQuestion) {
    fake::add_hard_disk(kCylinders, kHeads, kSectorsPerTrack);
    fake::set_sector(0x80, 0, 0, 1, disk_sector_for(disk_state::valid_different));
    fake::put_file("C:\\FIX.MBR", records::plain_record(kSavedMbr));
    // The sector cannot be read before the write (all four attempts); the read-back after it
    // can.
    pc::faults::arm(pc::faults::on_int13(0x02).drive(0x80).times(4).status(0x10));
    EXPECT_EQ(fake::run_to_exit([] { restore_from_repair_file(0x80, "C:\\FIX.MBR"); }),
              fake::kReturnedWithoutExit);
    EXPECT_EQ(fake::sector(0x80, 0, 0, 1), kSavedMbr);
    EXPECT_EQ(fake::output().find("replace"), std::string::npos);
}

// Function 15h counts only the sectors that CHS reaches. On a disk whose geometry ends at the
// last cylinder CHS can name, a partition past that count may well be inside the disk: its
// table counts as sound, and replacing it is asked for.
TEST_F(ReplacementTest, APartitionPastTheCountOfAFullSizedChsDiskIsAskedFor) {
    struct Case {
        uint16_t cylinders;
        bool asked;
    };
    for (const Case& c : {Case{1024, true}, Case{1023, false}}) {
        SCOPED_TRACE(c.cylinders);
        fake::reset();
        fake::add_hard_disk(c.cylinders, kHeads, kSectorsPerTrack);
        const uint32_t chs_sectors = uint32_t{c.cylinders} * kHeads * kSectorsPerTrack;
        const Bytes on_disk = mbr_with(9, {{0x80, 0x07, 17, chs_sectors + 1000}});
        fake::set_sector(0x80, 0, 0, 1, on_disk);
        fake::put_file("C:\\FIX.MBR", records::plain_record(kSavedMbr));
        fake::add_input("N");
        const int status = fake::run_to_exit([] { restore_from_repair_file(0x80, "C:\\FIX.MBR"); });
        EXPECT_EQ(status, c.asked ? 1 : fake::kReturnedWithoutExit);
        EXPECT_EQ(fake::sector(0x80, 0, 0, 1), c.asked ? on_disk : kSavedMbr);
        EXPECT_EQ(fake::output().find("Do you want to replace it? ") != std::string::npos, c.asked);
    }
}

// A rescue record restores several sectors: every question comes first, so that a "No" to
// any of them leaves every sector as it was.
TEST_F(ReplacementTest, RescueRestoreAsksForEachSectorBeforeWritingAny) {
    const Bytes saved_boot = [] {
        Bytes b = records::patterned_sector(20);
        b[510] = 0x55;
        b[511] = 0xAA;
        return b;
    }();
    struct Case {
        const char* answers;
        bool written;
        int questions;
    };
    for (const Case& c : {Case{"YY", true, 2}, Case{"YN", false, 2}, Case{"N", false, 1}}) {
        SCOPED_TRACE(c.answers);
        fake::reset();
        fake::add_hard_disk(kCylinders, kHeads, kSectorsPerTrack);
        const Bytes mbr_before = disk_sector_for(disk_state::valid_different);
        fake::set_sector(0x80, 0, 0, 1, mbr_before);
        // kSavedMbr's partition entry 0 has no CHS start: its boot sector goes to head 0,
        // cylinder 0, sector 0, where the fake disk holds no sector. Give it one by CHS.
        Bytes mbr = kSavedMbr;
        mbr[446 + 1] = 1;  // head 1
        mbr[446 + 2] = 1;  // sector 1
        Bytes entries = records::rescue_entry(0x80, 0, mbr);
        records::append(entries, records::rescue_entry(0, 0, saved_boot));
        Bytes boot_before = records::patterned_sector(21);
        boot_before[510] = 0x55;
        boot_before[511] = 0xAA;
        fake::set_sector(0x80, 0, 1, 1, boot_before);
        fake::put_file("A:\\RESCUE.DAT", records::rescue_record(entries, 2048));
        fake::add_input(std::string("A:\\RESCUE.DAT\n") + c.answers);
        const int status = fake::run_to_exit([] { restore_rescue_data(nullptr); });
        EXPECT_EQ(status, c.written ? fake::kReturnedWithoutExit : 1);
        EXPECT_EQ(fake::sector(0x80, 0, 0, 1), c.written ? mbr : mbr_before);
        EXPECT_EQ(fake::sector(0x80, 0, 1, 1), c.written ? saved_boot : boot_before);
        if (!c.written) {
            EXPECT_EQ(fake::int13_count(0x03), 0);
        }
        const std::string out = fake::output();
        int questions = 0;
        for (size_t at = out.find("Do you want to replace it? "); at != std::string::npos;
             at = out.find("Do you want to replace it? ", at + 1)) {
            ++questions;
        }
        EXPECT_EQ(questions, c.questions) << out;
        if (c.questions == 2) {
            EXPECT_NE(out.find("\nThe boot sector at Hd: 1  Cyl: 0  Sect: 1 of drive 80 is valid "
                               "and differs from the saved one.\n"),
                      std::string::npos)
                << out;
        }
    }
}

}  // namespace
