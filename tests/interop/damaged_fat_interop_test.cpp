// zelkard on file systems made by mkfs.fat and mtools and then damaged with dd: each damage
// that fsck.fat -n reports is refused before anything is written (the image's bytes stay as
// they were), with one message that names the drive and fsck.fat; a sound one still works.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fat_images.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_pc.h"
#include "pc/pc.h"
#include "tests/cli/record_files.h"

namespace {

using fat_images::kPartitionOffset;
using fat_images::kPartitionStart;
using fat_images::must;
using fat_images::volume;
using image_tools::quoted;
using record_files::Bytes;
using testing::HasSubstr;
using testing::StartsWith;

using fat_images::kActiveFat16;

// Writes `bytes` at byte `offset` of the image with dd, as a user damaging it would.
void poke(const std::string& image, uint64_t offset, const Bytes& bytes) {
    std::string escaped;
    for (uint8_t b : bytes) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", b);
        escaped += octal;
    }
    must("printf '" + escaped + "' | dd of=" + quoted(image) +
         " bs=1 seek=" + std::to_string(offset) + " conv=notrunc status=none");
}

Bytes le16(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}
Bytes le32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Where the parts of a FAT16 volume lie, in bytes from the start of the image.
struct Layout {
    uint64_t fat = 0;
    uint64_t fat_bytes = 0;
    uint32_t fats = 0;
    uint64_t root = 0;
};

Layout layout_of(const std::string& image, uint64_t volume_start) {
    const Bytes boot = record_files::sector_of(image, volume_start / 512);
    Layout l;
    const uint32_t reserved = boot[14] | boot[15] << 8;
    l.fats = boot[16];
    l.fat_bytes = uint64_t{static_cast<uint32_t>(boot[22] | boot[23] << 8)} * 512;
    l.fat = volume_start + uint64_t{reserved} * 512;
    l.root = l.fat + l.fats * l.fat_bytes;
    return l;
}

// `count` bytes of the image from byte `at`.
Bytes bytes_at(const std::string& image, uint64_t at, size_t count) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    Bytes b(count);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(count));
    return b;
}

// The byte offset in the image of the root folder entry of `name` (11 bytes as stored).
uint64_t root_entry(const std::string& image, const Layout& l, const char* name) {
    const Bytes root = bytes_at(image, l.root, 512 * 32);
    for (size_t at = 0; at + 32 <= root.size() && root[at] != 0; at += 32) {
        if (std::equal(name, name + 11, root.begin() + static_cast<long>(at))) {
            return l.root + at;
        }
    }
    ADD_FAILURE() << "no root entry " << name;
    return l.root;
}

uint32_t start_cluster(const std::string& image, uint64_t entry) {
    const Bytes e = bytes_at(image, entry, 32);
    return e[26] | e[27] << 8;
}

// A copy of the image, to compare it with afterwards.
std::string snapshot(const std::string& image) {
    must("cp " + quoted(image) + " " + quoted(image + ".before"));
    return image + ".before";
}

bool unchanged(const std::string& image, const std::string& before) {
    return image_tools::shell("cmp -s " + quoted(image) + " " + quoted(before)).status == 0;
}

// Sets a FAT16 entry in every FAT.
void set_fat(const std::string& image, const Layout& l, uint32_t cluster, uint32_t value) {
    for (uint32_t i = 0; i < l.fats; ++i) {
        poke(image, l.fat + i * l.fat_bytes + cluster * 2, le16(value));
    }
}

// fsck.fat's verdict on the partition, which it reads from a copy.
int fsck_of_partition(const cli::ScratchFolder& dir, const std::string& image) {
    const std::string copy = dir.at("fsck-copy.img");
    must("dd if=" + quoted(image) + " of=" + quoted(copy) +
         " bs=512 skip=" + std::to_string(kPartitionStart) + " status=none");
    return image_tools::shell("fsck.fat -n " + quoted(copy) + " >/dev/null 2>&1").status;
}

struct Damage {
    const char* what;
    // Damages the partition of an image that holds \VELDOR.SYS (from INSTALL), \A.TXT and \B.TXT.
    std::function<void(const std::string& image, const Layout& l)> apply;
    const char* reason;  // what the message on standard error says of the drive
};

const Damage kDamages[] = {
    {"a_fat_larger_than_its_partition",
     [](const std::string& image, const Layout&) {
         poke(image, kPartitionOffset + 22, le16(60000));
     },
     "The boot sector of drive C: describes no file system DOS would mount (FATs and a root "
     "folder of"},
    {"a_size_past_the_end_of_the_image",
     [](const std::string& image, const Layout&) {
         poke(image, kPartitionOffset + 19, le16(0));
         poke(image, kPartitionOffset + 32, le32(10000000));
     },
     "The boot sector of drive C: describes no file system DOS would mount (a size of "
     "10000000 sectors where there are"},
    {"no_reserved_sectors",
     [](const std::string& image, const Layout&) { poke(image, kPartitionOffset + 14, le16(0)); },
     "The boot sector of drive C: describes no file system DOS would mount (no reserved "
     "sectors): the drive is not used. Check it with fsck.fat."},
    {"a_self_looped_chain_on_veldor_sys",
     [](const std::string& image, const Layout& l) {
         const uint32_t start = start_cluster(image, root_entry(image, l, "VELDOR  SYS"));
         set_fat(image, l, start, start);
     },
     "The file system of drive C: is damaged (the FAT chain of \\VELDOR.SYS loops): nothing "
     "is written to it. Check it with fsck.fat."},
    {"cross_linked_clusters",
     [](const std::string& image, const Layout& l) {
         const uint32_t a = start_cluster(image, root_entry(image, l, "A       TXT"));
         poke(image, root_entry(image, l, "B       TXT") + 26, le16(a));
     },
     "The file system of drive C: is damaged (\\B.TXT shares clusters with \\A.TXT): nothing "
     "is written to it. Check it with fsck.fat."},
    {"a_folder_and_a_file_named_veldor_sys",
     [](const std::string& image, const Layout& l) {
         must("mmd -i " + volume(image, true) + " ::/VELDOR.DIR");
         const uint64_t folder = root_entry(image, l, "VELDOR  DIR");
         poke(image, folder + 8, Bytes{'S', 'Y', 'S'});
     },
     "The file system of drive C: is damaged (two entries are named \\VELDOR.SYS): nothing is "
     "written to it. Check it with fsck.fat."},
};

class DamagedFatTest : public testing::TestWithParam<Damage> {
protected:
    cli::RunResult run(const std::string& image, std::vector<std::string> arguments,
                       const std::string& input = "") {
        cli::RunOptions options;
        options.environment = {{"ZELKARD_HARDDISK1", image},
                               {"ZELKARD_HARDDISK1_CHS", fat_images::kGeometry}};
        options.arguments = std::move(arguments);
        options.input = input;
        options.working_directory = dir_.folder("here");
        options.time_limit = std::chrono::seconds(60);
        return cli::run_zelkard(options);
    }

    // A disk whose active FAT16 partition holds \A.TXT, \B.TXT and, from INSTALL, \VELDOR.SYS.
    std::string sound_disk(const std::string& name) {
        const std::string image = fat_images::hard_disk(dir_, name, kActiveFat16, "-F 16 -s 4");
        must("printf 'first file, two clusters long%.3000d' 0 >" + quoted(dir_.at("a.txt")));
        must("printf 'second file' >" + quoted(dir_.at("b.txt")));
        must("mcopy -i " + volume(image, true) + " " + quoted(dir_.at("a.txt")) + " ::/A.TXT");
        must("mcopy -i " + volume(image, true) + " " + quoted(dir_.at("b.txt")) + " ::/B.TXT");
        const cli::RunResult r = run(image, {"INSTALL"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return image;
    }

    cli::ScratchFolder dir_;
};

TEST_P(DamagedFatTest, IsRefusedWithNothingWritten) {
    const std::string image = sound_disk("hd.img");
    ASSERT_EQ(fsck_of_partition(dir_, image), 0);
    GetParam().apply(image, layout_of(image, kPartitionOffset));
    EXPECT_EQ(fsck_of_partition(dir_, image), 1) << "fsck.fat -n finds the same damage";
    const std::string before = snapshot(image);

    cli::RunResult r = run(image, {"INSTALL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("Error opening 'C:\\VELDOR.SYS'\n"));
    EXPECT_THAT(r.err, HasSubstr("Reason: " + std::string(GetParam().reason)));
    EXPECT_TRUE(unchanged(image, before)) << "INSTALL";

    r = run(image, {"SAVE", "C:"}, "C:\\TRACK.SAV\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("Error opening 'C:\\TRACK.SAV'\n"));
    EXPECT_THAT(r.err, HasSubstr("Reason: " + std::string(GetParam().reason)));
    EXPECT_TRUE(unchanged(image, before)) << "SAVE C:";

    r = run(image, {"RESCUE", "CREATE", "C:\\RESCUE.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Reason: " + std::string(GetParam().reason)));
    EXPECT_TRUE(unchanged(image, before)) << "RESCUE CREATE";
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFatTest, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DamagedFatTest, ASoundFileSystemIsStillWrittenAndStaysSound) {
    const std::string image = sound_disk("hd.img");
    cli::RunResult r = run(image, {"SAVE", "C:"}, "C:\\TRACK.SAV\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(must("mdir -a -i " + volume(image, true) + " ::"), HasSubstr("TRACK    SAV"));
    EXPECT_EQ(fsck_of_partition(dir_, image), 0);
}

TEST_F(DamagedFatTest, ADamagedFileSystemCanStillBeReadFrom) {
    // The rescue record in a file system with a cross-link elsewhere still restores the disk.
    const std::string image = sound_disk("hd.img");
    const Layout l = layout_of(image, kPartitionOffset);
    const uint32_t a = start_cluster(image, root_entry(image, l, "A       TXT"));
    poke(image, root_entry(image, l, "B       TXT") + 26, le16(a));
    cli::RunOptions options;
    options.environment = {{"ZELKARD_HARDDISK1", image},
                           {"ZELKARD_HARDDISK1_CHS", fat_images::kGeometry}};
    options.arguments = {"RESCUE", "RESTORE"};
    options.input = "C:\\VELDOR.SYS\n";
    options.time_limit = std::chrono::seconds(60);
    const cli::RunResult r = cli::run_zelkard(options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Writing MBR drive 80"));
}

TEST_F(DamagedFatTest, ADisketteWithoutReservedSectorsIsNotUsed) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    poke(image, 14, le16(0));
    const std::string before = snapshot(image);
    cli::RunOptions options;
    options.environment = {{"ZELKARD_FLOPPY0", image}};
    options.arguments = {"SAVE", "A:"};
    options.input = "A:\\TRACK.SAV\n";
    options.working_directory = dir_.folder("here");
    const cli::RunResult r = cli::run_zelkard(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("Error opening 'A:\\TRACK.SAV'\n"));
    EXPECT_THAT(r.err, HasSubstr("Reason: The boot sector of drive A: describes no file system "
                                 "DOS would mount (no reserved sectors): the drive is not used. "
                                 "Check it with fsck.fat."));
    EXPECT_TRUE(unchanged(image, before));
}

// The hosted PC's DOS calls themselves, on a diskette made by mkfs.fat.
class DamagedFatDosTest : public testing::Test {
protected:
    void TearDown() override { pc::host::close_machine(); }
    cli::ScratchFolder dir_;
};

TEST_F(DamagedFatDosTest, AVolumeDamagedWhileAFileIsOpenKeepsTheFileOut) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    must("printf 'one' >" + quoted(dir_.at("a.txt")));
    must("printf 'two' >" + quoted(dir_.at("b.txt")));
    must("mcopy -i " + quoted(image) + " " + quoted(dir_.at("a.txt")) + " ::/A.TXT");
    must("mcopy -i " + quoted(image) + " " + quoted(dir_.at("b.txt")) + " ::/B.TXT");
    ASSERT_EQ(pc::host::configure({{"ZELKARD_FLOPPY0", image}}), "");
    const int h = pc::dos_open("A:\\NEW.TXT", pc::OpenMode::create_write);
    ASSERT_GE(h, 0) << pc::error_text();
    ASSERT_EQ(pc::dos_write(h, "new", 3), 3);

    // B.TXT is made to share A.TXT's cluster behind the open file's back.
    const Layout l = layout_of(image, 0);
    const uint32_t a = start_cluster(image, root_entry(image, l, "A       TXT"));
    poke(image, root_entry(image, l, "B       TXT") + 26, le16(a));
    const std::string before = snapshot(image);

    EXPECT_EQ(pc::dos_close(h), -1);
    EXPECT_EQ(pc::last_error(), EUCLEAN);
    EXPECT_STREQ(pc::error_text(),
                 "The file system of drive A: is damaged (\\B.TXT shares clusters with "
                 "\\A.TXT): nothing is written to it. Check it with fsck.fat.");
    EXPECT_TRUE(unchanged(image, before));

    // Reading goes on; every kind of write is refused.
    const int r = pc::dos_open("A:\\A.TXT", pc::OpenMode::read_only);
    EXPECT_GE(r, 0);
    pc::dos_close(r);
    EXPECT_EQ(pc::dos_open("A:\\A.TXT", pc::OpenMode::read_write), -1);
    EXPECT_EQ(pc::dos_open("A:\\A.TXT", pc::OpenMode::append), -1);
    EXPECT_EQ(pc::dos_open("A:\\C.TXT", pc::OpenMode::create_write), -1);
    EXPECT_EQ(pc::dos_set_attributes("A:\\A.TXT", pc::kAttrHidden), -1);
    EXPECT_EQ(pc::last_error(), EUCLEAN);
    EXPECT_THAT(pc::error_text(), StartsWith("The file system of drive A: is damaged"));
    EXPECT_EQ(pc::dos_sectors_per_cluster(1), 1);  // DOS still reports the drive
    EXPECT_TRUE(unchanged(image, before));
}

TEST_F(DamagedFatDosTest, AnUnsoundBootSectorIsNotReadEither) {
    const std::string image = fat_images::diskette(dir_, "fd.img");
    must("printf 'one' >" + quoted(dir_.at("a.txt")));
    must("mcopy -i " + quoted(image) + " " + quoted(dir_.at("a.txt")) + " ::/A.TXT");
    poke(image, 16, Bytes{3});  // three FATs
    ASSERT_EQ(pc::host::configure({{"ZELKARD_FLOPPY0", image}}), "");
    EXPECT_EQ(pc::dos_open("A:\\A.TXT", pc::OpenMode::read_only), -1);
    EXPECT_EQ(pc::last_error(), EUCLEAN);
    EXPECT_STREQ(pc::error_text(),
                 "The boot sector of drive A: describes no file system DOS would mount (3 "
                 "FATs): the drive is not used. Check it with fsck.fat.");
    EXPECT_EQ(pc::dos_get_attributes("A:\\A.TXT"), -1);
}

}  // namespace
