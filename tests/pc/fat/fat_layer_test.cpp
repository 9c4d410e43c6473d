// The FAT layer of the PC without DOS against the real tools: volumes made by mkfs.fat and
// filled by mtools are read through it; what it writes is read back by mtools and judged by
// fsck.fat, also after a sector write that fails at each point of a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/fat/fat_files.h"
#include "pc/fat/fat_volume.h"
#include "tests/interop/image_tools.h"
#include "tests/pc/host/scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using image_tools::shell;
namespace fat = pc::fat;

Bytes load(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void store(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    }
    return bytes;
}

// A volume image in memory whose sector writes can be made to fail.
struct MemoryDisk {
    Bytes bytes;
    int writes = 0;        // sector writes so far
    int fail_write = -1;   // the number of the write that fails once (from 0), or -1
    bool fail_on = false;  // every write from `fail_write` on fails

    fat::SectorDevice device() {
        fat::SectorDevice d;
        d.context = this;
        d.read = [](void* c, uint32_t sector, uint8_t* data) {
            auto* disk = static_cast<MemoryDisk*>(c);
            if ((sector + 1) * size_t{512} > disk->bytes.size()) {
                return fat::kIoError;
            }
            std::memcpy(data, disk->bytes.data() + sector * size_t{512}, 512);
            return fat::kOk;
        };
        d.write = [](void* c, uint32_t sector, const uint8_t* data) {
            auto* disk = static_cast<MemoryDisk*>(c);
            const int number = disk->writes++;
            if (number == disk->fail_write ||
                (disk->fail_on && number > disk->fail_write && disk->fail_write >= 0)) {
                return fat::kIoError;
            }
            if ((sector + 1) * size_t{512} > disk->bytes.size()) {
                return fat::kIoError;
            }
            std::memcpy(disk->bytes.data() + sector * size_t{512}, data, 512);
            return fat::kOk;
        };
        return d;
    }
    uint32_t sectors() const { return static_cast<uint32_t>(bytes.size() / 512); }
};

class FatLayer : public ::testing::Test {
protected:
    pc_tests::ScratchFolder scratch;
    std::string image = scratch.at("volume.img");

    // A volume of `kib` KiB made by mkfs.fat with `options`.
    void make(const std::string& options, int kib) {
        const auto r =
            shell("rm -f " + image_tools::quoted(image) + "; mkfs.fat " + options + " -C " +
                  image_tools::quoted(image) + " " + std::to_string(kib) + " >/dev/null");
        ASSERT_EQ(r.status, 0) << r.out + r.err;
    }
    void put(const std::string& dos_name, const Bytes& bytes) {
        const std::string file = scratch.at("put.bin");
        store(file, bytes);
        const auto r = shell("mcopy -o -i " + image_tools::quoted(image) + " " +
                             image_tools::quoted(file) + " ::" + image_tools::quoted(dos_name));
        ASSERT_EQ(r.status, 0) << r.out + r.err;
    }
    void mkdir(const std::string& dos_name) {
        const auto r =
            shell("mmd -i " + image_tools::quoted(image) + " ::" + image_tools::quoted(dos_name));
        ASSERT_EQ(r.status, 0) << r.out + r.err;
    }
    // The file as mtools reads it from `disk`.
    Bytes mtools_read(const MemoryDisk& disk, const std::string& dos_name) {
        store(image, disk.bytes);
        const std::string file = scratch.at("got.bin");
        const auto r = shell("rm -f " + image_tools::quoted(file) + "; mcopy -n -i " +
                             image_tools::quoted(image) + " ::" + image_tools::quoted(dos_name) +
                             " " + image_tools::quoted(file));
        if (r.status != 0) {
            return Bytes{0xEE};
        }
        return load(file);
    }
    // fsck.fat's verdict on `disk` (0: sound), with its report.
    int fsck(const MemoryDisk& disk, std::string* report = nullptr) {
        store(image, disk.bytes);
        const auto r =
            shell("fsck.fat -n " + image_tools::quoted(image) + " 2>&1; echo \"status $?\"");
        if (report != nullptr) {
            *report = r.out + r.err;
        }
        const std::string last = "status 0\n";
        return r.out.size() >= last.size() &&
                       r.out.compare(r.out.size() - last.size(), last.size(), last) == 0
                   ? 0
                   : 1;
    }
    MemoryDisk disk() { return MemoryDisk{load(image)}; }
};

Bytes read_all(fat::Volume& v, const char* path, int* error = nullptr) {
    fat::File f;
    int e = fat::open_file(v, path, fat::Access::read, f);
    Bytes out;
    uint8_t chunk[700];
    while (e == fat::kOk) {
        uint32_t done = 0;
        e = fat::read_file(v, f, chunk, sizeof chunk, done);
        if (done == 0) {
            break;
        }
        out.insert(out.end(), chunk, chunk + done);
    }
    if (error != nullptr) {
        *error = e;
    }
    return out;
}

int write_all(fat::Volume& v, const char* path, const Bytes& bytes, fat::Access access,
              uint32_t* written = nullptr) {
    fat::File f;
    int e = fat::open_file(v, path, access, f);
    uint32_t total = 0;
    // In uneven pieces, as the core's writes come.
    for (size_t at = 0; e == fat::kOk && at < bytes.size();) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(1000, bytes.size() - at));
        uint32_t done = 0;
        e = fat::write_file(v, f, bytes.data() + at, piece, done);
        total += done;
        at += done;
    }
    if (written != nullptr) {
        *written = total;
    }
    return e;
}

struct Format {
    const char* name;
    const char* options;
    int kib;
};
const Format kFormats[] = {
    {"FAT12 1.44M diskette", "-f 2 -r 224 -s 1 -h 2 -S 512", 1440},
    {"FAT16 16M partition", "-F 16 -s 4", 16384},
};

TEST_F(FatLayer, ReadsWhatMtoolsWroteInTheRootAndInFolders) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        make(format.options, format.kib);
        const Bytes small = pattern(300, 1);
        const Bytes large = pattern(70000, 2);
        put("SMALL.TXT", small);
        mkdir("SUB");
        mkdir("SUB/DEEP");
        put("SUB/DEEP/LARGE.BIN", large);
        put("EMPTY", {});
        MemoryDisk d = disk();
        fat::Volume v;
        ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
        EXPECT_EQ(v.fat16, std::string(format.name).find("FAT16") == 0);
        EXPECT_EQ(read_all(v, "small.txt"), small);
        EXPECT_EQ(read_all(v, "\\SUB\\DEEP\\LARGE.BIN"), large);
        EXPECT_EQ(read_all(v, "sub/./x/../deep/large.bin"), large);
        EXPECT_TRUE(read_all(v, "EMPTY").empty());
        int error = 0;
        read_all(v, "MISSING.TXT", &error);
        EXPECT_EQ(error, fat::kNotFound);
        read_all(v, "SUB", &error);
        EXPECT_EQ(error, fat::kDenied);
        read_all(v, "..\\SMALL.TXT", &error);
        EXPECT_EQ(error, fat::kNotFound);
        read_all(v, "BAD*.TXT", &error);
        EXPECT_EQ(error, fat::kInvalid);
    }
}

TEST_F(FatLayer, WritesFilesThatMtoolsReadsAndFsckFindsSound) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        make(format.options, format.kib);
        put("OLD.BIN", pattern(9000, 3));
        mkdir("SUB");
        MemoryDisk d = disk();
        fat::Volume v;
        ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
        const Bytes created = pattern(20000, 4);
        const Bytes shorter = pattern(1500, 5);
        EXPECT_EQ(write_all(v, "NEW.SAV", created, fat::Access::create), fat::kOk);
        EXPECT_EQ(write_all(v, "old.bin", shorter, fat::Access::create), fat::kOk);
        EXPECT_EQ(write_all(v, "SUB\\IN.DAT", created, fat::Access::create), fat::kOk);
        // Appended, and overwritten in the middle through read-write.
        EXPECT_EQ(write_all(v, "NEW.SAV", shorter, fat::Access::append), fat::kOk);
        fat::File f;
        ASSERT_EQ(fat::open_file(v, "SUB\\IN.DAT", fat::Access::read_write, f), fat::kOk);
        fat::seek_file(f, 700);
        uint32_t done = 0;
        EXPECT_EQ(fat::write_file(v, f, shorter.data(), 100, done), fat::kOk);
        Bytes in_dat = created;
        for (size_t i = 0; i < 100; ++i) {
            in_dat[700 + i] = shorter[i];
        }
        Bytes new_sav = created;
        new_sav.insert(new_sav.end(), shorter.begin(), shorter.end());
        std::string report;
        EXPECT_EQ(fsck(d, &report), 0) << report;
        EXPECT_EQ(mtools_read(d, "NEW.SAV"), new_sav);
        EXPECT_EQ(mtools_read(d, "OLD.BIN"), shorter);
        EXPECT_EQ(mtools_read(d, "SUB/IN.DAT"), in_dat);
    }
}

TEST_F(FatLayer, AWriteGrowsAFullSubFolderAndFillsAGapWithZeros) {
    make("-f 2 -r 224 -s 1 -h 2 -S 512", 1440);
    mkdir("SUB");
    MemoryDisk d = disk();
    fat::Volume v;
    ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
    // A one-sector cluster holds 16 entries, "." and ".." among them.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "SUB\\F" + std::to_string(i);
        ASSERT_EQ(
            write_all(v, name.c_str(), pattern(10, static_cast<uint8_t>(i)), fat::Access::create),
            fat::kOk)
            << name;
    }
    fat::File f;
    ASSERT_EQ(fat::open_file(v, "GAP.BIN", fat::Access::create, f), fat::kOk);
    fat::seek_file(f, 1300);
    uint32_t done = 0;
    const uint8_t tail[3] = {1, 2, 3};
    EXPECT_EQ(fat::write_file(v, f, tail, 3, done), fat::kOk);
    std::string report;
    EXPECT_EQ(fsck(d, &report), 0) << report;
    EXPECT_EQ(mtools_read(d, "SUB/F39"), pattern(10, 39));
    Bytes gap(1303, 0);
    gap[1300] = 1;
    gap[1301] = 2;
    gap[1302] = 3;
    EXPECT_EQ(mtools_read(d, "GAP.BIN"), gap);
}

TEST_F(FatLayer, AFullDiskKeepsWhatFittedAndStaysSound) {
    make("-f 2 -r 224 -s 1 -h 2 -S 512", 1440);
    MemoryDisk d = disk();
    fat::Volume v;
    ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
    uint32_t free_clusters = 0;
    ASSERT_EQ(fat::free_space(v, free_clusters), fat::kOk);
    const Bytes too_much = pattern((free_clusters + 10) * 512 + 77, 6);
    uint32_t written = 0;
    EXPECT_EQ(write_all(v, "FULL.BIN", too_much, fat::Access::create, &written), fat::kFull);
    EXPECT_EQ(written, free_clusters * 512);
    ASSERT_EQ(fat::free_space(v, free_clusters), fat::kOk);
    EXPECT_EQ(free_clusters, 0u);
    std::string report;
    EXPECT_EQ(fsck(d, &report), 0) << report;
    EXPECT_EQ(mtools_read(d, "FULL.BIN"), Bytes(too_much.begin(), too_much.begin() + written));
}

TEST_F(FatLayer, FreeSpaceAttributesRenameAndDeleteAgreeWithMtools) {
    make("-F 16 -s 4", 16384);
    put("A.TXT", pattern(5000, 7));
    put("B.TXT", pattern(100, 8));
    put("GONE.TXT", pattern(4000, 10));
    mkdir("SUB");
    MemoryDisk d = disk();
    fat::Volume v;
    ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
    uint32_t free_clusters = 0;
    ASSERT_EQ(fat::free_space(v, free_clusters), fat::kOk);
    store(image, d.bytes);
    // mdir groups the digits with blanks.
    const auto listing =
        shell("mdir -i " + image_tools::quoted(image) + " :: | grep 'bytes free' | tr -d ' '");
    EXPECT_NE(listing.out.find(std::to_string(uint64_t{free_clusters} * 2048) + "bytesfree"),
              std::string::npos)
        << listing.out << listing.err;

    EXPECT_EQ(fat::set_attributes(v, "B.TXT", 0x01 | 0x02 | 0x04), fat::kOk);
    uint8_t attributes = 0;
    EXPECT_EQ(fat::get_attributes(v, "b.txt", attributes), fat::kOk);
    EXPECT_EQ(attributes, 0x07);
    EXPECT_EQ(write_all(v, "B.TXT", pattern(10, 9), fat::Access::create), fat::kDenied);
    EXPECT_EQ(fat::delete_file(v, "B.TXT"), fat::kDenied);
    EXPECT_EQ(fat::rename_file(v, "A.TXT", "B.TXT"), fat::kExists);
    EXPECT_EQ(fat::rename_file(v, "A.TXT", "A.NEW"), fat::kOk);
    EXPECT_EQ(fat::rename_file(v, "A.NEW", "SUB\\MOVED.TXT"), fat::kOk);
    EXPECT_EQ(fat::delete_file(v, "GONE.TXT"), fat::kOk);
    EXPECT_EQ(fat::delete_file(v, "GONE.TXT"), fat::kNotFound);
    std::string report;
    EXPECT_EQ(fsck(d, &report), 0) << report;
    const auto attrib = shell("mattrib -i " + image_tools::quoted(image) + " ::B.TXT");
    EXPECT_NE(attrib.out.find("SHR"), std::string::npos) << attrib.out;
    EXPECT_EQ(mtools_read(d, "SUB/MOVED.TXT"), pattern(5000, 7));
    EXPECT_EQ(mtools_read(d, "GONE.TXT"), Bytes{0xEE});  // no longer there
}

// Each change made with one sector write failing, at every write it makes: the call reports
// the failure and the volume is sound afterwards, holding the old state or the new one.
TEST_F(FatLayer, AFailingSectorWriteAtAnyPointLeavesASoundVolume) {
    make("-f 2 -r 224 -s 1 -h 2 -S 512", 1440);
    put("KEEP.BIN", pattern(3000, 11));
    put("OLD.BIN", pattern(6000, 12));
    mkdir("SUB");
    const Bytes original = load(image);
    struct Change {
        const char* name;
        int (*run)(fat::Volume&);
    };
    const Change changes[] = {
        {"create and write 20 clusters",
         [](fat::Volume& v) {
             return write_all(v, "NEW.BIN", pattern(10000, 13), fat::Access::create);
         }},
        {"empty and rewrite",
         [](fat::Volume& v) {
             return write_all(v, "OLD.BIN", pattern(700, 14), fat::Access::create);
         }},
        {"append",
         [](fat::Volume& v) {
             return write_all(v, "KEEP.BIN", pattern(2000, 15), fat::Access::append);
         }},
        {"delete", [](fat::Volume& v) { return fat::delete_file(v, "OLD.BIN"); }},
        {"move into a folder",
         [](fat::Volume& v) { return fat::rename_file(v, "OLD.BIN", "SUB\\OLD.BIN"); }},
    };
    store(scratch.at("keep.old"), pattern(3000, 11));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // How many writes the change makes when nothing fails.
        MemoryDisk clean{original};
        fat::Volume v;
        ASSERT_EQ(fat::mount(v, clean.device(), clean.sectors()), fat::kOk);
        ASSERT_EQ(change.run(v), fat::kOk);
        const int total = clean.writes;
        ASSERT_GT(total, 0);
        for (int failing = 0; failing < total; ++failing) {
            SCOPED_TRACE("write " + std::to_string(failing) + " of " + std::to_string(total));
            MemoryDisk d{original};
            d.fail_write = failing;
            ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
            EXPECT_EQ(change.run(v), fat::kIoError);
            store(scratch.at("after-" + std::to_string(failing) + ".img"), d.bytes);
        }
        // One shell for all the volumes: fsck.fat judges each, and KEEP.BIN keeps its bytes.
        const auto r = shell("cd " + image_tools::quoted(scratch.path()) + "; for i in $(seq 0 " +
                             std::to_string(total - 1) +
                             "); do f=after-$i.img; fsck.fat -n $f >report 2>&1 || "
                             "{ echo \"write $i: fsck.fat\"; cat report; }; "
                             "mtype -i $f ::KEEP.BIN | cmp -s -n 3000 - keep.old || "
                             "echo \"write $i: KEEP.BIN\"; rm $f; done");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(FatLayer, RefusesBootSectorsDosWouldNotMount) {
    make("-f 2 -r 224 -s 1 -h 2 -S 512", 1440);
    const Bytes original = load(image);
    struct Damage {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Damage damages[] = {
        {"1024-byte sectors", 11, {0x00, 0x04}},
        {"3 sectors per cluster", 13, {3}},
        {"no reserved sector", 14, {0, 0}},
        {"three FATs", 16, {3}},
        {"no root entries", 17, {0, 0}},
        {"more sectors than the disk", 19, {0x41, 0x0B}},  // 2881 on a disk of 2880
        {"no FAT sectors", 22, {0, 0}},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        MemoryDisk d{original};
        std::copy(damage.bytes.begin(), damage.bytes.end(), d.bytes.begin() + damage.offset);
        fat::Volume v;
        EXPECT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kNotFat);
    }
    MemoryDisk sound{original};
    fat::Volume v;
    EXPECT_EQ(fat::mount(v, sound.device(), sound.sectors()), fat::kOk);
    EXPECT_EQ(fat::mount(v, sound.device(), sound.sectors() - 1), fat::kNotFat);
}

TEST_F(FatLayer, DamageIsReportedAndNeverLoops) {
    make("-f 2 -r 224 -s 1 -h 2 -S 512", 1440);
    put("LOOP.BIN", pattern(3000, 16));
    put("TWIN.BIN", pattern(10, 17));
    MemoryDisk d = disk();
    fat::Volume v;
    ASSERT_EQ(fat::mount(v, d.device(), d.sectors()), fat::kOk);
    // LOOP.BIN's chain made to point back at its own first cluster.
    fat::File f;
    ASSERT_EQ(fat::open_file(v, "LOOP.BIN", fat::Access::read, f), fat::kOk);
    const uint16_t first = fat::entry_cluster(f.entry);
    uint16_t second = 0;
    ASSERT_EQ(fat::table_get(v, first, second), fat::kOk);
    ASSERT_EQ(fat::table_set(v, second, first), fat::kOk);
    fat::commit(v);
    EXPECT_EQ(write_all(v, "LOOP.BIN", pattern(10, 18), fat::Access::create), fat::kIoError);
    // A second entry with the same name: which one is meant cannot be told.
    fat::File twin;
    ASSERT_EQ(fat::open_file(v, "TWIN.BIN", fat::Access::read, twin), fat::kOk);
    fat::Entry copy = twin.entry;
    fat::Entry free_slot;
    ASSERT_EQ(fat::free_entry(v, 0, free_slot), fat::kOk);
    std::memcpy(free_slot.bytes, copy.bytes, 32);
    ASSERT_EQ(fat::store_entry(v, free_slot), fat::kOk);
    int error = 0;
    read_all(v, "TWIN.BIN", &error);
    EXPECT_EQ(error, fat::kIoError);
    EXPECT_EQ(write_all(v, "TWIN.BIN", pattern(10, 19), fat::Access::create), fat::kIoError);
}

}  // namespace
