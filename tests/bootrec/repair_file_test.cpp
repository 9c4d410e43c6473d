// REPAIR with a repair file: a plain record at the start of a file of at most 2048 bytes.
#include "bootrec/repair_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "pc/fake/fake_pc_fixture.h"
#include "saved_record_builders.h"

namespace {

using records::Bytes;

class RepairFileTest : public pc::fake::FakePcTest {
protected:
    void SetUp() override {
        pc::fake::FakePcTest::SetUp();
        pc::fake::add_hard_disk(10, 4, 17);
        pc::fake::set_sector(0x80, 0, 0, 1, before_);
    }
    // Runs the restore; answers the exit status or kReturnedWithoutExit, and the result.
    int restore(const char* name, int16_t& result) {
        result = -1;
        return pc::fake::run_to_exit([&] { result = restore_from_repair_file(0x80, name); });
    }
    Bytes mbr_ = records::master_boot_record(30, {{0x80, 1, 0, 1}});
    Bytes before_ = records::patterned_sector(99);
};

TEST_F(RepairFileTest, AcceptedFilesWriteTheirRecordAsTheMasterBootRecord) {
    Bytes exact = records::plain_record(mbr_);
    Bytes with_tail = exact;
    with_tail.resize(2048, 0x5A);
    for (const Bytes& file : {exact, with_tail}) {
        SCOPED_TRACE(file.size());
        pc::fake::set_sector(0x80, 0, 0, 1, before_);
        pc::fake::put_file("C:\\FIX.MBR", file);
        int16_t result = 0;
        EXPECT_EQ(restore("FIX.MBR", result), pc::fake::kReturnedWithoutExit);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr_);
        EXPECT_EQ(pc::fake::output(), "");
        EXPECT_EQ(pc::fake::open_handles(), 0);
        EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
    }
}

TEST_F(RepairFileTest, InvalidRecordsAreRefusedWithTheMessageAndStatus1) {
    Bytes valid = records::plain_record(mbr_);
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes data_byte = valid;
    data_byte[300] ^= 0x04;
    Bytes bracket = valid;
    bracket[520] = '}';
    Bytes short_file = records::slice(valid, 0, 520);
    Bytes rescue = records::rescue_record(records::rescue_entry(0x80, 0, mbr_), 2048);
    const Case cases[] = {
        {"one data byte changed", data_byte},
        {"closing bracket", bracket},
        {"520 bytes", short_file},
        {"three bytes", Bytes{'M', 'B', 'R'}},
        {"empty", Bytes{}},
        {"a rescue file", rescue},
        {"no marker", records::slice(valid, 1, 520)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::fake::put_file("C:\\FIX.MBR", c.file);
        pc::fake::clear_output();
        int16_t result = -1;
        EXPECT_EQ(restore("C:\\FIX.MBR", result), 1);
        EXPECT_EQ(pc::fake::int13_count(0x03), 0);
        EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), before_);
        EXPECT_EQ(pc::fake::output(), "C:\\FIX.MBR is an invalid repair file.");
        EXPECT_EQ(pc::fake::open_handles(), 0);
        EXPECT_EQ(pc::fake::memory_blocks_held(), 0);
    }
}

TEST_F(RepairFileTest, FilesThatCannotBeUsedEndTheProgram) {
    Bytes too_long = records::plain_record(mbr_);
    too_long.resize(2049, 0);
    pc::fake::put_file("C:\\LONG.MBR", too_long);
    struct Case {
        const char* name;
        const char* output;
        const char* error;
    };
    const Case cases[] = {
        {"C:\\LONG.MBR", "C:\\LONG.MBR is an invalid repair file.", ""},
        {"C:\\NONE.MBR", "Error opening 'C:\\NONE.MBR'\n", "Reason: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::fake::clear_output();
        int16_t result = -1;
        EXPECT_EQ(restore(c.name, result), 1);
        EXPECT_EQ(pc::fake::output(), c.output);
        EXPECT_EQ(pc::fake::error_output(), c.error);
        EXPECT_EQ(pc::fake::int13_count(0x03), 0);
        EXPECT_EQ(pc::fake::open_handles(), 0);
    }
}

// A repair file is only read: the read-only attribute does not keep it from being used.
TEST_F(RepairFileTest, AReadOnlyRepairFileIsUsed) {
    pc::fake::put_file("C:\\LOCKED.MBR", records::plain_record(mbr_), pc::kAttrReadOnly);
    int16_t result = -1;
    EXPECT_EQ(restore("C:\\LOCKED.MBR", result), pc::fake::kReturnedWithoutExit);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pc::fake::sector(0x80, 0, 0, 1), mbr_);
    EXPECT_EQ(pc::fake::file_attributes("C:\\LOCKED.MBR"), pc::kAttrReadOnly);
}

TEST_F(RepairFileTest, FailedDosCallsEndWithTheirMessageAndReason) {
    pc::fake::put_file("C:\\FIX.MBR", records::plain_record(mbr_));
    struct Case {
        int call;  // 1 open, 2 and 3 the seeks, 4 the read
        int error;
        const char* output;
        const char* reason;
    };
    const Case cases[] = {
        {1, EACCES, "Error opening 'C:\\FIX.MBR'\n", "Reason: Permission denied\n"},
        {2, EIO, "Error reading 'C:\\FIX.MBR'\n", "Reason: Input/output error\n"},
        {3, EIO, "Error reading 'C:\\FIX.MBR'\n", "Reason: Input/output error\n"},
        {4, EIO, "Error reading 'C:\\FIX.MBR'\n", "Reason: Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        pc::fake::clear_output();
        pc::faults::arm(pc::faults::on_dos_file().nth(c.call).fails_with(c.error));
        int16_t result = -1;
        EXPECT_EQ(restore("C:\\FIX.MBR", result), 1);
        EXPECT_EQ(pc::fake::output(), c.output);
        EXPECT_EQ(pc::fake::error_output(), c.reason);
        EXPECT_EQ(pc::fake::int13_count(0x03), 0);
        EXPECT_EQ(pc::fake::open_handles(), 0);
    }
}

TEST_F(RepairFileTest, NoMemoryForTheFile) {
    pc::fake::put_file("C:\\FIX.MBR", records::plain_record(mbr_));
    pc::faults::arm(pc::faults::on_memory_obtain().nth(1));
    int16_t result = -1;
    EXPECT_EQ(restore("C:\\FIX.MBR", result), 1);
    EXPECT_EQ(pc::fake::output(), "Error allocating memory for MBR_FileData.\n");
    EXPECT_EQ(pc::fake::open_handles(), 0);
}

TEST_F(RepairFileTest, AFailedWriteEndsWithItsMessage) {
    pc::fake::put_file("C:\\FIX.MBR", records::plain_record(mbr_));
    pc::faults::arm(pc::faults::on_int13(0x03).drive(0x80).always().status(0x03));
    int16_t result = -1;
    EXPECT_EQ(restore("C:\\FIX.MBR", result), 1);
    EXPECT_EQ(pc::fake::output(), "Error writing to wDrive (0x03).\n");
}

}  // namespace
