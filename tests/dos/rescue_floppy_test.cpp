// scripts/make-rescue-floppy: a 1.44M FAT12 image that fsck.fat finds sound, holding the
// dos preset's ZELKARD.EXE and READ.ME, from which DOSBox runs the program.
#include <gtest/gtest.h>

#include "tests/cli/record_files.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/interop/image_tools.h"

namespace {

using image_tools::quoted;

TEST(DosRescueFloppyTest, HoldsTheProgramAndItsNotesAndRunsFromA) {
    cli::ScratchFolder scratch;
    const std::string image = scratch.at("RESCUE.IMG");
    // The script's standard output is discarded, so only its error output can reach the test log.
    dosbox::shell(quoted(std::string(SOURCE_DIR) + "/scripts/make-rescue-floppy") + " " +
                  quoted(image) + " " + quoted(DOS_PROGRAM) + " >/dev/null");
    // 1474560 bytes are 2880 sectors of 512 bytes, the full size of the disk and not just its used
    // part.
    EXPECT_EQ(scratch.read("RESCUE.IMG").size(), 1474560u);
    // With -n the checker only reports, so the image that is later unpacked and run is still
    // exactly what the script wrote.
    dosbox::shell("fsck.fat -n " + quoted(image) + " >/dev/null");
    const std::string out = scratch.folder("out");
    dosbox::shell("mcopy -i " + quoted(image) + " ::ZELKARD.EXE ::READ.ME " + quoted(out));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both programs byte by byte.
    EXPECT_TRUE(scratch.read("out/ZELKARD.EXE") == record_files::read_bytes(DOS_PROGRAM));
    const std::vector<uint8_t> notes = scratch.read("out/READ.ME");
    const std::string text(notes.begin(), notes.end());
    EXPECT_NE(text.find("386 or later and DOS 3.3 or later"), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);

    dosbox::Machine m;
    m.set_floppy(image);
    // FOO is neither CREATE nor RESTORE, so the program answers with its usage text.
    const dosbox::Outcome dos = m.run_dos_program("A:\\ZELKARD.EXE", "RESCUE FOO", "\r\n");
    EXPECT_EQ(dos.status, 1);  // the usage pages
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(dos.out.rfind("ZELKARD Maintenance Utility   Version 2.53\n", 0), 0u);
    EXPECT_NE(dos.out.find("ZELKARD RESCUE <CREATE [destination]> <RESTORE>"), std::string::npos);
}

}  // namespace
