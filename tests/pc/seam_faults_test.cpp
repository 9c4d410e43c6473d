// The faults a test makes strike the seam's calls: when each strikes, and which never did.
#include "pc/seam_faults.h"

#include "pc/chs_address.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

namespace faults = pc::faults;

// Which of `calls` DOS file calls in a row the armed faults strike, and with what error
// (0 = served).
std::vector<int> errors_of(int calls) {
    std::vector<int> errors;
    for (int i = 0; i < calls; ++i) {
        int error = 0;
        errors.push_back(faults::strike_dos_file(error) ? error : 0);
    }
    return errors;
}

class SeamFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        faults::disarm_all();
        faults::take_missed();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SeamFaultsTest, AFaultStrikesItsCallOnceOrFromThenOn) {
    struct Case {
        const char* what;
        std::vector<faults::fault> armed;
        std::vector<int> errors;
    };
    const Case cases[] = {
        {"none", {}, {0, 0, 0, 0}},
        {"the next call", {faults::on_dos_file().fails_with(EIO)}, {EIO, 0, 0, 0}},
        {"the third call", {faults::on_dos_file().nth(3).fails_with(ENOSPC)}, {0, 0, ENOSPC, 0}},
        {"from the second call on",
         {faults::on_dos_file().nth(2).always().fails_with(EACCES)},
         {0, EACCES, EACCES, EACCES}},
        {"two faults, asked in the order armed",
         {faults::on_dos_file().nth(3).fails_with(ENOSPC),
          faults::on_dos_file().nth(2).always().fails_with(EIO)},
         {0, EIO, ENOSPC, EIO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const faults::fault& f : c.armed) {
            faults::arm(f);
        }
        EXPECT_EQ(errors_of(4), c.errors);
        faults::disarm_all();
        EXPECT_EQ(faults::take_missed(), std::vector<std::string>());
    }
}

TEST_F(SeamFaultsTest, CallsAreCountedFromWhenTheFaultIsArmed) {
    errors_of(5);
    faults::arm(faults::on_dos_file().nth(2).fails_with(EIO));
    EXPECT_EQ(errors_of(3), (std::vector<int>{0, EIO, 0}));
}

TEST_F(SeamFaultsTest, AFaultThatNeverStruckIsReportedOnce) {
    faults::arm(faults::on_dos_file().nth(4).fails_with(EIO));
    errors_of(3);
    faults::disarm_all();
    EXPECT_EQ(faults::take_missed(),
              std::vector<std::string>{"DOS file call, call 4 (fails with 5), was never made"});
    EXPECT_EQ(faults::take_missed(), std::vector<std::string>());

    // One still armed counts too, and is reported only once.
    faults::arm(faults::on_dos_file().nth(2).always().fails_with(ENOSPC));
    EXPECT_EQ(faults::take_missed().size(), 1u);
    faults::disarm_all();
    EXPECT_EQ(faults::take_missed(), std::vector<std::string>());
}

// An INT 13h request of `function` on `drive` at cylinder 300, head 1, sector 5.
pc::Int13Regs request(uint8_t function, uint8_t drive) {
    pc::Int13Regs r;
    r.ah = function;
    r.al = 1;
    r.ch = pc::chs_cylinder_byte(300);
    r.cl = pc::chs_sector_byte(300, 5);
    r.dh = 1;
    r.dl = drive;
    return r;
}

TEST_F(SeamFaultsTest, AnInt13FaultStrikesTheFunctionDriveAndPlaceItNames) {
    struct Case {
        const char* what;
        faults::fault armed;
        bool strikes;
    };
    const Case cases[] = {
        {"the function", faults::on_int13(0x02).status(0x10), true},
        {"another function", faults::on_int13(0x03).status(0x10), false},
        {"the drive", faults::on_int13(0x02).drive(0x80).status(0x10), true},
        {"another drive", faults::on_int13(0x02).drive(0x81).status(0x10), false},
        {"the place", faults::on_int13(0x02).at(300, 1, 5).status(0x10), true},
        {"another cylinder", faults::on_int13(0x02).at(44, 1, 5).status(0x10), false},
        {"another head", faults::on_int13(0x02).at(300, 0, 5).status(0x10), false},
        {"another sector", faults::on_int13(0x02).at(300, 1, 6).status(0x10), false},
        {"any head", faults::on_int13(0x02).at(300, -1, 5).status(0x10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        faults::arm(c.armed);
        pc::Int13Regs r = request(0x02, 0x80);
        EXPECT_EQ(faults::strike_int13(r), c.strikes);
        faults::disarm_all();
        EXPECT_EQ(faults::take_missed().size(), c.strikes ? 0u : 1u);
    }
}

TEST_F(SeamFaultsTest, AStruckInt13CallAnswersTheStatusAndTheSectorsReported) {
    faults::arm(faults::on_int13(0x02).skip(1).times(2).status(0x10, 3));
    pc::Int13Regs passed = request(0x02, 0x80);
    EXPECT_FALSE(faults::strike_int13(passed));
    for (int i = 0; i < 2; ++i) {
        pc::Int13Regs r = request(0x02, 0x80);
        ASSERT_TRUE(faults::strike_int13(r));
        EXPECT_EQ(r.ah, 0x10);
        EXPECT_EQ(r.al, 3);
        EXPECT_TRUE(r.carry);
    }
    pc::Int13Regs after = request(0x02, 0x80);
    EXPECT_FALSE(faults::strike_int13(after));
}

// A fault may give the BIOS's own answer instead of a failure: a drive type with the carry
// flag as given, or a whole set of registers.
TEST_F(SeamFaultsTest, AStruckInt13CallCanGetTheBiosOwnAnswer) {
    faults::arm(faults::on_int13(0x15).type(0));
    faults::arm(faults::on_int13(0x15).type(0x01, true));
    pc::Int13Regs whole;
    whole.ah = 0;
    whole.ch = 0x4F;
    whole.cl = 0x15;
    whole.dh = 1;
    whole.carry = true;
    faults::arm(faults::on_int13(0x08).answer(whole));

    pc::Int13Regs none = request(0x15, 0x81);
    ASSERT_TRUE(faults::strike_int13(none));
    EXPECT_EQ(none.ah, 0);
    EXPECT_FALSE(none.carry);
    EXPECT_EQ(none.dl, 0x81);  // the rest as asked
    pc::Int13Regs failed = request(0x15, 0x81);
    ASSERT_TRUE(faults::strike_int13(failed));
    EXPECT_EQ(failed.ah, 0x01);
    EXPECT_TRUE(failed.carry);
    pc::Int13Regs parameters = request(0x08, 0x00);
    ASSERT_TRUE(faults::strike_int13(parameters));
    EXPECT_EQ(parameters.ch, 0x4F);
    EXPECT_EQ(parameters.cl, 0x15);
    EXPECT_EQ(parameters.dh, 1);
    EXPECT_TRUE(parameters.carry);
}

// A medium fault names the transfers that include its sector, and answers how many of the
// transfer's sectors come before it. The transfer: sectors 2 to 5 of head 1, cylinder 3.
TEST_F(SeamFaultsTest, AMediumFaultStopsTheTransfersItNamesAtItsSector) {
    const pc::DiskShape shape{10, 4, 9};
    const uint64_t first = (3 * 4 + 1) * 9 + 1;
    struct Case {
        const char* what;
        faults::fault armed;
        int sectors_before;  // -1: not struck
    };
    const Case cases[] = {
        {"any sector", faults::on_medium(0x02).fails_with(EIO), 0},
        {"the drive", faults::on_medium(0x02).drive(0x81).fails_with(EIO), 0},
        {"another drive", faults::on_medium(0x02).drive(0x80).fails_with(EIO), -1},
        {"a write", faults::on_medium(0x03).fails_with(EIO), -1},
        {"its first sector", faults::on_medium(0x02).at(3, 1, 2).fails_with(EIO), 0},
        {"its last sector", faults::on_medium(0x02).at(3, 1, 5).fails_with(EIO), 3},
        {"the sector after it", faults::on_medium(0x02).at(3, 1, 6).fails_with(EIO), -1},
        {"the sector before it", faults::on_medium(0x02).at(3, 1, 1).fails_with(EIO), -1},
        {"another head", faults::on_medium(0x02).at(3, 2, 3).fails_with(EIO), -1},
        {"another cylinder", faults::on_medium(0x02).at(4, 1, 3).fails_with(EIO), -1},
        {"sector 4 of any track", faults::on_medium(0x02).at(-1, -1, 4).fails_with(EIO), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        faults::arm(c.armed);
        const auto failure = faults::strike_medium(0x02, 0x81, shape, first, 4);
        EXPECT_EQ(failure ? static_cast<int>(failure->sectors_before) : -1, c.sectors_before);
        if (failure) {
            EXPECT_EQ(failure->error, EIO);
        }
        faults::disarm_all();
        EXPECT_EQ(faults::take_missed().size(), c.sectors_before >= 0 ? 0u : 1u);
    }
}

// While a medium read fault can strike, no read of its drive is to be served from memory.
TEST_F(SeamFaultsTest, AnArmedMediumReadFaultNamesTheReadsOfItsDrive) {
    faults::arm(faults::on_medium(0x02).drive(0x80).at(0, 5, 1).fails_with(EIO));
    EXPECT_TRUE(faults::armed_for_int13(request(0x02, 0x80)));
    EXPECT_FALSE(faults::armed_for_int13(request(0x02, 0x81)));
    EXPECT_FALSE(faults::armed_for_int13(request(0x03, 0x80)));
    ASSERT_TRUE(faults::strike_medium(0x02, 0x80, pc::DiskShape{10, 16, 63}, 5 * 63, 1));
    EXPECT_FALSE(faults::armed_for_int13(request(0x02, 0x80)));  // struck: spent
}

}  // namespace
