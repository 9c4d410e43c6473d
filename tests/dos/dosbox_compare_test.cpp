// ZELKARD.EXE in DOSBox against the hosted zelkard: for each command, the same images and the
// same typed input give the same standard output (after CR LF -> LF), the same exit status,
// the same image bytes and the same files.
#include <gtest/gtest.h>

#include "tests/cli/record_files.h"
#include "tests/dos/dosbox_machine.h"

namespace {

using dosbox::Bytes;
using dosbox::Machine;
using dosbox::Outcome;

using record_files::kSector;
constexpr size_t kPartitionStart = 63;

class DosCompareTest : public ::testing::Test {
protected:
    void SetUp() override { dosbox::make_hard_disk(scratch_.at("disk.img")); }

    std::string base_image() const { return scratch_.at("disk.img"); }

    // A copy of the base image with `sectors` (number -> bytes) written over it.
    std::string changed_image(const std::vector<std::pair<size_t, Bytes>>& sectors) const {
        Bytes image = scratch_.read("disk.img");
        for (const auto& [number, bytes] : sectors) {
            std::copy(bytes.begin(), bytes.end(), image.begin() + long(number * kSector));
        }
        return scratch_.write("changed.img", image);
    }

    Bytes base_sector(size_t number) const {
        return scratch_.read_at("disk.img", number * kSector, kSector);
    }

    // Runs both sides and compares output and status; answers the DOS side's outcome.
    static Outcome run_both(Machine& m, const std::string& words, const std::string& input) {
        const Outcome dos = m.run_dos(words, input);
        const Outcome hosted = m.run_hosted(words, input);
        EXPECT_EQ(dos.out, hosted.out) << words;
        EXPECT_EQ(dos.status, hosted.status) << words;
        return dos;
    }

    static Bytes first_sector(const Machine& m) {
        const Bytes image = m.dos_image();
        return Bytes(image.begin(), image.begin() + long(kSector));
    }

    static void expect_same_images(const Machine& m) {
        EXPECT_TRUE(m.dos_image() == m.hosted_image()) << "the images differ";
    }

    // The sectors outside the FAT file system of the partition (the first track and the
    // partition's boot sector) agree, and so does `name` on C:.
    static void expect_same_boot_areas_and_c_file(const Machine& m, const std::string& name) {
        const Bytes dos = m.dos_image();
        const Bytes hosted = m.hosted_image();
        const long end = long((kPartitionStart + 1) * kSector);
        EXPECT_TRUE(std::equal(dos.begin(), dos.begin() + end, hosted.begin()))
            << "the first track or the partition's boot sector differ";
        const Bytes file = m.dos_c_file(name);
        EXPECT_FALSE(file.empty()) << name << " is missing on DOS";
        EXPECT_TRUE(file == m.hosted_c_file(name)) << name << " differs";
    }

    cli::ScratchFolder scratch_;
};

struct CommandLineCase {
    const char* words;
    const char* input;
    int status;
};

TEST_F(DosCompareTest, UsagePagesAndCommandLineErrors) {
    const CommandLineCase cases[] = {
        {"", "\r\n", 1},
        {"SAVE", "\r\n", 1},
        {"FOO C:", "\r\n", 1},
        {"RESCUE", "\r\n", 1},
        {"RESCUE FOO", "\r\n", 1},
        {"RESCUE CREATE A: X", "\r\n", 1},
        {"SAVE C: EXTRA X", "\r\n", 1},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.words);
        Machine m;
        m.set_hard_disk(base_image(), true);
        EXPECT_EQ(run_both(m, c.words, c.input).status, c.status);
        expect_same_images(m);
    }
}

// ZELKARD.EXE /? shows the same help screen as the hosted zelkard, without the hosted PC's
// settings, and waits for nothing; --help is no word of the DOS program (its usage pages).
TEST_F(DosCompareTest, HelpScreen) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    const Outcome dos = m.run_dos("/?", "");
    const Outcome hosted = m.run_hosted("/?", "");
    EXPECT_EQ(dos.status, 0);
    EXPECT_EQ(hosted.status, 0);
    ASSERT_NE(dos.out.find("\nREPAIR name.MBR "), std::string::npos) << dos.out;
    EXPECT_EQ(dos.out.find("ZELKARD_"), std::string::npos) << dos.out;
    EXPECT_EQ(hosted.out.substr(0, dos.out.size()), dos.out);
    EXPECT_EQ(hosted.out.compare(dos.out.size(), 9, "\nSettings"), 0) << hosted.out;
    const Outcome unknown = m.run_dos("--help", "\r\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.out.find("Press <Enter>"), std::string::npos) << unknown.out;
    expect_same_images(m);
}

TEST_F(DosCompareTest, SaveOfTheHardDisk) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    const Outcome dos = run_both(m, "save c:", "d:\\track.sav\r\n");
    EXPECT_EQ(dos.status, 0);
    ASSERT_EQ(m.dos_files().size(), 1u);
    EXPECT_EQ(m.dos_files()[0].first, "TRACK.SAV");
    EXPECT_EQ(m.dos_files()[0].second.size(), 63u * 512 + 2048);
    EXPECT_TRUE(m.dos_files() == m.hosted_files());
    expect_same_images(m);
}

TEST_F(DosCompareTest, SaveAsksBeforeReplacingAFile) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    m.put_file("TRACK.SAV", Bytes(100, 0xAA));
    run_both(m, "SAVE 1", "D:\\TRACK.SAV\r\nND:\\OTHER.SAV\r\n");
    EXPECT_TRUE(m.dos_files() == m.hosted_files());
    EXPECT_EQ(m.dos_files().size(), 2u);
}

TEST_F(DosCompareTest, UndoPutsTheSavedSectorBack) {
    // The saved sector keeps the partition table and carries other boot code.
    Bytes saved = base_sector(0);
    for (size_t i = 0; i < 446; ++i) {
        saved[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    // A save file holds the whole first track.
    Bytes file = saved;
    for (uint32_t s = 1; s < dosbox::kSectors; ++s) {
        const Bytes more = base_sector(s);
        file.insert(file.end(), more.begin(), more.end());
    }
    Machine m;
    m.set_hard_disk(base_image(), true);
    m.put_file("TRACK.SAV", file);
    const Outcome dos = run_both(m, "UNDO C:", "D:\\TRACK.SAV\r\n");
    EXPECT_EQ(dos.status, 0);
    expect_same_images(m);
    EXPECT_TRUE(first_sector(m) == saved);
}

TEST_F(DosCompareTest, RepairOfTheHardDisk) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    // The track's file, the repair confirmed, the start from A: confirmed.
    const Outcome dos = run_both(m, "REPAIR C:", "D:\\TRACK.SAV\r\nYY");
    EXPECT_EQ(dos.status, 1);
    EXPECT_NE(dos.out.find("Finished writing the new Master Boot Record."), std::string::npos);
    expect_same_images(m);
    EXPECT_TRUE(m.dos_files() == m.hosted_files());
}

TEST_F(DosCompareTest, RepairDeclined) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    EXPECT_EQ(run_both(m, "REPAIR C:", "D:\\TRACK.SAV\r\nN").status, 1);
    expect_same_images(m);
}

TEST_F(DosCompareTest, InstallWritesVeldorSysIntoTheFatPartition) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    EXPECT_EQ(run_both(m, "INSTALL", "").status, 0);
    expect_same_boot_areas_and_c_file(m, "VELDOR.SYS");
    EXPECT_EQ(m.dos_c_file("VELDOR.SYS").size(), 2048u);
}

// A second INSTALL after the master boot record changed replaces C:\VELDOR.SYS through its
// temporary copy (DOS's rename and delete, INT 21h 56h and 41h): the new record is in place
// on both sides, and neither temporary name is left on C:.
TEST_F(DosCompareTest, InstallReplacesAnOldVeldorSysWhole) {
    Machine m;
    m.set_hard_disk(base_image(), true);
    EXPECT_EQ(run_both(m, "INSTALL", "").status, 0);
    const Bytes first = m.dos_c_file("VELDOR.SYS");
    Bytes changed = base_sector(0);
    changed[16] ^= 0xFF;  // in the boot code: the partition table stays
    for (uint32_t s = 1; s < dosbox::kSectors; ++s) {  // a save file holds the whole track
        const Bytes more = base_sector(s);
        changed.insert(changed.end(), more.begin(), more.end());
    }
    m.put_file("TRACK.SAV", changed);
    EXPECT_EQ(run_both(m, "UNDO C:", "D:\\TRACK.SAV\r\n").status, 0);
    EXPECT_EQ(run_both(m, "INSTALL", "").status, 0);
    expect_same_boot_areas_and_c_file(m, "VELDOR.SYS");
    EXPECT_EQ(m.dos_c_file("VELDOR.SYS").size(), 2048u);
    EXPECT_FALSE(m.dos_c_file("VELDOR.SYS") == first) << "the old record is still there";
    for (const char* temporary : {"ZELKNEW.$$$", "ZELKOLD.$$$"}) {
        EXPECT_TRUE(m.dos_c_file(temporary).empty()) << temporary;
        EXPECT_TRUE(m.hosted_c_file(temporary).empty()) << temporary;
    }
}

TEST_F(DosCompareTest, InstallSaysWhenThePartitionTableWasWrittenForAnotherGeometry) {
    // The entry's last sector, 32255, written as a tool of 255 heads writes it (2/1/63); its
    // first, 63, is 0/1/1 in both geometries, so the boot sector is still found there.
    Bytes mbr = base_sector(0);
    mbr[446 + 5] = 1;
    mbr[446 + 6] = 63;
    mbr[446 + 7] = 2;
    Machine m;
    m.set_hard_disk(changed_image({{0, mbr}}), true);
    const Outcome dos = run_both(m, "INSTALL", "");
    EXPECT_EQ(dos.status, 0);
    EXPECT_NE(dos.out.find("\nRead MBR @ Drive: 80\n"
                           "Drive 80: the partition table was written for 255 heads and 63 "
                           "sectors per track, but the BIOS gives the disk 16 heads and 63 "
                           "sectors per track, so the boot sectors the table names may be "
                           "missed or read from the wrong place. The run goes on.\n"
                           "Read BS  @ Drive: 80  Hd: 1  Cyl: 0  Sec: 1\n"),
              std::string::npos)
        << dos.out;
    expect_same_boot_areas_and_c_file(m, "VELDOR.SYS");
}

TEST_F(DosCompareTest, RescueCreateThenRestoreOnADiskWithoutReadablePartition) {
    Bytes rescue;
    {
        Machine m;
        m.set_hard_disk(base_image(), true);
        EXPECT_EQ(run_both(m, "RESCUE CREATE D:\\RESCUE.DAT", "").status, 0);
        EXPECT_TRUE(m.dos_files() == m.hosted_files());
        ASSERT_EQ(m.dos_files().size(), 1u);
        rescue = m.dos_files()[0].second;
        expect_same_boot_areas_and_c_file(m, "VELDOR.SYS");
    }
    bool ok = false;
    EXPECT_EQ(record_files::rescue_entries(rescue, ok).size(), 2u);
    EXPECT_TRUE(ok);

    // The master boot record and the partition's boot sector wiped: DOS mounts it raw.
    Machine m;
    m.set_hard_disk(changed_image({{0, Bytes(512, 0)}, {kPartitionStart, Bytes(512, 0)}}), false);
    m.put_file("RESCUE.DAT", rescue);
    EXPECT_EQ(run_both(m, "RESCUE RESTORE", "D:\\RESCUE.DAT\r\n").status, 0);
    expect_same_images(m);
    EXPECT_TRUE(m.dos_image() == scratch_.read("disk.img"));
}

TEST_F(DosCompareTest, FindOnADiskWhoseFirstSectorWasWiped) {
    // INSTALL in DOSBox puts C:\VELDOR.SYS into the partition; then the MBR is wiped.
    Bytes installed;
    {
        Machine m;
        m.set_hard_disk(base_image(), true);
        ASSERT_EQ(m.run_dos("INSTALL", "").status, 0);
        installed = m.dos_image();
    }
    std::copy_n(Bytes(512, 0).begin(), 512, installed.begin());
    Machine m;
    m.set_hard_disk(scratch_.write("wiped.img", installed), false);
    const Outcome dos = run_both(m, "FIND", "");
    EXPECT_EQ(dos.status, 0);
    EXPECT_NE(dos.out.find("Found: MBR"), std::string::npos);
    expect_same_images(m);
    EXPECT_TRUE(first_sector(m) == base_sector(0));
}

TEST_F(DosCompareTest, RepairWithARepairFile) {
    Bytes mbr = base_sector(0);
    mbr[0] = 0xEB;
    mbr[1] = 0xFE;
    Bytes broken = records::plain_record(mbr);
    broken[100] ^= 1;
    // The disk's own master boot record is valid and differs from the file's: the
    // replacement is asked for.
    struct Case {
        const char* words;
        Bytes file;
        const char* answer;
        bool written;
    };
    const Case cases[] = {
        {"REPAIR D:\\FIX.MBR", records::plain_record(mbr), "Y", true},
        {"REPAIR D:\\FIX.MBR", records::plain_record(mbr), "n", false},
        {"REPAIR D:\\FIX.MBR", broken, "Y", false},
        {"REPAIR D:\\MISSING.MBR", records::plain_record(mbr), "Y", false},
        {"REPAIR D:\\FIX.MBR", Bytes(2049, 'M'), "Y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words) + " " + c.answer);
        Machine m;
        m.set_hard_disk(base_image(), true);
        m.put_file("FIX.MBR", c.file);
        const Outcome dos = run_both(m, c.words, c.answer);
        expect_same_images(m);
        EXPECT_EQ(first_sector(m) == mbr, c.written);
        const bool asked = c.file.size() == 521 && c.file != broken &&
                           std::string(c.words).find("MISSING") == std::string::npos;
        EXPECT_EQ(dos.out.find("Do you want to replace it? ") != std::string::npos, asked);
        EXPECT_EQ(dos.status, c.written ? 0 : 1);
    }
}

}  // namespace
