// Rescue data: creation into "C:\VELDOR.SYS" and rescue files, and the restore of their
// entries.
#include "bootrec/rescue_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include <string>

#include "bootrec/file_replace.h"
#include "pc/fake/fake_pc_fixture.h"
#include "saved_record_builders.h"

namespace {

using records::Bytes;
using records::Partition;

// The plain rescue data of a rescue record of `size` bytes, checked on the way.
Bytes rescue_data_of(const Bytes& record, size_t size) {
    EXPECT_EQ(record.size(), size);
    if (record.size() < 13) {
        ADD_FAILURE() << "record too short";
        return {};
    }
    EXPECT_EQ(records::slice(record, 0, 5), (Bytes{'M', 'B', 'R', 'Z', 'K'}));
    uint16_t length = records::word_at(record, 5);
    if (7u + length + 6u > record.size()) {
        ADD_FAILURE() << "L runs past the record";
        return {};
    }
    Bytes data = records::scrambled(records::slice(record, 7, length));
    EXPECT_EQ(records::slice(record, 7 + length, 6),
              records::trailer_for(data.data(), data.size()));
    for (size_t i = 13u + length; i < record.size(); ++i) {
        if (record[i] != 0) {
            ADD_FAILURE() << "non-zero padding at " << i;
            break;
        }
    }
    return data;
}

class RescueFileTest : public pc::fake::FakePcTest {
protected:
    // A hard disk of 20 cylinders, 4 heads and 17 sectors whose MBR has the given partitions;
    // each partition's boot sector is patterned with tag + 1 + index.
    uint8_t add_disk(uint8_t tag, const std::vector<Partition>& partitions) {
        uint8_t drive = pc::fake::add_hard_disk(20, 4, 17);
        pc::fake::set_sector(drive, 0, 0, 1, records::master_boot_record(tag, partitions));
        for (size_t i = 0; i < partitions.size(); ++i) {
            const Partition& p = partitions[i];
            if (p.sector == 0) {
                continue;
            }
            pc::fake::set_sector(drive, p.cylinder, p.head, p.sector,
                                 records::patterned_sector(static_cast<uint8_t>(tag + 1 + i)));
        }
        return drive;
    }

    static int run(const std::function<void()>& body) { return pc::fake::run_to_exit(body); }
};

const std::vector<Partition> kThreeEntriesOneActive = {
    {0x80, 1, 0, 1}, {0x00, 0, 5, 1}, {0x81, 0, 9, 1}, {0x00, 0, 0, 0}};

TEST_F(RescueFileTest, InstallWritesTheSavedRecordFileOnly) {
    uint8_t drive = add_disk(10, kThreeEntriesOneActive);
    EXPECT_EQ(run([] { EXPECT_EQ(create_rescue_data(nullptr), 0); }),
              pc::fake::kReturnedWithoutExit);

    EXPECT_EQ(pc::fake::output(),
              "\nRead MBR @ Drive: 80\n"
              "Read BS  @ Drive: 80  Hd: 1  Cyl: 0  Sec: 1\n");
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    Bytes data = rescue_data_of(pc::fake::file_bytes("C:\\VELDOR.SYS"), 2048);
    Bytes expected = records::rescue_entry(0x80, 0, pc::fake::sector(drive, 0, 0, 1));
    records::append(expected, records::rescue_entry(0, 0, records::patterned_sector(11)));
    EXPECT_EQ(data, expected);
    EXPECT_FALSE(pc::fake::file_present("C:\\RESCUE.DAT"));
    EXPECT_FALSE(pc::fake::file_present("A:\\RESCUE.DAT"));
    EXPECT_EQ(pc::fake::open_handles(), 0);
    EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
}

TEST_F(RescueFileTest, RescueCreateToAFloppyWritesTheSameRecordTwice) {
    add_disk(10, kThreeEntriesOneActive);
    pc::fake::add_dos_drive('B', 1);
    struct Case {
        const char* destination;
        const char* file;
    };
    for (const Case& c : {Case{"A:", "A:\\RESCUE.DAT"}, Case{"B:", "B:\\RESCUE.DAT"},
                          Case{"A:\\SAVED.REC", "A:\\SAVED.REC"}}) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(run([&] { create_rescue_data(c.destination); }), pc::fake::kReturnedWithoutExit);
        Bytes rescue = pc::fake::file_bytes(c.file);
        EXPECT_EQ(rescue.size(), 2048u);
        EXPECT_EQ(rescue, pc::fake::file_bytes("C:\\VELDOR.SYS"));
        EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    }
    // Only the bare "A:" and "B:" get the default name; "A:\" is a name of its own, which
    // cannot be created, and the saved boot-record file is written all the same.
    pc::fake::reset();
    add_disk(10, kThreeEntriesOneActive);
    int16_t result = 0;
    EXPECT_EQ(run([&] { result = create_rescue_data("A:\\"); }), pc::fake::kReturnedWithoutExit);
    EXPECT_EQ(result, 1);
    EXPECT_THAT(pc::fake::output(), testing::EndsWith("Error opening 'A:\\'\n"));
    EXPECT_FALSE(pc::fake::file_present("A:\\RESCUE.DAT"));
    EXPECT_EQ(pc::fake::file_bytes("C:\\VELDOR.SYS").size(), 2048u);
}

TEST_F(RescueFileTest, EachFileIsWrittenWholeInTurn) {
    // Named as the destination too, "C:\VELDOR.SYS" is written whole twice, once as the rescue
    // file and once as the saved boot-record file: it ends as one record of one cluster.
    add_disk(10, kThreeEntriesOneActive);
    pc::fake::put_file("C:\\VELDOR.SYS", records::rescue_record({}, 2048), 0x27);
    EXPECT_EQ(run([] { create_rescue_data("C:\\VELDOR.SYS"); }), pc::fake::kReturnedWithoutExit);
    const Bytes file = pc::fake::file_bytes("C:\\VELDOR.SYS");
    ASSERT_EQ(file.size(), 2048u);
    EXPECT_EQ(rescue_data_of(file, 2048).size(), 1152u);
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    EXPECT_FALSE(pc::fake::file_present("C:\\ZELKNEW.$$$"));
    EXPECT_FALSE(pc::fake::file_present("C:\\ZELKOLD.$$$"));
}

TEST_F(RescueFileTest, WithoutDriveCTheUserNamesTheRescueFile) {
    add_disk(10, kThreeEntriesOneActive);
    pc::faults::arm(pc::faults::on_dos_free_space().drive(3).always());  // C: is no drive
    pc::fake::add_input("a:\\mine.dat\n");
    EXPECT_EQ(run([] { create_rescue_data(nullptr); }), pc::fake::kReturnedWithoutExit);
    EXPECT_NE(
        pc::fake::output().find("Please enter the directory path and name of the rescue file: "),
        std::string::npos);
    EXPECT_EQ(rescue_data_of(pc::fake::file_bytes("A:\\MINE.DAT"), 2048).size(), 1152u);
    EXPECT_FALSE(pc::fake::file_present("C:\\VELDOR.SYS"));
}

TEST_F(RescueFileTest, SaveOfAHardDiskAppendsTheRecordBehindTheTrack) {
    add_disk(10, kThreeEntriesOneActive);
    Bytes track(17 * 512, 0x33);
    pc::fake::put_file("C:\\TRACK.SAV", track);
    pc::fake::put_file("C:\\VELDOR.SYS", Bytes(100, 0x44), 0x27);
    EXPECT_EQ(run([&] {
                  staged_file file;
                  ASSERT_EQ(stage_begin(file, "C:\\TRACK.SAV", false), 0);
                  ASSERT_EQ(stage_append(file, track.data(), static_cast<uint16_t>(track.size())),
                            0);
                  ASSERT_EQ(create_rescue_data_into("C:\\TRACK.SAV", &file), 0);
                  ASSERT_EQ(stage_commit(file, -1, false), 0);
              }),
              pc::fake::kReturnedWithoutExit);
    Bytes saved = pc::fake::file_bytes("C:\\TRACK.SAV");
    ASSERT_EQ(saved.size(), 17u * 512 + 2048);
    EXPECT_EQ(records::slice(saved, 0, track.size()), track);
    EXPECT_EQ(rescue_data_of(records::slice(saved, track.size(), 2048), 2048).size(), 1152u);
    // The saved boot-record file is left as it was, and protected.
    EXPECT_EQ(pc::fake::file_bytes("C:\\VELDOR.SYS"), Bytes(100, 0x44));
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
}

TEST_F(RescueFileTest, OnlyTheEntriesThatFitTheClusterAreKept) {
    const std::vector<Partition> three_active = {
        {0x80, 1, 0, 1}, {0x80, 0, 5, 1}, {0x80, 2, 9, 3}, {0x00, 0, 0, 0}};
    uint8_t first = add_disk(10, three_active);
    uint8_t second = add_disk(50, three_active);
    pc::fake::add_dos_drive('C', 8);  // 4096-byte clusters
    pc::fake::put_file("C:\\VELDOR.SYS", records::rescue_record({}, 2048), 0x27);
    EXPECT_EQ(run([] { create_rescue_data(nullptr); }), pc::fake::kReturnedWithoutExit);

    Bytes data = rescue_data_of(pc::fake::file_bytes("C:\\VELDOR.SYS"), 4096);
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    Bytes expected;
    records::append(expected, records::rescue_entry(0x80, 0, pc::fake::sector(first, 0, 0, 1)));
    for (uint16_t i = 0; i < 3; ++i) {
        records::append(expected, records::rescue_entry(0, i, records::patterned_sector(11 + i)));
    }
    records::append(expected, records::rescue_entry(0x81, 0, pc::fake::sector(second, 0, 0, 1)));
    for (uint16_t i = 0; i < 2; ++i) {
        records::append(expected, records::rescue_entry(0, i, records::patterned_sector(51 + i)));
    }
    EXPECT_EQ(data.size(), 4032u);
    EXPECT_EQ(data, expected);
    EXPECT_EQ(pc::fake::output(),
              "\nRead MBR @ Drive: 80\n"
              "Read BS  @ Drive: 80  Hd: 1  Cyl: 0  Sec: 1\n"
              "Read BS  @ Drive: 80  Hd: 0  Cyl: 5  Sec: 1\n"
              "Read BS  @ Drive: 80  Hd: 2  Cyl: 9  Sec: 3\n"
              "\nRead MBR @ Drive: 81\n"
              "Read BS  @ Drive: 81  Hd: 1  Cyl: 0  Sec: 1\n"
              "Read BS  @ Drive: 81  Hd: 0  Cyl: 5  Sec: 1\n");
}

TEST_F(RescueFileTest, TheClusterSizeOfDriveCBoundsTheRecord) {
    // Two disks of four active partitions each offer ten entries (5760 bytes).
    const std::vector<Partition> four_active = {
        {0x80, 1, 0, 1}, {0x80, 0, 5, 1}, {0x80, 2, 9, 3}, {0x80, 3, 12, 7}};
    struct Case {
        const char* what;
        uint16_t sectors_per_cluster;
        size_t record_size;
        size_t entries;
        bool system_file;  // else the user names the rescue file
    };
    const Case cases[] = {
        {"4608 bytes: an eighth entry would leave no room for the trailer", 9, 4608, 7, true},
        {"32768 bytes", 64, 32768, 10, true},
        {"65536 bytes count as 32768", 128, 32768, 10, true},
        {"a cluster count of 0 is a failed query", 0, 2048, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::fake::reset();
        uint8_t first = add_disk(10, four_active);
        uint8_t second = add_disk(50, four_active);
        pc::fake::add_dos_drive('C', c.sectors_per_cluster);
        pc::fake::add_input("a:\\own.dat\n");
        EXPECT_EQ(run([] { create_rescue_data(nullptr); }), pc::fake::kReturnedWithoutExit);

        Bytes offered;
        for (uint8_t drive : {first, second}) {
            records::append(offered,
                            records::rescue_entry(drive, 0, pc::fake::sector(drive, 0, 0, 1)));
            for (uint16_t i = 0; i < 4; ++i) {
                const uint8_t tag = static_cast<uint8_t>((drive == first ? 11 : 51) + i);
                records::append(offered,
                                records::rescue_entry(0, i, records::patterned_sector(tag)));
            }
        }
        const char* file = c.system_file ? "C:\\VELDOR.SYS" : "A:\\OWN.DAT";
        EXPECT_EQ(rescue_data_of(pc::fake::file_bytes(file), c.record_size),
                  records::slice(offered, 0, c.entries * 576));
        EXPECT_EQ(pc::fake::file_present("C:\\VELDOR.SYS"), c.system_file);
        EXPECT_EQ(pc::fake::remaining_input().empty(), !c.system_file);
    }
}

// A record without a single boot record never replaces the saved boot-record file (or a
// rescue file): the run says so, and the old file stays as it was.
TEST_F(RescueFileTest, NoEntryLeavesTheOldFilesAlone) {
    const Bytes good = records::rescue_record(records::rescue_entry(0x80, 0, Bytes(512, 7)), 2048);
    struct Case {
        const char* what;
        bool disk;
        bool unreadable;
        uint16_t sectors_per_cluster;
    };
    const Case cases[] = {
        {"no hard disk", false, false, 4},
        {"no readable first track", true, true, 4},
        {"a cluster of 512 bytes has no room for an entry", true, false, 1},
    };
    for (const Case& c : cases) {
        for (const char* destination : {static_cast<const char*>(nullptr), "A:"}) {
            SCOPED_TRACE(std::string(c.what) + (destination ? " to A:" : ""));
            pc::fake::reset();
            if (c.disk) {
                add_disk(10, kThreeEntriesOneActive);
            }
            if (c.unreadable) {
                pc::faults::arm(pc::faults::on_int13(0x02).drive(0x80).always().status(0x10));
            }
            pc::fake::add_dos_drive('C', c.sectors_per_cluster);
            pc::fake::put_file("C:\\VELDOR.SYS", good, 0x27);
            pc::fake::put_file("A:\\RESCUE.DAT", good);
            int16_t result = 0;
            EXPECT_EQ(run([&] { result = create_rescue_data(destination); }),
                      pc::fake::kReturnedWithoutExit);
            EXPECT_EQ(result, 1);
            EXPECT_EQ(pc::fake::file_bytes("C:\\VELDOR.SYS"), good);
            EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
            EXPECT_EQ(pc::fake::file_bytes("A:\\RESCUE.DAT"), good);
            EXPECT_THAT(pc::fake::output(),
                        testing::EndsWith("The rescue data hold no boot record: no rescue file "
                                          "was written.\n"));
            EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
        }
    }
}

// Every file that cannot be written in full is named with the reason; the other file is
// still written, and the run answers 1.
TEST_F(RescueFileTest, AFileThatCannotBeWrittenIsReported) {
    add_disk(10, kThreeEntriesOneActive);
    pc::fake::add_dos_drive('A', 1, 1000);  // room for the start of the rescue file only
    int16_t result = 0;
    EXPECT_EQ(run([&] { result = create_rescue_data("A:"); }), pc::fake::kReturnedWithoutExit);
    EXPECT_EQ(result, 1);
    EXPECT_THAT(pc::fake::output(), testing::EndsWith("Error writing 'A:RESCUE.DAT'\n"));
    EXPECT_EQ(pc::fake::error_output(), "Reason: No space left on device\n");
    EXPECT_EQ(rescue_data_of(pc::fake::file_bytes("C:\\VELDOR.SYS"), 2048).size(), 1152u);

    // The saved boot-record file that cannot be created: read-only for good.
    pc::fake::reset();
    add_disk(10, kThreeEntriesOneActive);
    pc::fake::put_file("C:\\VELDOR.SYS", Bytes(10, 1), 0x27);
    // Not even the attributes can be changed.
    pc::faults::arm(pc::faults::on_dos_file().always().fails_with(EACCES));
    EXPECT_EQ(run([&] { result = create_rescue_data(nullptr); }), pc::fake::kReturnedWithoutExit);
    EXPECT_EQ(result, 1);
    EXPECT_THAT(pc::fake::output(), testing::EndsWith("Error opening 'C:\\VELDOR.SYS'\n"));
    EXPECT_EQ(pc::fake::error_output(), "Reason: Permission denied\n");
    EXPECT_EQ(pc::fake::file_bytes("C:\\VELDOR.SYS"), Bytes(10, 1));
}

TEST_F(RescueFileTest, UnreadableSectorsAddNoEntries) {
    // The first disk's track cannot be read, the second disk's active boot sector neither.
    add_disk(10, kThreeEntriesOneActive);
    add_disk(50, kThreeEntriesOneActive);
    pc::faults::arm(pc::faults::on_int13(0x02).drive(0x80).at(0, 0, 1).always().status(0x04));
    pc::faults::arm(pc::faults::on_int13(0x02).drive(0x81).at(0, 1, 1).always().status(0x10));
    EXPECT_EQ(run([] { create_rescue_data(nullptr); }), pc::fake::kReturnedWithoutExit);
    Bytes data = rescue_data_of(pc::fake::file_bytes("C:\\VELDOR.SYS"), 2048);
    EXPECT_EQ(data, records::rescue_entry(0x81, 0, pc::fake::sector(0x81, 0, 0, 1)));
    EXPECT_EQ(pc::fake::output(), "RFT(): [1024]\n\nRead MBR @ Drive: 81\n");
}

TEST_F(RescueFileTest, NoMemoryEndsWithStatus4) {
    add_disk(10, kThreeEntriesOneActive);
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        pc::faults::arm(pc::faults::on_memory_obtain().nth(nth));
        EXPECT_EQ(run([] { create_rescue_data(nullptr); }), 4);
        EXPECT_FALSE(pc::fake::file_present("C:\\VELDOR.SYS"));
    }
}

TEST_F(RescueFileTest, NoMemoryForTheWholeClusterEndsWithStatus4) {
    // A 32 KiB cluster: the entries are collected in a block of what one disk can give, and
    // the whole cluster (the fourth block, after the collection block, the sector and the
    // track) is obtained only once the track is released.
    pc::fake::add_dos_drive('C', 64);
    add_disk(10, kThreeEntriesOneActive);
    pc::faults::arm(pc::faults::on_memory_obtain().nth(4));
    EXPECT_EQ(run([] { create_rescue_data(nullptr); }), 4);
    EXPECT_FALSE(pc::fake::file_present("C:\\VELDOR.SYS"));
}

TEST_F(RescueFileTest, AWholeClusterOf32KiBIsWritten) {
    pc::fake::add_dos_drive('C', 64);
    add_disk(10, kThreeEntriesOneActive);
    EXPECT_EQ(run([] { create_rescue_data(nullptr); }), pc::fake::kReturnedWithoutExit);
    const Bytes file = pc::fake::file_bytes("C:\\VELDOR.SYS");
    ASSERT_EQ(file.size(), 32768u);
    EXPECT_EQ(rescue_data_of(file, 32768).size(), 2u * 576);
    EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
}

TEST_F(RescueFileTest, ADestinationOfMoreThan255CharactersIsRefused) {
    add_disk(10, kThreeEntriesOneActive);
    pc::fake::put_file("C:\\VELDOR.SYS", records::rescue_record({}, 2048), 0x27);
    std::string name = "A:\\" + std::string(253, 'X');
    EXPECT_EQ(run([&] { create_rescue_data(name.c_str()); }), 1);
    EXPECT_EQ(pc::fake::output(), "The name of the rescue file is longer than 255 characters.\n");
    EXPECT_EQ(pc::fake::file_bytes("C:\\VELDOR.SYS"), records::rescue_record({}, 2048));
}

// ---- restore ------------------------------------------------------------------------------

class RescueRestoreTest : public RescueFileTest {
protected:
    // A rescue file on A: with the given data.
    static void put_rescue_file(const Bytes& data, size_t size = 2048) {
        pc::fake::put_file("A:\\RESCUE.DAT", records::rescue_record(data, size));
    }
    static int16_t restore_typed(const char* typed) {
        pc::fake::add_input(typed);
        int16_t result = -1;
        EXPECT_EQ(run([&] { result = restore_rescue_data(nullptr); }),
                  pc::fake::kReturnedWithoutExit);
        return result;
    }
    // The 03h calls in order, as (drive, cylinder, head, sector).
    static std::vector<std::string> writes() {
        std::vector<std::string> w;
        for (const pc::fake::Int13Call& call : pc::fake::int13_log()) {
            if (call.in.ah == 0x03) {
                int cylinder = call.in.ch | (call.in.cl & 0xC0) << 2;
                w.push_back(std::to_string(call.in.dl) + "/" + std::to_string(cylinder) + "/" +
                            std::to_string(call.in.dh) + "/" + std::to_string(call.in.cl & 0x3F));
            }
        }
        return w;
    }
};

TEST_F(RescueRestoreTest, CreatedDataComeBackByteForByte) {
    uint8_t drive = add_disk(10, kThreeEntriesOneActive);
    EXPECT_EQ(run([] { create_rescue_data("A:"); }), pc::fake::kReturnedWithoutExit);
    Bytes mbr = pc::fake::sector(drive, 0, 0, 1);
    Bytes boot = pc::fake::sector(drive, 0, 1, 1);
    pc::fake::set_sector(drive, 0, 0, 1, Bytes(512, 0));
    pc::fake::set_sector(drive, 0, 1, 1, Bytes(512, 0));
    pc::fake::clear_output();

    EXPECT_EQ(restore_typed("a:rescue.dat\n"), 0);
    EXPECT_EQ(pc::fake::sector(drive, 0, 0, 1), mbr);
    EXPECT_EQ(pc::fake::sector(drive, 0, 1, 1), boot);
    EXPECT_EQ(pc::fake::output(),
              "Please enter the directory path and name of the rescue file: "
              "Writing MBR drive 80\n"
              "Writing BS  drive 80, Hd: 1  Cyl: 0  Sect: 1\n");
    EXPECT_EQ(pc::fake::open_handles(), 0);
    EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
}

TEST_F(RescueRestoreTest, EntriesAreWrittenInTheirOrder) {
    pc::fake::add_hard_disk(400, 4, 17);
    pc::fake::add_hard_disk(20, 4, 17);
    Bytes mbr80 = records::master_boot_record(1, {{0x80, 2, 300, 7}});
    Bytes mbr81 = records::master_boot_record(2, {});
    Bytes data = records::rescue_entry(0x80, 0, mbr80);
    records::append(data, records::rescue_entry(0, 0, records::patterned_sector(3)));
    records::append(data, records::rescue_entry(0x81, 0, mbr81));
    put_rescue_file(data);

    EXPECT_EQ(restore_typed("A:RESCUE.DAT\n"), 0);
    const std::vector<std::string> expected = {"128/0/0/1", "128/0/0/1",   "128/0/0/1",
                                               "128/0/0/1", "128/300/2/7", "129/0/0/1",
                                               "129/0/0/1", "129/0/0/1",   "129/0/0/1"};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr80);
    EXPECT_EQ(pc::fake::sector(0x80, 300, 2, 7), records::patterned_sector(3));
    EXPECT_EQ(pc::fake::sector(0x81, 0, 0, 1), mbr81);
    EXPECT_EQ(pc::fake::output(),
              "Please enter the directory path and name of the rescue file: "
              "Writing MBR drive 80\n"
              "Writing BS  drive 80, Hd: 2  Cyl: 300  Sect: 7\n"
              "Writing MBR drive 81\n");
}

TEST_F(RescueRestoreTest, DataHandedOverFromTheSearch) {
    add_disk(10, {});
    Bytes mbr = records::master_boot_record(4, {});
    Bytes record = records::rescue_record(records::rescue_entry(0x80, 0, mbr), 1024);
    uint8_t* data = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(open_saved_record(record.data(), record.size(), record_kind::rescue, data, length),
              1);
    EXPECT_EQ(run([&] { EXPECT_EQ(restore_rescue_data(data), 0); }),
              pc::fake::kReturnedWithoutExit);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr);
    EXPECT_EQ(pc::fake::output(), "Writing MBR drive 80\n");
}

TEST_F(RescueRestoreTest, UnusableFilesAreRefusedWithoutWriting) {
    add_disk(10, {});
    Bytes valid = records::rescue_record(
        records::rescue_entry(0x80, 0, records::master_boot_record(4, {})), 2048);
    Bytes not_mbr = valid;
    not_mbr[0] = 'X';
    Bytes bad_checksum = valid;
    bad_checksum[100] ^= 0x20;
    Bytes long_l = valid;
    records::put_word(long_l, 5, 2048 - 12);  // the trailer would end one byte past the file
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"not MBR", not_mbr},
        {"checksum", bad_checksum},
        {"L past the end", long_l},
        {"three bytes", Bytes{'M', 'B', 'R'}},
        {"six bytes", Bytes{'M', 'B', 'R', 'Z', 'K', 0}},
        {"empty", Bytes{}},
        {"a valid record without an entry", records::rescue_record({}, 512)},
        {"an entry for drive 0100h",
         records::rescue_record(records::rescue_entry(0x100, 0, records::master_boot_record(4, {})),
                                2048)},
        {"an entry for diskette drive 1",
         records::rescue_record(records::rescue_entry(0x01, 0, records::master_boot_record(4, {})),
                                2048)},
        {"a second entry for drive 7Fh",
         [] {
             Bytes data = records::rescue_entry(0x80, 0, records::master_boot_record(4, {}));
             records::append(data,
                             records::rescue_entry(0x7F, 0, records::master_boot_record(5, {})));
             return records::rescue_record(data, 2048);
         }()},
    };
    const std::string prompt = "Please enter the directory path and name of the rescue file: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::fake::put_file("A:\\RESCUE.DAT", c.file);
        pc::fake::clear_output();
        EXPECT_EQ(restore_typed("A:RESCUE.DAT\n"), 6);
        EXPECT_EQ(writes(), std::vector<std::string>{});
        EXPECT_EQ(pc::fake::output(), prompt + "A:RESCUE.DAT is an invalid rescue file.\n");
        EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
    }
    pc::fake::clear_output();
    EXPECT_EQ(restore_typed("A:MISSING.DAT\n"), 1);
    EXPECT_EQ(pc::fake::output(), prompt + "Error opening 'A:MISSING.DAT'\n");
    EXPECT_EQ(pc::fake::error_output(), "Reason: No such file or directory\n");
    EXPECT_EQ(pc::fake::open_handles(), 0);
    for (int call : {2, 3, 4}) {  // the seek to the end, the seek back, the read
        SCOPED_TRACE(call);
        pc::fake::put_file("A:\\RESCUE.DAT", valid);
        pc::fake::clear_output();
        pc::faults::arm(pc::faults::on_dos_file().nth(call).fails_with(EIO));
        EXPECT_EQ(restore_typed("A:RESCUE.DAT\n"), 2);
        EXPECT_EQ(pc::fake::output(), prompt + "Error reading 'A:RESCUE.DAT'\n");
        EXPECT_EQ(pc::fake::error_output(), "Reason: Input/output error\n");
        EXPECT_EQ(writes(), std::vector<std::string>{});
        EXPECT_EQ(pc::fake::open_handles(), 0);
    }
}

// "C:\VELDOR.SYS" is kept read-only: the restore, which only reads it, works all the same.
TEST_F(RescueRestoreTest, AReadOnlyRescueFileIsRestoredFrom) {
    add_disk(10, {});
    Bytes mbr = records::master_boot_record(4, {});
    pc::fake::put_file("C:\\VELDOR.SYS",
                       records::rescue_record(records::rescue_entry(0x80, 0, mbr), 2048), 0x27);
    EXPECT_EQ(restore_typed("C:\\VELDOR.SYS\n"), 0);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr);
    EXPECT_EQ(pc::fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
}

TEST_F(RescueRestoreTest, NoMemoryForTheFileEndsWithStatus4) {
    add_disk(10, {});
    put_rescue_file(records::rescue_entry(0x80, 0, records::master_boot_record(4, {})));
    pc::fake::add_input("A:RESCUE.DAT\n");
    pc::faults::arm(pc::faults::on_memory_obtain().nth(1));
    EXPECT_EQ(run([] { restore_rescue_data(nullptr); }), 4);
    EXPECT_EQ(writes(), std::vector<std::string>{});
    EXPECT_EQ(pc::fake::open_handles(), 0);
}

TEST_F(RescueRestoreTest, FilesOf64KiBOrMoreAreRefused) {
    add_disk(10, {});
    Bytes big = records::rescue_record(
        records::rescue_entry(0x80, 0, records::master_boot_record(4, {})), 65536);
    pc::fake::put_file("A:\\RESCUE.DAT", big);
    EXPECT_EQ(restore_typed("A:RESCUE.DAT\n"), 6);
    EXPECT_EQ(pc::fake::output(),
              "Please enter the directory path and name of the rescue file: "
              "A:RESCUE.DAT is too large for a rescue file (at most 65535 bytes).\n");
    EXPECT_EQ(writes(), std::vector<std::string>{});

    big.resize(65535);
    pc::fake::put_file("A:\\RESCUE.DAT", big);
    EXPECT_EQ(restore_typed("A:RESCUE.DAT\n"), 0);
    EXPECT_EQ(writes().size(), 4u);
}

TEST_F(RescueRestoreTest, ANameOfMoreThan255CharactersIsRefused) {
    add_disk(10, {});
    pc::fake::add_input("A:" + std::string(254, 'R') + "\n");
    int status = run([] { restore_rescue_data(nullptr); });
    EXPECT_NE(status, pc::fake::kReturnedWithoutExit);
    EXPECT_NE(pc::fake::output().find("255"), std::string::npos);
    EXPECT_EQ(writes(), std::vector<std::string>{});
}

TEST_F(RescueRestoreTest, StrayEntriesAreSkippedAndTheWalkStaysInsideTheData) {
    add_disk(10, {});
    Bytes mbr = records::master_boot_record(4, {{0x80, 1, 0, 1}});
    Bytes sector = records::patterned_sector(9);
    struct Case {
        const char* what;
        Bytes data;
        std::vector<std::string> writes;
    };
    Bytes orphan = records::rescue_entry(0, 0, sector);
    records::append(orphan, records::rescue_entry(0x80, 0, mbr));
    Bytes bad_index = records::rescue_entry(0x80, 0, mbr);
    records::append(bad_index, records::rescue_entry(0, 4, sector));
    records::append(bad_index, records::rescue_entry(0, 0, sector));
    Bytes cut_sector = records::rescue_entry(0x80, 0, mbr);
    records::append(cut_sector, records::slice(records::rescue_entry(0, 0, sector), 0, 300));
    Bytes cut_header = records::rescue_entry(0x80, 0, mbr);
    records::append(cut_header, records::slice(records::rescue_entry(0, 0, sector), 0, 40));
    const std::vector<std::string> mbr_only = {"128/0/0/1", "128/0/0/1", "128/0/0/1", "128/0/0/1"};
    std::vector<std::string> mbr_and_bs = mbr_only;
    mbr_and_bs.push_back("128/0/1/1");
    const Case cases[] = {
        {"boot sector before any MBR", orphan, mbr_only},
        {"index 4", bad_index, mbr_and_bs},
        {"sector cut by the end of the data", cut_sector, mbr_only},
        {"header cut by the end of the data", cut_header, mbr_only},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::fake::reset();
        add_disk(10, {});
        // Exactly as long as the record, so that nothing follows the trailer.
        Bytes record = records::rescue_record(c.data, 0);
        pc::fake::put_file("A:\\RESCUE.DAT", record);
        EXPECT_EQ(restore_typed("A:RESCUE.DAT\n"), 0);
        EXPECT_EQ(writes(), c.writes);
    }
}

}  // namespace
