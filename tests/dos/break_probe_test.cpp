// ZELKARD.EXE's Ctrl-C and Ctrl-Break handlers in DOSBox, called by BRKPROBE.EXE itself (DOSBox
// cannot type Ctrl-C into a run): held during a write sequence, acted on at its end, INT 1Bh
// given back; outside a sequence Ctrl-C ends the program at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/dos/dosbox_machine.h"

namespace {

std::string probe() {
    return (std::filesystem::path(DOS_PROGRAM).parent_path() / "BRKPROBE.EXE").string();
}

TEST(DosBreakTest, CtrlCAndCtrlBreakWaitForTheEndOfAWriteSequence) {
    dosbox::Machine m;
    const dosbox::Outcome held = m.run_dos_program(probe(), "HELD", "");
    EXPECT_EQ(held.out, "start\nCtrl-C held\nCtrl-Break held\nINT 1Bh given back\n");
    EXPECT_EQ(held.status, 1);
}

TEST(DosBreakTest, CtrlCOutsideAWriteSequenceEndsTheProgram) {
    dosbox::Machine m;
    const dosbox::Outcome free = m.run_dos_program(probe(), "FREE", "");
    EXPECT_EQ(free.out, "start\n");
    EXPECT_EQ(free.status, 1);
}

}  // namespace
