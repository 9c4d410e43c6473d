// Images made by the real tools for the tests of the hosted PC's FAT drives: diskettes
// formatted by mkfs.fat, hard disks partitioned by sfdisk, files placed and read back by
// mtools, volumes checked by fsck.fat.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image_tools.h"
#include "tests/cli/cli_harness.h"

namespace fat_images {

using image_tools::shell;

constexpr uint64_t kPartitionStart = 2048;  // sectors
constexpr uint64_t kPartitionOffset = kPartitionStart * 512;
constexpr uint32_t kCylinders = 8;
constexpr uint32_t kHeads = 255;  // the geometry sfdisk assumes for the CHS fields it writes
constexpr uint32_t kSectors = 63;
constexpr uint64_t kDiskBytes = uint64_t{kCylinders} * kHeads * kSectors * 512;
inline const std::string kGeometry = "8/255/63";
// An sfdisk layout: one active FAT16 partition from kPartitionStart to the end of the disk.
constexpr char kActiveFat16[] = "start=2048, type=6, bootable\\n";

// Runs a command line; fails the test with its output when it does not succeed.
inline std::string must(const std::string& command) {
    const cli::RunResult r = shell(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    return r.out;
}

// A diskette image of `kilobytes` formatted by mkfs.fat.
inline std::string diskette(const cli::ScratchFolder& dir, const std::string& name,
                            int kilobytes = 1440) {
    must("mkfs.fat -C " + image_tools::quoted(dir.at(name)) + " " + std::to_string(kilobytes) +
         " >/dev/null");
    return dir.at(name);
}

// A hard disk of 8 cylinders whose table sfdisk makes from `table`; with `fat_options`, the
// first partition (from sector 2048, half the disk) is formatted by mkfs.fat with them.
inline std::string hard_disk(const cli::ScratchFolder& dir, const std::string& name,
                             const std::string& table, const std::string& fat_options = "") {
    const std::string image = dir.image(name, kDiskBytes);
    must("printf '" + table + "' | sfdisk -q " + image_tools::quoted(image));
    if (!fat_options.empty()) {
        must("mkfs.fat " + fat_options + " --offset " + std::to_string(kPartitionStart) + " " +
             image_tools::quoted(image) + " " +
             std::to_string((kDiskBytes / 512 - kPartitionStart) / 2 / 2) + " >/dev/null");
    }
    return image;
}

// The mtools name of the volume: the image, or its first partition.
inline std::string volume(const std::string& image, bool partition) {
    return image_tools::quoted(partition ? image + "@@" + std::to_string(kPartitionOffset) : image);
}

// fsck.fat's verdict on the volume without changing it: 0 when it is sound.
inline int fsck_status(const cli::ScratchFolder& dir, const std::string& image, bool partition) {
    std::string target = image;
    if (partition) {
        target = dir.at("fsck-partition.img");
        must("dd if=" + image_tools::quoted(image) + " of=" + image_tools::quoted(target) +
             " bs=512 skip=" + std::to_string(kPartitionStart) + " status=none");
    }
    const cli::RunResult r = shell("fsck.fat -n " + image_tools::quoted(target));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.status;
}

}  // namespace fat_images
