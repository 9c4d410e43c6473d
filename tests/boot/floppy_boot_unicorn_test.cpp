// The standard floppy boot sector executed under Unicorn: from the jump at offset 0 to the
// message and the endless loop, for every format.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bootrec/standard_boot_records.h"
#include "real_mode_machine.h"

namespace {

using boot_test::BiosCall;
using boot_test::RealModeMachine;
using boot_test::Stop;

TEST(FloppyBootCode, PrintsTheMessageAndStaysInItsLoop) {
    for (int16_t media = 0; media < kMediaTypeCount; ++media) {
        SCOPED_TRACE(media_name(media));
        std::vector<uint8_t> sector(512);
        build_floppy_boot_sector(media, sector.data());
        RealModeMachine machine;
        machine.write_memory(0x7C00, sector);
        ASSERT_EQ(machine.boot(0x00), Stop::endless_loop);
        EXPECT_EQ(machine.screen(), "This is a non-bootable diskette. Remove it and reboot\r\n");
        EXPECT_EQ(machine.stop_address(), 0x7C4Du);  // the JZ $ on the zero byte
        for (const BiosCall& call : machine.calls()) {
            EXPECT_EQ(call.interrupt, 0x10);
            EXPECT_EQ(call.ax >> 8, 0x0E);
            EXPECT_EQ(call.bx, 0x0007);
        }
    }
}

}  // namespace
