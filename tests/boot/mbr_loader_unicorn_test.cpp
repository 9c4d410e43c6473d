// The master-boot-record loader executed under Unicorn: relocation, the partition table
// checks, the read with its retries, the signature test and the hand-over to the boot sector.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "bootrec/boot/boot_code.h"
#include "real_mode_machine.h"

namespace {

using boot_test::BiosCall;
using boot_test::ReadAnswer;
using boot_test::RealModeMachine;
using boot_test::Stop;

// The BIOS starts a boot sector at 7C00h. The loader moves itself to 0600h to free that place for
// the partition's boot sector, so the table, 446 bytes in, lies at 07BEh in the copy.
constexpr uint32_t kBoot = 0x7C00;
constexpr uint32_t kCopy = 0x0600;
constexpr uint32_t kTableInCopy = kCopy + 446;

// Entry i starts at head 1+i, sector 2+i with cylinder bits 8-9 = 01b, cylinder low 10h*i+3.
uint8_t start_head(int i) {
    return static_cast<uint8_t>(1 + i);
}
// CL carries the sector in its low six bits and cylinder bits 8-9 in the top two. Entry 1 gives
// 43h, sector 3, and with CH 13h cylinder 113h. The values differ for each entry, so a read that
// uses the wrong entry or loses the high cylinder bits shows in CX.
uint8_t start_cl(int i) {
    return static_cast<uint8_t>(0x40 | (2 + i));
}
uint8_t start_ch(int i) {
    return static_cast<uint8_t>(0x10 * i + 3);
}

std::vector<uint8_t> master_boot_record(const std::array<uint8_t, 4>& indicators) {
    std::vector<uint8_t> mbr(512, 0);
    // The image goes in before the table, which starts right behind its 446 bytes; the size test
    // below pins that length.
    std::memcpy(mbr.data(), mbr_loader_image, mbr_loader_image_size);
    for (int i = 0; i < 4; ++i) {
        uint8_t* entry = &mbr[446 + 16 * i];
        entry[0] = indicators[i];
        entry[1] = start_head(i);
        entry[2] = start_cl(i);
        entry[3] = start_ch(i);
        entry[4] = 0x06;  // FAT16
        entry[5] = 0xFE;
        entry[6] = 0xFF;
        entry[7] = 0xFF;
        // The low byte of the entry's start sector number. The largest value, 63 * 4 = 252, still
        // fits in it, so the three higher bytes can stay zero.
        entry[8] = static_cast<uint8_t>(63 * (i + 1));
        entry[12] = 0x40;
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    return mbr;
}

// A partition boot sector that stays where it starts: JMP $ at its first byte.
std::vector<uint8_t> partition_boot_sector(bool signed_sector = true) {
    // The 90h filler differs from the zeros of an untouched buffer, so comparing all 512 bytes
    // shows that the whole sector arrived.
    std::vector<uint8_t> sector(512, 0x90);
    sector[0] = 0xEB;
    sector[1] = 0xFE;
    sector[510] = signed_sector ? 0x55 : 0x00;
    sector[511] = signed_sector ? 0xAA : 0x00;
    return sector;
}

// Boots `machine` from a master boot record with the loader and the given boot indicators;
// the first `failures` reads fail with status 10h.
Stop boot_record(RealModeMachine& machine, const std::array<uint8_t, 4>& indicators,
                 int failures = 0, bool signed_sector = true) {
    machine.write_memory(kBoot, master_boot_record(indicators));
    // The machine keeps the callback after this function has returned, so the counter is shared
    // with it instead of being a local variable.
    auto reads = std::make_shared<int>(0);
    machine.on_read = [reads, failures, signed_sector](const BiosCall&) {
        // Counts each read and compares the number before it: with 4 failures, reads 0 to 3 fail
        // and the fifth succeeds.
        if ((*reads)++ < failures) {
            return ReadAnswer{0x10, {}};
        }
        // Answers whatever address was asked for, so a successful boot alone does not prove the
        // right sector was read. The tests check the recorded registers for that.
        return ReadAnswer{0, partition_boot_sector(signed_sector)};
    };
    return machine.boot(0x80);
}

// The INT 13h functions called, in order.
std::vector<int> disk_functions(const RealModeMachine& machine) {
    std::vector<int> functions;
    for (const BiosCall& call : machine.calls_of(0x13)) {
        // AH holds the function: 2 is a read, 0 a reset of the disk.
        functions.push_back(call.ax >> 8);
    }
    return functions;
}

TEST(MbrLoaderImage, FillsExactlyTheRoomInFrontOfThePartitionTable) {
    EXPECT_EQ(mbr_loader_image_size, 446u);
}

TEST(MbrLoader, LoadsTheActiveEntrysBootSectorAndHandsItOver) {
    for (int active = 0; active < 4; ++active) {
        SCOPED_TRACE(active);
        RealModeMachine machine;
        std::array<uint8_t, 4> indicators{};
        indicators[active] = 0x80;
        ASSERT_EQ(boot_record(machine, indicators), Stop::chained);

        const std::vector<BiosCall> reads = machine.calls_of(0x13, 0x02);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].ax, 0x0201);  // one sector
        // DH is the head, DL the drive. For entry 2 that is DX = 0380h and, on the next line, CX =
        // 2344h.
        EXPECT_EQ(reads[0].dx, start_head(active) << 8 | 0x80);
        EXPECT_EQ(reads[0].cx, start_ch(active) << 8 | start_cl(active));
        EXPECT_EQ(reads[0].es, 0);
        EXPECT_EQ(reads[0].bx, 0x7C00);
        EXPECT_TRUE(machine.calls_of(0x13, 0x00).empty());

        const boot_test::Registers& r = machine.registers();
        EXPECT_EQ(r.cs, 0);
        EXPECT_EQ(r.ip, 0x7C00);
        // The boot sector finds its own partition entry through SI, which has to point into the
        // copy, since the original at 7C00h is overwritten. For entry 3 that is 07EEh.
        EXPECT_EQ(r.si, kTableInCopy + 16 * active);
        EXPECT_EQ(r.dx & 0xFF, 0x80);
        EXPECT_EQ(r.ss, 0);
        EXPECT_EQ(r.sp, 0x7C00);
        // Compares the whole copy, so the loader must leave both its own bytes and the table
        // unchanged.
        EXPECT_EQ(machine.read_memory(kCopy, 512), master_boot_record(indicators));
        EXPECT_EQ(machine.read_memory(kBoot, 512), partition_boot_sector());
        EXPECT_EQ(machine.screen(), "");
    }
}

TEST(MbrLoader, RunsOnInTheCopyRightBehindTheFarJump) {
    // EA 1D 06 00 00 at offset 18h: JMP 0000:061D, the instruction that follows it.
    const std::vector<uint8_t> jump(mbr_loader_image + 0x18, mbr_loader_image + 0x1D);
    EXPECT_THAT(jump, testing::ElementsAre(0xEA, 0x1D, 0x06, 0x00, 0x00));
    RealModeMachine machine;
    ASSERT_EQ(boot_record(machine, {0, 0x80, 0, 0}), Stop::chained);
    EXPECT_TRUE(machine.executed(0x7C18));   // the far jump in the original
    EXPECT_FALSE(machine.executed(0x0618));  // never the far jump in the copy
    EXPECT_TRUE(machine.executed(0x061D));   // then on in the copy
    // Reaching 7C1Dh would mean that execution fell through the jump in the original.
    EXPECT_FALSE(machine.executed(0x7C1D));
}

TEST(MbrLoader, RefusesADamagedPartitionTable) {
    struct Case {
        const char* what;
        std::array<uint8_t, 4> indicators;
    };
    // The loader accepts 80h once and 00h otherwise. An entry behind the active one must still be
    // checked, and the last case shows that a bad indicator counts before the absence of an active
    // entry does.
    const Case cases[] = {
        {"bad indicator before the active entry", {0x01, 0x80, 0, 0}},
        {"bad indicator after the active entry", {0x80, 0, 0x7F, 0}},
        {"bad indicator in the last entry", {0, 0x80, 0, 0x81}},
        {"two active entries", {0x80, 0x80, 0, 0}},
        {"two active entries apart", {0, 0x80, 0, 0x80}},
        {"bad indicator and no active entry", {0, 0, 0x10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealModeMachine machine;
        ASSERT_EQ(boot_record(machine, c.indicators), Stop::endless_loop);
        EXPECT_EQ(machine.screen(), "Invalid partition table");
        // The table is judged before anything else happens: neither a disk call nor INT 18h may
        // come first.
        EXPECT_TRUE(machine.calls_of(0x13).empty());
        EXPECT_TRUE(machine.calls_of(0x18).empty());
    }
}

TEST(MbrLoader, WithoutAnActiveEntryCallsInt18) {
    RealModeMachine machine;
    EXPECT_EQ(boot_record(machine, {0, 0, 0, 0}), Stop::no_bootable_disk);
    EXPECT_TRUE(machine.calls_of(0x13).empty());
    EXPECT_EQ(machine.screen(), "");
}

TEST(MbrLoader, ResetsAfterEachFailedReadAndSucceedsOnTheFifth) {
    RealModeMachine machine;
    ASSERT_EQ(boot_record(machine, {0x80, 0, 0, 0}, 4), Stop::chained);
    // Each failed read is followed by one reset, and the successful fifth read by none.
    EXPECT_THAT(disk_functions(machine), testing::ElementsAre(2, 0, 2, 0, 2, 0, 2, 0, 2));
    for (const BiosCall& reset : machine.calls_of(0x13, 0x00)) {
        EXPECT_EQ(reset.dx & 0xFF, 0x80);
    }
    for (const BiosCall& read : machine.calls_of(0x13, 0x02)) {
        EXPECT_EQ(read.dx, start_head(0) << 8 | 0x80);
        EXPECT_EQ(read.cx, start_ch(0) << 8 | start_cl(0));
        EXPECT_EQ(read.bx, 0x7C00);
    }
    EXPECT_EQ(machine.screen(), "");
}

TEST(MbrLoader, GivesUpAfterFiveFailedReadsAndFiveResets) {
    RealModeMachine machine;
    ASSERT_EQ(boot_record(machine, {0, 0, 0x80, 0}, 5), Stop::endless_loop);
    // The fifth failure also gets its reset before the loader gives up, so there are ten calls,
    // not nine.
    EXPECT_THAT(disk_functions(machine), testing::ElementsAre(2, 0, 2, 0, 2, 0, 2, 0, 2, 0));
    EXPECT_EQ(machine.screen(), "Error loading operating system");
}

TEST(MbrLoader, RefusesABootSectorWithoutSignature) {
    RealModeMachine machine;
    ASSERT_EQ(boot_record(machine, {0, 0, 0, 0x80}, 0, false), Stop::endless_loop);
    EXPECT_EQ(machine.screen(), "Missing operating system");
    // A missing signature is not treated as a read error: the sector is read once and not tried
    // again.
    EXPECT_EQ(machine.calls_of(0x13, 0x02).size(), 1u);
}

TEST(MbrLoader, PrintsWithTheTeletypeOnPageZeroInColourSeven) {
    RealModeMachine machine;
    // Two active entries are a simple way to make the loader print; the stop itself is checked in
    // the damaged-table test.
    boot_record(machine, {0x80, 0x80, 0, 0});
    const std::vector<BiosCall> prints = machine.calls_of(0x10);
    // One call for each character, 23 in all, so the message's terminator must not reach the
    // screen.
    ASSERT_EQ(prints.size(), std::strlen("Invalid partition table"));
    for (const BiosCall& call : prints) {
        EXPECT_EQ(call.ax >> 8, 0x0E);
        EXPECT_EQ(call.bx, 0x0007);
    }
}

}  // namespace
