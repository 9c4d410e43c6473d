// The hosted PC's own check of FAT file systems, on small volumes laid out here byte by byte:
// the boot sector's parameters against what DOS mounts and the room the volume has, and the
// FATs and folders against loops, shared clusters, chains that leave the disk and names twice.
#include "pc/host/fat_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using pc::host::BootSectorKind;
using pc::host::check_fat_structure;
using pc::host::judge_boot_sector;
using testing::HasSubstr;

// A FAT12 volume of 100 sectors: 1 reserved, 2 FATs of 1 sector, a root of 16 entries
// (1 sector), 96 clusters of one sector from sector 4. It holds A.TXT (1000 bytes, clusters 2
// and 3), B.TXT (10 bytes, cluster 4) and the folder DIR (cluster 5) with C.TXT (cluster 6).
class TinyVolume {
public:
    // Sector 0 is the boot sector, 1 and 2 the FATs, 3 the root folder. The 96 sectors left are
    // clusters 2 to 97, so cluster n starts at byte kData + (n - 2) * 512.
    static constexpr uint32_t kSectors = 100;
    static constexpr uint32_t kRoot = 3 * 512;
    static constexpr uint32_t kData = 4 * 512;

    // Starting from zeroes matters: a zero FAT entry is a free cluster, and a folder entry whose
    // name begins with a zero byte ends its folder. Both FATs and both folders are thus complete
    // after the few writes below.
    TinyVolume() : bytes_(kSectors * 512, 0) {
        uint8_t* b = bytes_.data();
        b[0] = 0xEB;
        b[1] = 0x3C;
        b[2] = 0x90;
        std::memcpy(b + 3, "MKFS.FAT", 8);
        put16(11, 512);
        b[13] = 1;      // sectors per cluster
        put16(14, 1);   // reserved
        b[16] = 2;      // FATs
        put16(17, 16);  // root entries
        put16(19, kSectors);
        b[21] = 0xF8;
        put16(22, 1);  // sectors per FAT
        b[510] = 0x55;
        b[511] = 0xAA;
        // Entries 0 and 1 belong to no cluster. Entry 0 repeats the media byte 0xF8 from the boot
        // sector in its low eight bits.
        set_fat(0, 0xFF8);
        set_fat(1, 0xFFF);
        // A.TXT's 1000 bytes need two clusters of 512, so 2 leads to 3 and 3 ends the chain. The
        // other chains are one cluster long.
        set_fat(2, 3);
        set_fat(3, 0xFFF);
        set_fat(4, 0xFFF);
        set_fat(5, 0xFFF);
        set_fat(6, 0xFFF);
        entry(kRoot, 0, "A       TXT", 0x20, 2, 1000);
        entry(kRoot, 1, "B       TXT", 0x20, 4, 10);
        entry(kRoot, 2, "DIR        ", 0x10, 5, 0);
        const uint32_t dir = kData + 3 * 512;  // cluster 5
        entry(dir, 0, ".          ", 0x10, 5, 0);
        // A ".." entry that names cluster 0 means the root folder, which has no cluster number of
        // its own.
        entry(dir, 1, "..         ", 0x10, 0, 0);
        entry(dir, 2, "C       TXT", 0x20, 6, 20);
    }

    // Low byte first, as FAT stores its numbers. Bits above the lower 16 are dropped, which put32
    // relies on when it splits its value in two.
    void put16(size_t at, uint32_t value) {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    void put32(size_t at, uint32_t value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    }
    // Sets a FAT12 entry in both FATs.
    void set_fat(uint32_t cluster, uint32_t value) {
        // Writing both copies alike keeps a damaged chain from also being a difference between the
        // FATs, so a test meets the fault it is after.
        for (uint32_t fat = 0; fat < 2; ++fat) {
            set_fat_in(fat, cluster, value);
        }
    }
    void set_fat_in(uint32_t fat, uint32_t cluster, uint32_t value) {
        // A FAT12 entry takes one and a half bytes, so entry n begins at byte n * 3 / 2, rounded
        // down: entry 2 at byte 3, entry 3 at byte 4. The FATs are sectors 1 and 2.
        uint8_t* p = bytes_.data() + (1 + fat) * 512 + cluster * 3 / 2;
        if (cluster & 1) {
            // An odd entry starts in the upper half of its first byte, and the lower half is the
            // end of the even entry before it and must survive. Setting cluster 3 to 4 puts 0x40
            // in the upper half of byte 4 and 0x00 in byte 5.
            p[0] = static_cast<uint8_t>((p[0] & 0x0F) | (value << 4 & 0xF0));
            p[1] = static_cast<uint8_t>(value >> 4);
        } else {
            // An even entry fills its first byte and the lower half of the second. The upper half
            // there already belongs to the next, odd entry and is kept.
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (value >> 8 & 0x0F));
        }
    }
    // Writes folder entry `index` of the folder at byte `folder`.
    void entry(uint32_t folder, uint32_t index, const char* name, uint8_t attributes,
               uint32_t cluster, uint32_t size) {
        const size_t at = folder + index * 32;
        // Takes exactly 11 bytes, the 8 of the name and 3 of the extension, blank-padded and
        // without a dot. A shorter literal would be read past its end.
        std::memcpy(&bytes_[at], name, 11);
        bytes_[at + 11] = attributes;
        put16(at + 26, cluster);
        put32(at + 28, size);
    }
    uint8_t* data() { return bytes_.data(); }

    // The room is the number of sectors the volume may take up. By default it fits exactly; the
    // boot sector cases pass 99 to be one short, or more to leave space behind.
    pc::host::BootSectorVerdict judge(uint64_t room = kSectors) const {
        return judge_boot_sector(bytes_.data(), room);
    }
    // The structure check's fault (empty when whole); the boot sector must be sound.
    std::string fault() const {
        // Judged anew at every call, so changes made to the boot sector since construction count.
        // An EXPECT is used because gtest's ASSERT macros cannot return from a function that gives
        // back a string.
        const pc::host::BootSectorVerdict v = judge();
        EXPECT_EQ(v.kind, BootSectorKind::fat) << v.fault;
        return check_fat_structure(v.layout, [this](uint64_t at, uint8_t* out, size_t n) {
            // A read beyond the volume is answered as a failed read, as a disk would, instead of
            // running off the vector.
            if (at + n > bytes_.size()) {
                return false;
            }
            std::memcpy(out, bytes_.data() + at, n);
            return true;
        });
    }

private:
    std::vector<uint8_t> bytes_;
};

TEST(FatCheckTest, TheTinyVolumeIsSoundAndLaidOutAsItsBootSectorSays) {
    TinyVolume v;
    const pc::host::BootSectorVerdict verdict = v.judge();
    ASSERT_EQ(verdict.kind, BootSectorKind::fat) << verdict.fault;
    EXPECT_EQ(verdict.layout.fat_start, 1u);
    EXPECT_EQ(verdict.layout.root_start, 3u);
    EXPECT_EQ(verdict.layout.data_start, 4u);
    // 100 sectors less the 4 before the data area give 96 clusters of one sector. That is far
    // below the 4085 where FAT16 begins, hence FAT12.
    EXPECT_EQ(verdict.layout.clusters, 96u);
    EXPECT_FALSE(verdict.layout.fat16);
    EXPECT_EQ(v.fault(), "");
}

struct BootSectorCase {
    // Becomes the name of the test case, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char* what;
    std::function<void(TinyVolume&)> damage;
    uint64_t room;
    BootSectorKind kind;
    const char* fault;  // a part of the fault's text
};

class BootSectorTest : public testing::TestWithParam<BootSectorCase> {};

TEST_P(BootSectorTest, IsJudgedAsDosWouldMountIt) {
    TinyVolume v;
    GetParam().damage(v);
    const pc::host::BootSectorVerdict verdict = v.judge(GetParam().room);
    EXPECT_EQ(verdict.kind, GetParam().kind) << verdict.fault;
    // An empty expected text is a part of every string, so for the cases with "" this line passes
    // whatever the fault says and the kind alone decides.
    EXPECT_THAT(verdict.fault, HasSubstr(GetParam().fault));
}

const BootSectorCase kBootSectors[] = {
    {"sound_in_a_larger_room", [](TinyVolume&) {}, 1000, BootSectorKind::fat, ""},
    {"sectors_of_1024_bytes", [](TinyVolume& v) { v.put16(11, 1024); }, 100,
     BootSectorKind::unsound, "1024-byte sectors"},
    {"three_sectors_per_cluster", [](TinyVolume& v) { v.data()[13] = 3; }, 100,
     BootSectorKind::unsound, "3 sectors per cluster"},
    {"no_sectors_per_cluster", [](TinyVolume& v) { v.data()[13] = 0; }, 100,
     BootSectorKind::unsound, "0 sectors per cluster"},
    {"no_reserved_sectors", [](TinyVolume& v) { v.put16(14, 0); }, 100, BootSectorKind::unsound,
     "no reserved sectors"},
    {"no_fat", [](TinyVolume& v) { v.data()[16] = 0; }, 100, BootSectorKind::unsound, "0 FATs"},
    {"three_fats", [](TinyVolume& v) { v.data()[16] = 3; }, 100, BootSectorKind::unsound, "3 FATs"},
    {"no_root_folder", [](TinyVolume& v) { v.put16(17, 0); }, 100, BootSectorKind::unsound,
     "no root folder"},
    {"more_sectors_than_the_room", [](TinyVolume&) {}, 99, BootSectorKind::unsound,
     "a size of 100 sectors where there are 99"},
    {"a_large_size_in_the_32_bit_field",
     [](TinyVolume& v) {
         // Zero in the 16-bit size sends the reader to the 32-bit size at byte 32. Leaving that at
         // zero as well is the case "no_size".
         v.put16(19, 0);
         v.put32(32, 10000000);
     },
     100, BootSectorKind::unsound, "a size of 10000000 sectors"},
    {"no_size", [](TinyVolume& v) { v.put16(19, 0); }, 100, BootSectorKind::unsound,
     "a size of no sectors"},
    {"fats_larger_than_the_volume", [](TinyVolume& v) { v.put16(22, 60000); }, 100000,
     BootSectorKind::unsound, "FATs and a root folder of 120002 sectors in a size of 100"},
    {"a_fat_too_small_for_its_clusters",
     [](TinyVolume& v) { v.put16(19, 1000); },  // 996 clusters need 3 sectors of FAT12
     1000, BootSectorKind::unsound, "FATs of 1 sectors for 996 clusters"},
    {"fat_sectors_zero_without_fat32", [](TinyVolume& v) { v.put16(22, 0); }, 100,
     BootSectorKind::unsound, "FATs of no sectors"},
    {"fat32",
     [](TinyVolume& v) {
         // A zero 16-bit FAT size together with a 32-bit one at byte 36 marks FAT32, which is
         // another file system and no damage. With both zero, as in the case before, the volume is
         // unsound.
         v.put16(22, 0);
         v.put32(36, 8);
     },
     100, BootSectorKind::not_fat, ""},
    {"ntfs", [](TinyVolume& v) { std::memcpy(v.data() + 3, "NTFS    ", 8); }, 100,
     BootSectorKind::not_fat, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, BootSectorTest, testing::ValuesIn(kBootSectors),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(FatCheckTest, AJumpAtTheStartIsWhatDosLooksFor) {
    TinyVolume v;
    EXPECT_TRUE(pc::host::has_boot_jump(v.data()));
    // The jump 0xE9 takes two bytes of distance, so its third byte may be anything. The short jump
    // 0xEB takes one, and there the third byte has to be 0x90.
    v.data()[0] = 0xE9;
    EXPECT_TRUE(pc::host::has_boot_jump(v.data()));
    v.data()[0] = 0xEB;
    v.data()[2] = 0x00;
    EXPECT_FALSE(pc::host::has_boot_jump(v.data()));
    v.data()[0] = 0x00;
    EXPECT_FALSE(pc::host::has_boot_jump(v.data()));
}

struct StructureCase {
    const char* what;
    std::function<void(TinyVolume&)> damage;
    // Compared as the whole text, unlike the boot sector cases, so the wording and the path of the
    // entry at fault are pinned too.
    const char* fault;  // empty: the volume stays sound
};

class StructureTest : public testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, FindsTheFirstFault) {
    TinyVolume v;
    GetParam().damage(v);
    EXPECT_EQ(v.fault(), GetParam().fault);
}

// Cluster 5, the folder DIR. Its entries 0 to 2 are in use, so cases that add to it write entry 3.
constexpr uint32_t kDir = TinyVolume::kData + 3 * 512;

// The limits are taken at their edges: 98 is the first number past the last cluster, 97. For
// A.TXT's two clusters, 1025 bytes are one too many and 512 are the most that one cluster would
// have held.
const StructureCase kStructures[] = {
    {"deleted_entries_labels_and_long_names_are_passed_over",
     [](TinyVolume& v) {
         // 0xE5 as the first byte marks a deleted entry. It still names cluster 2, so reading it
         // as a file would report clusters shared with A.TXT.
         v.entry(TinyVolume::kRoot, 3,
                 "\xE5"
                 "       TXT",
                 0x20, 2, 1000);
         v.entry(TinyVolume::kRoot, 4, "LABEL      ", 0x08, 0, 0);
         // Attribute 0x0F marks a piece of a long name. Taken for a file, it would repeat both the
         // name and the first cluster of A.TXT.
         v.entry(TinyVolume::kRoot, 5, "A       TXT", 0x0F, 2, 0);
     },
     ""},
    {"an_empty_file_without_clusters",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 3, "E       TXT", 0x20, 0, 0); }, ""},
    {"a_chain_that_points_at_itself", [](TinyVolume& v) { v.set_fat(2, 2); },
     "the FAT chain of \\A.TXT loops"},
    {"a_chain_that_comes_back", [](TinyVolume& v) { v.set_fat(3, 2); },
     "the FAT chain of \\A.TXT loops"},
    {"two_files_on_one_cluster",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 1, "B       TXT", 0x20, 3, 10); },
     "\\B.TXT shares clusters with \\A.TXT"},
    {"a_chain_that_runs_into_another_file",
     [](TinyVolume& v) {
         // The chain now runs 2, 3, 4. The size grows to 1500 bytes, which need three clusters, so
         // that the length fits and the sharing with B.TXT is the one fault.
         v.set_fat(3, 4);
         v.entry(TinyVolume::kRoot, 0, "A       TXT", 0x20, 2, 1500);
     },
     "\\B.TXT shares clusters with \\A.TXT"},
    {"a_chain_into_a_free_cluster", [](TinyVolume& v) { v.set_fat(3, 50); },
     "the FAT chain of \\A.TXT runs into a free cluster"},
    {"a_chain_into_a_bad_cluster",
     [](TinyVolume& v) {
         // 0xFF7 is FAT12's mark for a bad cluster. Without the second write cluster 50 would be
         // free and give the fault of the case before.
         v.set_fat(3, 50);
         v.set_fat(50, 0xFF7);
     },
     "the FAT chain of \\A.TXT runs into a bad cluster"},
    {"a_chain_past_the_last_cluster", [](TinyVolume& v) { v.set_fat(3, 98); },
     "the FAT chain of \\A.TXT leaves the disk"},
    {"a_chain_to_cluster_1", [](TinyVolume& v) { v.set_fat(3, 1); },
     "the FAT chain of \\A.TXT leaves the disk"},
    {"a_file_that_starts_past_the_last_cluster",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 1, "B       TXT", 0x20, 500, 10); },
     "\\B.TXT starts outside the disk"},
    {"a_file_that_starts_at_cluster_1",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 1, "B       TXT", 0x20, 1, 10); },
     "\\B.TXT starts outside the disk"},
    {"a_file_and_a_folder_of_one_name_in_the_root",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 2, "B       TXT", 0x10, 5, 0); },
     "two entries are named \\B.TXT"},
    {"two_files_of_one_name_in_a_folder",
     [](TinyVolume& v) {
         // The second C.TXT gets a cluster of its own with a closed chain, otherwise a fault in
         // its chain would stand beside the doubled name.
         v.set_fat(7, 0xFFF);
         v.entry(kDir, 3, "C       TXT", 0x20, 7, 20);
     },
     "two entries are named \\DIR\\C.TXT"},
    {"a_file_in_a_folder_on_another_files_cluster",
     [](TinyVolume& v) { v.entry(kDir, 2, "C       TXT", 0x20, 4, 20); },
     "\\DIR\\C.TXT shares clusters with \\B.TXT"},
    {"a_folder_that_holds_itself",
     [](TinyVolume& v) { v.entry(kDir, 3, "SELF       ", 0x10, 5, 0); },
     "\\DIR\\SELF shares clusters with \\DIR"},
    {"a_folder_without_clusters",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 2, "DIR        ", 0x10, 0, 0); },
     "the folder \\DIR has no clusters"},
    {"a_file_of_bytes_without_clusters",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 1, "B       TXT", 0x20, 0, 10); },
     "\\B.TXT has no clusters for its 10 bytes"},
    {"a_file_larger_than_its_chain",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 0, "A       TXT", 0x20, 2, 1025); },
     "\\A.TXT holds 1025 bytes in a chain of 2 clusters"},
    {"a_file_smaller_than_its_chain",
     [](TinyVolume& v) { v.entry(TinyVolume::kRoot, 0, "A       TXT", 0x20, 2, 512); },
     "\\A.TXT holds 512 bytes in a chain of 2 clusters"},
    {"fats_that_differ", [](TinyVolume& v) { v.set_fat_in(1, 20, 0xFFF); }, "its two FATs differ"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StructureTest, testing::ValuesIn(kStructures),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(FatCheckTest, TheHalfByteBehindTheLastFat12EntryIsNoDifference) {
    TinyVolume v;
    // Entry 96 is the last and starts at byte 96 * 3 / 2 = 144. It takes that byte and the lower
    // half of byte 145; the upper half describes no cluster.
    v.put16(19, 99);  // 95 clusters: 97 entries, whose last ends in the middle of byte 145
    // Sector 2 is the second FAT, so the change is in one copy alone.
    v.data()[2 * 512 + 145] ^= 0xF0;
    EXPECT_EQ(v.fault(), "");
    v.data()[2 * 512 + 145] ^= 0x01;  // the last entry's own half
    EXPECT_EQ(v.fault(), "its two FATs differ");
}

TEST(FatCheckTest, AFolderThatCannotBeReadIsAFault) {
    TinyVolume v;
    const pc::host::BootSectorVerdict verdict = v.judge();
    ASSERT_EQ(verdict.kind, BootSectorKind::fat);
    const std::string fault =
        check_fat_structure(verdict.layout, [&v](uint64_t at, uint8_t* out, size_t n) {
            // The FATs and the root lie below this offset and read well, so the check gets as far
            // as DIR before a read fails.
            if (at >= kDir) {
                return false;  // the folder's cluster is on a sector that fails
            }
            std::memcpy(out, v.data() + at, n);
            return true;
        });
    EXPECT_EQ(fault, "the folder \\DIR cannot be read");
}

}  // namespace
