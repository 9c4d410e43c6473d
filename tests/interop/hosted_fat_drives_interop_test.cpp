// The hosted PC's DOS on FAT file systems made by the real tools: what DOS calls answer, and
// what mtools and fsck.fat find afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "fat_images.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_mtools.h"
#include "pc/host/host_pc.h"
#include "pc/pc.h"

namespace {

using fat_images::fsck_status;
using fat_images::must;
using fat_images::volume;
using testing::HasSubstr;

// Each test builds images in dir_, hands them to configure and then works through the pc::dos_*
// calls, which act on one machine shared by the whole process. The mtools commands run on the same
// image files check the results from outside.
class HostedFatTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too, so no machine is left for the next test. dir_ is destroyed
    // later than this, so the images still exist while the machine closes.
    void TearDown() override { pc::host::close_machine(); }

    // Answers an empty string when the settings are accepted and the text of the refusal
    // otherwise, which is why callers compare with "".
    std::string configure(const std::map<std::string, std::string>& settings) {
        return pc::host::configure(settings);
    }

    // A file written through DOS in one go; answers the bytes written or -1.
    int32_t write_file(const char* name, pc::OpenMode mode, const std::string& text) {
        // A write cut short by a full disk is not an error here: the smaller count comes back.
        // Only a failed open, write or close gives -1.
        const int h = pc::dos_open(name, mode);
        if (h < 0) {
            return -1;
        }
        const int32_t n = pc::dos_write(h, text.data(), static_cast<uint32_t>(text.size()));
        if (pc::dos_close(h) != 0) {
            return -1;
        }
        return n;
    }

    std::string read_file(const char* name) {
        const int h = pc::dos_open(name, pc::OpenMode::read_only);
        if (h < 0) {
            // The error is answered as text, so that one comparison can expect either contents or
            // an error number.
            return "error " + std::to_string(pc::last_error());
        }
        std::string text;
        char buffer[4096];
        int32_t n;
        while ((n = pc::dos_read(h, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        pc::dos_close(h);
        return text;
    }

    cli::ScratchFolder dir_;
};

TEST_F(HostedFatTest, ClusterSizeAndFreeSpaceAreTheFileSystemsOwn) {
    struct Case {
        const char* format;
        bool hard_disk;
    };
    const Case cases[] = {{"-F 12 -s 1", false},
                          {"-F 12 -s 2", false},
                          {"-F 16 -s 2", true},
                          {"-F 16 -s 4", true},
                          {"-F 16 -s 8", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each case has its own folder, because the image names repeat from case to case.
        cli::ScratchFolder dir;
        std::string image = dir.at("fd.img");
        if (c.hard_disk) {
            // The hard disk's file system lies in a partition at sector 2048 and becomes C:,
            // number 3 below; the diskette is A:, number 1.
            image =
                fat_images::hard_disk(dir, "hd.img", "start=2048, type=6, bootable\\n", c.format);
            ASSERT_EQ(configure({{"ZELKARD_HARDDISK1", image}}), "");
        } else {
            must("mkfs.fat -C " + std::string(c.format) + " " + image_tools::quoted(image) +
                 " 1440 >/dev/null");
            ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
        }
        const std::string info = must("minfo -i " + volume(image, c.hard_disk) + " ::");
        const size_t at = info.find("cluster size: ");
        ASSERT_NE(at, std::string::npos);
        // 14 is the length of "cluster size: ", so atoi starts at the number and stops at the
        // first character that is not a digit.
        const int minfo_cluster = std::atoi(info.c_str() + at + 14);
        EXPECT_EQ(pc::dos_sectors_per_cluster(c.hard_disk ? 3 : 1), minfo_cluster);
        EXPECT_EQ(pc::dos_sectors_per_cluster(0), minfo_cluster);  // the boot drive

        // A file as large as the free space fits; one byte more is cut at the last cluster.
        const std::string listing = must("mdir -i " + volume(image, c.hard_disk) + " ::");
        std::string digits;
        // Takes the piece between the last newline before "bytes free" and those words, and keeps
        // only its digits. mdir groups them with blanks: "1 457 664" becomes 1457664.
        for (char ch : listing.substr(0, listing.find("bytes free"))
                           .substr(listing.rfind('\n', listing.find("bytes free")))) {
            if (ch >= '0' && ch <= '9') {
                digits += ch;
            }
        }
        const uint64_t free_bytes = std::strtoull(digits.c_str(), nullptr, 10);
        ASSERT_GT(free_bytes, 0u);
        // The bound keeps the test string small enough for memory and its size within the int32_t
        // that dos_write answers.
        ASSERT_LT(free_bytes, 64u << 20);
        // Free space is a whole number of clusters, so this one extra byte would need a cluster
        // that does not exist.
        const std::string big(free_bytes + 1, 'x');
        const int h = pc::dos_open("BIG.DAT", pc::OpenMode::create_write);
        ASSERT_GE(h, 0);
        EXPECT_EQ(pc::dos_write(h, big.data(), static_cast<uint32_t>(big.size())),
                  static_cast<int32_t>(free_bytes));
        // A short write still answers its count; the reason it stopped is found only in
        // last_error.
        EXPECT_EQ(pc::last_error(), ENOSPC);
        EXPECT_EQ(pc::dos_close(h), 0);
        // BIG.DAT's own size is printed without grouping, so the plain number can be searched for.
        EXPECT_THAT(must("mdir -i " + volume(image, c.hard_disk) + " ::"),
                    HasSubstr(std::to_string(free_bytes)));
        EXPECT_EQ(fsck_status(dir, image, c.hard_disk), 0);
        // Must come before the end of the round, when dir and the image the machine is using go
        // away.
        pc::host::close_machine();
    }
}

TEST_F(HostedFatTest, AFileRewrittenOnAFullDiskKeepsTheClustersItHad) {
    const std::string image = fat_images::diskette(dir_, "fd.img");  // 512-byte clusters
    // 10000 bytes take 19 full clusters (9728 bytes) and part of a twentieth. Random contents
    // cannot be mistaken for the 'n' bytes written later.
    must("head -c 10000 /dev/urandom > " + image_tools::quoted(dir_.at("old")) + " && mcopy -i " +
         image_tools::quoted(image) + " " + image_tools::quoted(dir_.at("old")) + " ::/OLD.DAT");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    // Everything else fills the disk.
    const int fill = pc::dos_open("FILL.DAT", pc::OpenMode::create_write);
    ASSERT_GE(fill, 0);
    // 1474560 is the size of the whole diskette, so the write must fall short: the boot sector,
    // the FATs, the root directory and OLD.DAT already take room.
    const std::string lots(1474560, 'f');
    EXPECT_LT(pc::dos_write(fill, lots.data(), static_cast<uint32_t>(lots.size())),
              static_cast<int32_t>(lots.size()));
    ASSERT_EQ(pc::dos_close(fill), 0);
    EXPECT_THAT(must("mdir -i " + image_tools::quoted(image) + " ::"), HasSubstr(" 0 bytes free"));

    struct Case {
        pc::OpenMode mode;
        size_t written;  // of 20000 bytes
        size_t size;     // of the file afterwards
    };
    // The cases build on each other in this order. Creating the file anew frees its 20 clusters
    // and fills them again, to 20 * 512 = 10240 bytes; read_write then overwrites the same length.
    // Append therefore starts exactly at a cluster's end and finds no room for a single byte.
    const Case cases[] = {
        {pc::OpenMode::create_write, 10240, 10240},  // the 20 clusters the file had
        {pc::OpenMode::read_write, 10240, 10240},
        {pc::OpenMode::append, 0, 10240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const int h = pc::dos_open("A:\\OLD.DAT", c.mode);
        ASSERT_GE(h, 0);
        const std::string text(20000, 'n');
        EXPECT_EQ(pc::dos_write(h, text.data(), static_cast<uint32_t>(text.size())),
                  static_cast<int32_t>(c.written));
        EXPECT_EQ(pc::last_error(), ENOSPC);
        EXPECT_EQ(pc::dos_close(h), 0);
        // mtype reads the image itself, so this shows what reached the file system and not just
        // what DOS reported.
        EXPECT_EQ(must("mtype -i " + image_tools::quoted(image) + " ::/OLD.DAT"),
                  std::string(c.size, 'n'));
        EXPECT_EQ(fsck_status(dir_, image, false), 0);
    }
}

TEST_F(HostedFatTest, NamesAndAttributesAreThoseOfTheFileSystem) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    must("printf 'from mtools' > " + image_tools::quoted(dir_.at("src")) + " && mmd -i " +
         image_tools::quoted(image) + " ::/SUB && mcopy -i " + image_tools::quoted(image) + " " +
         image_tools::quoted(dir_.at("src")) + " ::/SUB/OLD.TXT && mattrib -i " +
         image_tools::quoted(image) + " +h +s ::/SUB/OLD.TXT");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");

    EXPECT_EQ(read_file("a:\\sub\\old.txt"), "from mtools");
    // Forward slashes and the parts "." and ".." are resolved on the way to the file.
    EXPECT_EQ(read_file("A:/SUB/../SUB/./OLD.TXT"), "from mtools");
    // 0x26 is archive (0x20), system (0x04) and hidden (0x02): mattrib set the last two, and mcopy
    // leaves the archive bit on a new file.
    EXPECT_EQ(pc::dos_get_attributes("A:\\SUB\\OLD.TXT"), 0x26);
    EXPECT_EQ(pc::dos_get_attributes("A:\\SUB"), 0x10);
    // Going above the root is an error; the path is not taken to mean the root itself.
    EXPECT_EQ(read_file("A:\\..\\SUB\\OLD.TXT"), "error " + std::to_string(ENOENT));
    EXPECT_EQ(read_file("A:\\NOSUB\\OLD.TXT"), "error " + std::to_string(ENOENT));
    // A folder exists but cannot be opened as a file, hence EACCES and not ENOENT.
    EXPECT_EQ(read_file("A:\\SUB"), "error " + std::to_string(EACCES));

    // DOS cuts long names to 8.3 and upper-cases them; mtools lists what DOS made.
    EXPECT_EQ(write_file("a:\\sub\\verylongname.text", pc::OpenMode::create_write, "new"), 3);
    EXPECT_EQ(read_file("A:\\SUB\\VERYLONG.TEX"), "new");
    EXPECT_THAT(must("mdir -i " + image_tools::quoted(image) + " ::/SUB"),
                HasSubstr("VERYLONG TEX"));
    EXPECT_EQ(must("mattrib -X -i " + image_tools::quoted(image) + " ::/SUB/VERYLONG.TEX"), "A\n");

    // Attributes set through DOS are what mattrib shows; a rewrite keeps them and marks the
    // file for the archive.
    ASSERT_EQ(pc::dos_set_attributes("A:\\SUB\\VERYLONG.TEX", 0x06), 0);
    EXPECT_EQ(must("mattrib -X -i " + image_tools::quoted(image) + " ::/SUB/VERYLONG.TEX"), "SH\n");
    // Appending "er" to "new" must give "newer" and bring the archive bit back, without losing the
    // other two.
    EXPECT_EQ(write_file("A:\\SUB\\VERYLONG.TEX", pc::OpenMode::append, "er"), 2);
    EXPECT_EQ(must("mtype -i " + image_tools::quoted(image) + " ::/SUB/VERYLONG.TEX"), "newer");
    EXPECT_EQ(must("mattrib -X -i " + image_tools::quoted(image) + " ::/SUB/VERYLONG.TEX"),
              "ASH\n");
    // Creating over an existing file empties it but keeps its directory attributes: hidden and
    // system survive, and archive is set, which makes 0x26 again.
    EXPECT_EQ(write_file("A:\\SUB\\VERYLONG.TEX", pc::OpenMode::create_write, "x"), 1);
    EXPECT_EQ(must("mtype -i " + image_tools::quoted(image) + " ::/SUB/VERYLONG.TEX"), "x");
    EXPECT_EQ(pc::dos_get_attributes("A:\\SUB\\VERYLONG.TEX"), 0x26);

    // These names are refused and not cut to fit: wildcards, a second dot, an empty base name and
    // a blank. mtools would otherwise be free to treat a wildcard as a pattern.
    for (const char* bad : {"A:\\TR*CK.SAV", "A:\\A.B.C", "A:\\.TXT", "A:\\SP ACE", "A:\\Q?"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pc::dos_open(bad, pc::OpenMode::create_write), -1);
        EXPECT_EQ(pc::last_error(), ENOENT);
    }
    EXPECT_EQ(fsck_status(dir_, image, false), 0);
}

TEST_F(HostedFatTest, AReadOnlyFileMadeByMattribIsRefusedForWriting) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    must("printf 'kept' > " + image_tools::quoted(dir_.at("src")) + " && mcopy -i " +
         image_tools::quoted(image) + " " + image_tools::quoted(dir_.at("src")) +
         " ::/KEEP.TXT && mattrib -i " + image_tools::quoted(image) + " +r ::/KEEP.TXT");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    // Each mode that could write is refused at the open itself, before a byte is handed over.
    for (pc::OpenMode mode :
         {pc::OpenMode::read_write, pc::OpenMode::create_write, pc::OpenMode::append}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(pc::dos_open("A:\\KEEP.TXT", mode), -1);
        EXPECT_EQ(pc::last_error(), EACCES);
    }
    // create_write empties a file it opens, so the contents prove that the refusal came before any
    // truncation.
    EXPECT_EQ(read_file("A:\\KEEP.TXT"), "kept");
    // 0x20 sets archive alone and thereby clears read-only; the same kind of open then succeeds,
    // which shows that the attribute was the cause.
    ASSERT_EQ(pc::dos_set_attributes("A:\\KEEP.TXT", 0x20), 0);
    EXPECT_EQ(write_file("A:\\KEEP.TXT", pc::OpenMode::create_write, "changed"), 7);
    EXPECT_EQ(must("mtype -i " + image_tools::quoted(image) + " ::/KEEP.TXT"), "changed");
    EXPECT_EQ(fsck_status(dir_, image, false), 0);
}

// Rename and delete through mren and mdel: a file keeps its clusters and attributes under
// its new name, refusals change nothing, and fsck.fat finds the file system sound.
TEST_F(HostedFatTest, RenameAndDeleteAreTheFileSystemsOwn) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    const std::string q = image_tools::quoted(image);
    must("printf 'record' > " + image_tools::quoted(dir_.at("src")) + " && mmd -i " + q +
         " ::/SUB && mcopy -i " + q + " " + image_tools::quoted(dir_.at("src")) +
         " ::/SUB/OLD.SYS && mattrib -i " + q + " +h +s +r ::/SUB/OLD.SYS && mcopy -i " + q + " " +
         image_tools::quoted(dir_.at("src")) + " ::/OTHER.DAT");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");

    // The old and new names differ in case as well; the new one is stored in upper case, as the
    // reads and mattrib below expect.
    EXPECT_EQ(pc::dos_rename("A:\\SUB\\OLD.SYS", "a:\\sub\\new.sys"), 0);
    EXPECT_EQ(read_file("A:\\SUB\\NEW.SYS"), "record");
    EXPECT_EQ(read_file("A:\\SUB\\OLD.SYS"), "error " + std::to_string(ENOENT));
    // Archive, system, hidden and read-only all move to the new name. A read-only file may thus be
    // renamed, though it may not be deleted further down.
    EXPECT_EQ(must("mattrib -X -i " + q + " ::/SUB/NEW.SYS"), "ASHR\n");

    struct Case {
        const char* from;
        const char* to;
        int error;
    };
    // In turn: a source that does not exist, a target in another folder, a target name already
    // taken (by a folder), and a folder as the source. Moving between folders counts as a
    // different device, EXDEV.
    for (const Case& c :
         {Case{"A:\\SUB\\GONE.SYS", "A:\\SUB\\X.SYS", ENOENT},
          Case{"A:\\SUB\\NEW.SYS", "A:\\OTHER.DAT", EXDEV},
          Case{"A:\\OTHER.DAT", "A:\\SUB", EEXIST}, Case{"A:\\SUB", "A:\\DIR", EACCES}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(pc::dos_rename(c.from, c.to), -1);
        EXPECT_EQ(pc::last_error(), c.error);
        // Both files are read after each refusal, because a rename done halfway could lose one or
        // overwrite the other.
        EXPECT_EQ(read_file("A:\\SUB\\NEW.SYS"), "record");
        EXPECT_EQ(read_file("A:\\OTHER.DAT"), "record");
    }

    EXPECT_EQ(pc::dos_delete("A:\\SUB\\NEW.SYS"), -1);  // read-only
    EXPECT_EQ(pc::last_error(), EACCES);
    EXPECT_EQ(read_file("A:\\SUB\\NEW.SYS"), "record");
    EXPECT_EQ(pc::dos_delete("A:\\SUB"), -1);
    EXPECT_EQ(pc::last_error(), EACCES);
    EXPECT_EQ(pc::dos_delete("A:\\OTHER.DAT"), 0);
    EXPECT_EQ(read_file("A:\\OTHER.DAT"), "error " + std::to_string(ENOENT));
    // The second delete must fail: the name is really gone, and an earlier answer about the file
    // may not be used again.
    EXPECT_EQ(pc::dos_delete("A:\\OTHER.DAT"), -1);
    EXPECT_EQ(pc::last_error(), ENOENT);
    EXPECT_EQ(fsck_status(dir_, image, false), 0);
}

TEST_F(HostedFatTest, ADriveWithoutAFileSystemDosReadsIsNotReady) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> settings;
        int error;
    };
    const std::string blank = dir_.image("blank.img", 1474560);
    const std::string fat32 = dir_.image("fat32.img", 1474560);
    // -F 32 forces FAT32 onto a diskette-sized image, and the output is thrown away.
    must("mkfs.fat -F 32 -s 1 " + image_tools::quoted(fat32) + " >/dev/null 2>&1");
    const Case cases[] = {
        {"an empty drive", {{"ZELKARD_FLOPPY0_DRIVE", "1.44M"}}, ENOMEDIUM},
        {"an unformatted diskette", {{"ZELKARD_FLOPPY0", blank}}, EMEDIUMTYPE},
        {"FAT32", {{"ZELKARD_FLOPPY0", fat32}}, EMEDIUMTYPE},
    };
    const std::string b = fat_images::diskette(dir_, "b.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> settings = c.settings;
        // B: is needed for the test: with no readable drive at all, the working directory would be
        // taken as A: and the error would never show.
        settings["ZELKARD_FLOPPY1"] = b;  // a readable B:
        ASSERT_EQ(configure(settings), "");
        // A: stays the boot drive although it cannot be read; a readable B: does not take over.
        EXPECT_EQ(pc::dos_boot_drive(), 1);
        // A name without a drive letter goes to the current drive, here A:, so it must fail with
        // the same error as the full path below.
        EXPECT_EQ(pc::dos_open("TRACK.SAV", pc::OpenMode::create_write), -1);
        EXPECT_EQ(pc::last_error(), c.error);
        EXPECT_EQ(pc::dos_open("A:\\X", pc::OpenMode::read_only), -1);
        EXPECT_EQ(pc::last_error(), c.error);
        EXPECT_EQ(pc::dos_get_attributes("A:\\X"), -1);
        // 0xFFFF is the answer for a drive whose cluster size cannot be told.
        EXPECT_EQ(pc::dos_sectors_per_cluster(1), 0xFFFF);
        // Drives count from 0 here and in dos_current_drive, but from 1 in dos_boot_drive and
        // dos_sectors_per_cluster: A: is 0 in the one and 1 in the other.
        pc::dos_select_drive(0);  // DOS selects a drive that is not ready
        EXPECT_EQ(pc::dos_current_drive(), 0);
        // B: works normally while A: is selected and not ready, so the error belongs to the drive
        // and not to the machine.
        EXPECT_EQ(write_file("B:\\TRACK.SAV", pc::OpenMode::create_write, "b"), 1);
        pc::host::close_machine();
    }
}

TEST_F(HostedFatTest, AWriteProtectedDisketteRefusesWrites) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    // The image file's own write permission serves as the write-protect tab. It is removed last,
    // since mcopy must still write X.TXT.
    must("printf 'x' > " + image_tools::quoted(dir_.at("src")) + " && mcopy -i " +
         image_tools::quoted(image) + " " + image_tools::quoted(dir_.at("src")) +
         " ::/X.TXT && chmod a-w " + image_tools::quoted(image));
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    EXPECT_EQ(read_file("A:\\X.TXT"), "x");
    EXPECT_EQ(pc::dos_open("A:\\Y.TXT", pc::OpenMode::create_write), -1);
    EXPECT_EQ(pc::last_error(), EROFS);
    // Changing attributes writes to the directory, so it is refused like a new file, even though
    // X.TXT itself is not read-only.
    EXPECT_EQ(pc::dos_set_attributes("A:\\X.TXT", 0x21), -1);
    EXPECT_EQ(pc::last_error(), EROFS);
}

// Reads or writes sectors of floppy unit 0 through the BIOS.
uint8_t transfer(uint8_t function, uint32_t lba, uint8_t* buffer) {
    pc::Int13Regs r;
    r.ah = function;
    r.al = 1;
    r.dl = 0;
    r.ch = static_cast<uint8_t>(lba / 36);
    r.dh = static_cast<uint8_t>(lba / 18 % 2);
    // BIOS sector numbers start at 1, while cylinders and heads start at 0.
    r.cl = static_cast<uint8_t>(lba % 18 + 1);
    pc::int13(r, buffer, 512);
    return r.carry ? r.ah : 0;
}

// The BIOS reads disks ahead in blocks: a file written through DOS after the BIOS has read
// its sectors must still show in the next read, with no BIOS write in between.
TEST_F(HostedFatTest, AFileWrittenAfterABiosReadShowsInTheNextRead) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    // 512 bytes fill exactly one cluster of one sector, so the whole file can be recognised in a
    // single sector read.
    ASSERT_EQ(write_file("A:\\DATA.BIN", pc::OpenMode::create_write, std::string(512, 'a')), 512);
    uint8_t sector[512];
    uint32_t at = 0;
    // The search starts after the boot sector, which leaves 0 free to mean "not found yet".
    // Reading on from sector to sector also fills the BIOS's read-ahead before the file changes.
    for (uint32_t lba = 1; lba < 2880 && at == 0; ++lba) {
        ASSERT_EQ(transfer(2, lba, sector), 0);
        at = std::string(reinterpret_cast<char*>(sector), 512) == std::string(512, 'a') ? lba : 0;
    }
    ASSERT_NE(at, 0u);

    // read_write changes the contents without emptying the file first. The search below still goes
    // over the whole disk and does not rely on the file keeping its sector.
    ASSERT_EQ(write_file("A:\\DATA.BIN", pc::OpenMode::read_write, std::string(512, 'c')), 512);
    bool seen = false;
    for (uint32_t lba = 1; lba < 2880 && !seen; ++lba) {
        ASSERT_EQ(transfer(2, lba, sector), 0);
        seen = std::string(reinterpret_cast<char*>(sector), 512) == std::string(512, 'c');
    }
    EXPECT_TRUE(seen);
}

TEST_F(HostedFatTest, SectorWritesAndFileWorkSeeEachOther) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    const std::string first(512, 'a');
    ASSERT_EQ(write_file("A:\\DATA.BIN", pc::OpenMode::create_write, first), 512);
    // A reference into the running machine, so outside_writes can be read again after later calls;
    // it holds only until the machine is closed.
    const pc::host::HostDisk& disk = *pc::host::machine().floppies[0].disk;
    EXPECT_GT(disk.outside_writes, 0u) << "the BIOS side is told of every write of mtools";

    // The file's one cluster, found through the BIOS: the sector that holds its bytes.
    uint32_t at = 0;
    uint8_t sector[512];
    for (uint32_t lba = 1; lba < 2880 && at == 0; ++lba) {
        ASSERT_EQ(transfer(2, lba, sector), 0);
        at = std::string(reinterpret_cast<char*>(sector), 512) == first ? lba : 0;
    }
    ASSERT_NE(at, 0u);

    // A sector written through the BIOS shows in the file at once...
    std::fill(sector, sector + 512, 'b');
    // The BIOS writes straight into the file's cluster, behind the back of the file system, so DOS
    // must not answer from contents it read earlier.
    ASSERT_EQ(transfer(3, at, sector), 0);
    EXPECT_EQ(read_file("A:\\DATA.BIN"), std::string(512, 'b'));
    // ...and a file written through DOS shows in the sectors at once.
    const uint64_t before = disk.outside_writes;
    ASSERT_EQ(write_file("A:\\DATA.BIN", pc::OpenMode::read_write, std::string(512, 'c')), 512);
    EXPECT_GT(disk.outside_writes, before);
    bool seen = false;
    for (uint32_t lba = 1; lba < 2880 && !seen; ++lba) {
        ASSERT_EQ(transfer(2, lba, sector), 0);
        seen = std::string(reinterpret_cast<char*>(sector), 512) == std::string(512, 'c');
    }
    EXPECT_TRUE(seen);
    // A boot sector rewritten through the BIOS is what DOS reads next: the cluster size, and
    // a file system that is gone and back.
    uint8_t boot[512];
    ASSERT_EQ(transfer(2, 0, boot), 0);
    // Byte 13 of the boot sector is the number of sectors per cluster; the change to 2 below is
    // visible only if it starts at 1.
    ASSERT_EQ(boot[13], 1);
    // The change is made in a copy; boot keeps the good sector for the restore further down.
    std::copy(boot, boot + 512, sector);
    sector[13] = 2;
    ASSERT_EQ(transfer(3, 0, sector), 0);
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 2);
    // A boot sector of zeros describes no file system, so the drive answers as an unformatted
    // diskette does.
    std::fill(sector, sector + 512, 0);
    ASSERT_EQ(transfer(3, 0, sector), 0);
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 0xFFFF);
    EXPECT_EQ(read_file("A:\\DATA.BIN"), "error " + std::to_string(EMEDIUMTYPE));
    // Only sector 0 was overwritten, so putting it back brings the file back with its last
    // contents and leaves nothing for fsck.fat to find.
    ASSERT_EQ(transfer(3, 0, boot), 0);
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 1);
    EXPECT_EQ(read_file("A:\\DATA.BIN"), std::string(512, 'c'));
    EXPECT_EQ(fsck_status(dir_, image, false), 0);
}

TEST_F(HostedFatTest, WhatTheFileSystemAnswersIsKeptUntilTheImageChanges) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 1);
    // A change that the machine is not told of: the answer is the one kept.
    uint8_t boot[512];
    // Writes to the image file directly, past both the BIOS and DOS, so nothing tells the machine
    // about it.
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pread(fd, boot, sizeof boot, 0), 512);
    boot[13] = 2;
    ASSERT_EQ(::pwrite(fd, boot, sizeof boot, 0), 512);
    ::close(fd);
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 1) << "the answer is kept: this shows that it is";
    // The call that the BIOS and DOS sides are spared here: it reports the change, and the next
    // question goes to the image again.
    pc::host::image_changed_outside_bios(*pc::host::machine().floppies[0].disk);
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 2);
    // A file written through DOS is a change too: its folder is listed afresh.
    EXPECT_EQ(read_file("A:\\NEW.TXT"), "error " + std::to_string(ENOENT));
    ASSERT_EQ(write_file("A:\\NEW.TXT", pc::OpenMode::create_write, "new"), 3);
    EXPECT_EQ(read_file("A:\\NEW.TXT"), "new");
}

// What minfo says of a volume is kept across the engine's own file writes where it shows only
// the boot sector, which they never change; where it shows more (FAT32's information sector,
// whose free-cluster count a file written changes) it is asked again. Either way the answer
// is what minfo says at that moment, and a change of anything drops it.
TEST_F(HostedFatTest, BootSectorAnswersOutliveFileWritesAndStayTrue) {
    using pc::host::ImageChange;
    using pc::host::mtools_started;
    using pc::host::run_mtools;
    // kept says whether minfo's answer should survive a change of files only.
    struct Case {
        const char* what;
        const char* format;
        int kilobytes;
        bool kept;
    };
    // The sizes suit the FAT type: a diskette for FAT12, 20480 KB for FAT16 and 70000 KB for
    // FAT32.
    const Case cases[] = {
        {"FAT12", "-F 12", 1440, true},
        {"FAT16", "-F 16", 20480, true},
        {"FAT32", "-F 32", 70000, false},
    };
    const std::string text = dir_.write("text.txt", std::vector<uint8_t>(3000, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = dir_.at(std::string(c.what) + ".img");
        must(std::string("mkfs.fat -C ") + c.format + " " + image + " " +
             std::to_string(c.kilobytes) + " >/dev/null");
        ASSERT_EQ(configure({{"ZELKARD_HARDDISK1", image}}), "");
        pc::host::HostDisk& disk = pc::host::machine().hard_disks.at(0);
        const pc::host::FatVolume fat{&disk, 0, 0};
        const auto minfo = [&] { return run_mtools("minfo", fat, {"::"}); };
        // The first run fills the kept answer, and mtools_started is read only after it, so this
        // start is not counted.
        ASSERT_EQ(minfo().status, 0);

        const int source = ::open(text.c_str(), O_RDONLY);
        ASSERT_GE(source, 0);
        const int started = mtools_started();
        EXPECT_EQ(
            run_mtools("mcopy", fat, {"-o", "-D", "o", "/dev/fd/4", "::/NEW.TXT"}, source).status,
            0);
        ::close(source);
        // run_mtools is called directly here, beneath the DOS calls, so the test itself must
        // report that files have changed.
        pc::host::image_changed_outside_bios(disk, ImageChange::files_only);
        EXPECT_EQ(run_mtools("mattrib", fat, {"+r", "::/NEW.TXT"}).status, 0);
        pc::host::image_changed_outside_bios(disk, ImageChange::files_only);
        const pc::host::MtoolsRun after = minfo();
        // mcopy and mattrib are always started, which makes 2. A third start is the minfo asked
        // again, expected for FAT32 alone.
        EXPECT_EQ(mtools_started() - started, c.kept ? 2 : 3);

        // Dropping everything forces a real run of minfo, so the answer given above is checked
        // against the present state of the image.
        pc::host::forget_mtools_answers();
        const pc::host::MtoolsRun fresh = minfo();
        EXPECT_EQ(after.status, fresh.status);
        EXPECT_EQ(after.out, fresh.out);

        // Without files_only the change may have touched the boot sector too, so even the FAT12
        // and FAT16 answers must go.
        pc::host::image_changed_outside_bios(disk);
        const int before_change = mtools_started();
        minfo();
        EXPECT_EQ(mtools_started() - before_change, 1) << "a change of anything drops it";
        pc::host::close_machine();
    }
}

// The answers of queries about files are kept while nothing changes (reading a file out of the
// image included) and asked again after a change of files.
TEST_F(HostedFatTest, FileAnswersAreKeptUntilAFileChanges) {
    using pc::host::ImageChange;
    using pc::host::mtools_started;
    using pc::host::run_mtools;
    const std::string image = fat_images::diskette(dir_, "fd.img");
    must("echo hello | mcopy -i " + image + " - ::/NEW.TXT");
    ASSERT_EQ(configure({{"ZELKARD_FLOPPY0", image}}), "");
    pc::host::HostDisk& disk = *pc::host::machine().floppies[0].disk;
    const pc::host::FatVolume fat{&disk, 0, 0};
    const auto attributes = [&] { return run_mtools("mattrib", fat, {"-X", "::/NEW.TXT"}); };
    const auto listing = [&] { return run_mtools("mdir", fat, {"-a", "::/."}); };
    // These two queries are asked before the counter is read, so that their answers are already
    // kept when the counting begins.
    const std::string attributes_before = attributes().out;
    const std::string listing_before = listing().out;
    ASSERT_THAT(listing_before, HasSubstr("NEW"));

    const int started = mtools_started();
    const std::string out = dir_.at("out.txt");
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out_fd, 0);
    // The file goes to standard output, which is out_fd; -1 stands where the other test passes an
    // input descriptor. Copying out changes nothing in the image, so no change is reported.
    EXPECT_EQ(run_mtools("mcopy", fat, {"-n", "::/NEW.TXT", "-"}, -1, out_fd).status, 0);
    ::close(out_fd);
    EXPECT_EQ(attributes().out, attributes_before);
    EXPECT_EQ(listing().out, listing_before);
    EXPECT_EQ(mtools_started() - started, 1) << "only the copy out was started";
    EXPECT_EQ(dir_.read("out.txt"), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o', '\n'}));

    EXPECT_EQ(run_mtools("mattrib", fat, {"+r", "::/NEW.TXT"}).status, 0);
    pc::host::image_changed_outside_bios(disk, ImageChange::files_only);
    // The attributes must differ now: the same text as before would mean that an outdated answer
    // was given.
    const std::string attributes_after = attributes().out;
    EXPECT_NE(attributes_after, attributes_before);
    EXPECT_EQ(run_mtools("mdel", fat, {"::/NEW.TXT"}).status, 0);
    pc::host::image_changed_outside_bios(disk, ImageChange::files_only);
    EXPECT_THAT(listing().out, testing::Not(HasSubstr("NEW")));
    // The five starts are the copy out, mattrib +r, the attributes asked again, mdel, and the
    // listing asked again. The repeated queries in between cost none.
    EXPECT_EQ(mtools_started() - started, 5);
}

TEST(HostedFatEngineTest, TheProgramsAreLookedForAgainWhenThePathChanges) {
    cli::ScratchFolder dir;
    const std::string fd = fat_images::diskette(dir, "fd.img");
    // The first configure succeeds with the real PATH, so a result remembered from it would hide
    // the change that follows.
    ASSERT_EQ(pc::host::configure({{"ZELKARD_FLOPPY0", fd}}), "");
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 1);
    // Copied into a string before setenv, since the pointer from getenv may not outlive a change
    // of the variable. An unset PATH is treated as empty.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.folder("no-tools").c_str(), 1);
    EXPECT_EQ(pc::host::configure({{"ZELKARD_FLOPPY0", fd}}),
              "ZELKARD_FLOPPY0: its file systems cannot be read: mtools cannot be run");
    ::setenv("PATH", path.c_str(), 1);
    // With the old PATH back the programs must be found again: a failed search may not be
    // remembered either.
    EXPECT_EQ(pc::host::configure({{"ZELKARD_FLOPPY0", fd}}), "");
    pc::host::close_machine();
}

// The folder that a rescue A: is expected to have as its root, or an empty string if it cannot be
// found out.
std::string working_directory() {
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) != nullptr ? here : "";
}

TEST_F(HostedFatTest, TheBootDriveIsADriveThatExists) {
    const std::string fd = fat_images::diskette(dir_, "fd.img");
    const std::string blank_fd = dir_.image("blank.img", 1474560);
    const std::string hd =
        fat_images::hard_disk(dir_, "hd.img", "start=2048, type=6, bootable\\n", "-F 16 -s 4");
    const std::string blank_hd = dir_.image("blank-hd.img", fat_images::kDiskBytes);
    const std::string linux_hd = fat_images::hard_disk(dir_, "linux.img", "start=2048, type=83\\n");
    const std::string folder = dir_.folder("folder");
    // The settings of one machine and what they lead to. c_exists and a_is_working_directory are
    // checked separately, since the boot drive alone does not tell which other drives are there.
    struct Case {
        const char* what;
        std::map<std::string, std::string> settings;
        std::string refusal;  // empty: accepted
        uint8_t boot;         // 1 = A:
        bool c_exists;
        bool a_is_working_directory;
    };
    const Case cases[] = {
        {"hard disk and diskette",
         {{"ZELKARD_HARDDISK1", hd}, {"ZELKARD_FLOPPY0", fd}},
         "",
         3,
         true,
         false},
        {"a diskette alone", {{"ZELKARD_FLOPPY0", fd}}, "", 1, false, false},
        {"a hard disk alone", {{"ZELKARD_HARDDISK1", hd}}, "", 3, true, false},
        {"unformatted diskette, hard disk",
         {{"ZELKARD_FLOPPY0", blank_fd}, {"ZELKARD_HARDDISK1", hd}},
         "",
         3,
         true,
         false},
        {"a diskette in B: alone", {{"ZELKARD_FLOPPY1", fd}}, "", 2, false, false},
        {"a folder for D: alone", {{"ZELKARD_DRIVE_D", folder}}, "", 4, false, false},
        {"started from A:",
         {{"ZELKARD_HARDDISK1", hd}, {"ZELKARD_FLOPPY0", fd}, {"ZELKARD_BOOT_DRIVE", "A"}},
         "",
         1,
         true,
         false},
        {"a folder for C:",
         {{"ZELKARD_DRIVE_C", folder}, {"ZELKARD_HARDDISK1", blank_hd}},
         "",
         3,
         true,
         false},
        // No readable drive at all: the working directory is the rescue diskette in A:.
        {"a blank hard disk", {{"ZELKARD_HARDDISK1", blank_hd}}, "", 1, false, true},
        {"a partition of another system", {{"ZELKARD_HARDDISK1", linux_hd}}, "", 1, false, true},
        {"an unformatted diskette", {{"ZELKARD_FLOPPY0", blank_fd}}, "", 1, false, true},
        {"nothing", {}, "", 1, false, true},
        {"nothing, started from A:", {{"ZELKARD_BOOT_DRIVE", "a:"}}, "", 1, false, true},
        {"C: given without C:",
         {{"ZELKARD_HARDDISK1", blank_hd}, {"ZELKARD_BOOT_DRIVE", "C"}},
         "ZELKARD_BOOT_DRIVE: there is no drive C: (no ZELKARD_DRIVE_C folder, no file system "
         "of an image)",
         0,
         false,
         false},
        {"Q: given",
         {{"ZELKARD_HARDDISK1", hd}, {"ZELKARD_BOOT_DRIVE", "Q"}},
         "ZELKARD_BOOT_DRIVE: there is no drive Q: (no ZELKARD_DRIVE_Q folder, no file system "
         "of an image)",
         0,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(configure(c.settings), c.refusal);
        // After a refusal there is no accepted configuration to ask about, so the remaining values
        // of such a case are only placeholders.
        if (!c.refusal.empty()) {
            continue;
        }
        EXPECT_EQ(pc::dos_boot_drive(), c.boot);
        // The boot drive counts from 1 and the current drive from 0: booting from C: gives 3 and
        // 2.
        EXPECT_EQ(pc::dos_current_drive(), c.boot - 1);
        // REPAIR's test of drive C:.
        pc::dos_select_drive(2);
        // Selecting a drive that does not exist leaves the current one as it was, so the selection
        // itself tells whether C: exists. The cluster size below must agree.
        EXPECT_EQ(pc::dos_current_drive() == 2, c.c_exists);
        EXPECT_EQ(pc::dos_sectors_per_cluster(3) != 0xFFFF, c.c_exists);
        const pc::host::DosDrive& a = pc::host::machine().drives[0];
        // The root is compared only if the drive is present. For a diskette image or an ordinary
        // setup the result must be false.
        EXPECT_EQ(a.present && a.root == working_directory(), c.a_is_working_directory);
        pc::host::close_machine();
    }
}

TEST_F(HostedFatTest, HardDiskLettersFollowDosOrder) {
    // Disk 1: a FAT12 partition, then an active FAT16 one of the LBA type, then a hidden one;
    // disk 2: a partition of another system (FAT inside all the same), then a FAT16 one.
    const std::string one = dir_.image("one.img", fat_images::kDiskBytes);
    // The partitions follow each other without gaps: 2048 + 20480 = 22528, and 22528 + 40960 =
    // 63488. The hidden one is type 16, in hexadecimal like the other types.
    must(
        "printf 'start=2048, size=20480, type=1\\nstart=22528, size=40960, type=e, bootable\\n"
        "start=63488, size=20480, type=16\\n' | sfdisk -q " +
        image_tools::quoted(one));
    // --offset counts sectors and the last number kilobytes: 10240 KB are the partition's 20480
    // sectors. The volumes of a disk get different cluster sizes, which is how the checks below
    // tell which volume has which letter.
    must("mkfs.fat -F 12 -s 8 --offset 2048 " + image_tools::quoted(one) + " 10240 >/dev/null");
    must("mkfs.fat -F 16 -s 2 --offset 22528 " + image_tools::quoted(one) + " 20480 >/dev/null");
    must("mkfs.fat -F 16 -s 1 --offset 63488 " + image_tools::quoted(one) + " 10240 >/dev/null");
    const std::string two = dir_.image("two.img", fat_images::kDiskBytes);
    must(
        "printf 'start=2048, size=40960, type=83\\nstart=43008, size=40960, type=6\\n' | "
        "sfdisk -q " +
        image_tools::quoted(two));
    // The type 83 partition is given a real FAT file system so that only its type can be the
    // reason it gets no letter.
    must("mkfs.fat -F 16 -s 2 --offset 2048 " + image_tools::quoted(two) + " 20480 >/dev/null");
    must("mkfs.fat -F 16 -s 4 --offset 43008 " + image_tools::quoted(two) + " 20480 >/dev/null");
    ASSERT_EQ(configure({{"ZELKARD_HARDDISK1", one}, {"ZELKARD_HARDDISK2", two}}), "");
    // C: the active partition of disk 1, D: the DOS partition of disk 2, E: disk 1's other.
    EXPECT_EQ(pc::dos_sectors_per_cluster(3), 2);
    EXPECT_EQ(pc::dos_sectors_per_cluster(4), 4);
    EXPECT_EQ(pc::dos_sectors_per_cluster(5), 8);
    // No F: exists, so neither the hidden partition nor the one of type 83 was given a letter.
    EXPECT_EQ(pc::dos_sectors_per_cluster(6), 0xFFFF);
    EXPECT_EQ(write_file("E:\\ON-E.TXT", pc::OpenMode::create_write, "e"), 1);
    // mtools takes a byte offset after @@, here 2048 * 512 = 1048576. Finding the file there
    // proves that E: is the first partition of disk 1.
    EXPECT_THAT(
        must("mdir -i " + image_tools::quoted(one + "@@" + std::to_string(2048 * 512)) + " ::"),
        HasSubstr("ON-E     TXT"));

    // A folder given for a letter takes its place; the others keep theirs.
    ASSERT_EQ(configure({{"ZELKARD_HARDDISK1", one},
                         {"ZELKARD_HARDDISK2", two},
                         {"ZELKARD_DRIVE_D", dir_.folder("d")},
                         {"ZELKARD_DRIVE_D_CLUSTER", "32768"}}),
              "");
    EXPECT_EQ(pc::dos_sectors_per_cluster(3), 2);
    EXPECT_EQ(pc::dos_sectors_per_cluster(4), 64);
    EXPECT_EQ(pc::dos_sectors_per_cluster(5), 8);
    EXPECT_EQ(write_file("D:\\IN-D.TXT", pc::OpenMode::create_write, "d"), 1);
    // The file is found in the host folder itself, so the write did not go to the hidden
    // partition.
    EXPECT_TRUE(dir_.exists("d/IN-D.TXT"));
}

}  // namespace

namespace {

// Builds its images while PATH is still complete, because the tools that make them are looked up
// there too. Without the fixture it also has to close the machine itself.
TEST(HostedFatEngineTest, ImagesWithoutMtoolsAreRefusedAtStart) {
    cli::ScratchFolder dir;
    const std::string fd = fat_images::diskette(dir, "fd.img");
    const std::string hd = dir.image("hd.img", fat_images::kDiskBytes);
    // The partition is never formatted: the entry in the partition table is enough to make the
    // machine need mtools.
    fat_images::must("printf 'start=2048, type=6\\n' | sfdisk -q " + image_tools::quoted(hd));
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.folder("no-tools").c_str(), 1);
    // The refusal comes from configure and names the setting at fault, so a missing mtools is
    // reported before any DOS call is made.
    EXPECT_EQ(pc::host::configure({{"ZELKARD_FLOPPY0", fd}}),
              "ZELKARD_FLOPPY0: its file systems cannot be read: mtools cannot be run");
    EXPECT_EQ(pc::host::configure({{"ZELKARD_HARDDISK1", hd}}),
              "ZELKARD_HARDDISK1: its file systems cannot be read: mtools cannot be run");
    // Folders and an empty drive need no engine.
    EXPECT_EQ(pc::host::configure(
                  {{"ZELKARD_FLOPPY0_DRIVE", "1.44M"}, {"ZELKARD_DRIVE_C", dir.folder("c")}}),
              "");
    ::setenv("PATH", path.c_str(), 1);
    pc::host::close_machine();
}

}  // namespace
