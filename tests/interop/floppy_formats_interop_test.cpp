// Real FAT tools agree with the standard floppy boot sector: a diskette of each format made by
// mkfs.fat and filled by mtools is REPAIRed by zelkard; fsck.fat still finds it sound and mtools
// lists and reads the same files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image_tools.h"
#include "tests/cli/cli_harness.h"

namespace {

using image_tools::quoted;
using image_tools::shell;
using testing::HasSubstr;

// One little-endian number of the boot sector: width bytes starting at offset. A width of up to 4
// fits the uint32_t that field_value builds.
struct Field {
    const char* name;
    size_t offset;
    size_t width;
};

// The fields of the BIOS parameter block at offsets 11 to 30.
const Field kFields[] = {
    {"bytes per sector", 11, 2},       {"sectors per cluster", 13, 1},
    {"reserved sectors", 14, 2},       {"number of FATs", 16, 1},
    {"root directory entries", 17, 2}, {"total sectors", 19, 2},
    {"media descriptor", 21, 1},       {"sectors per FAT", 22, 2},
    {"sectors per track", 24, 2},      {"heads", 26, 2},
    {"hidden sectors", 28, 4},
};

// Puts the field together from its lowest byte up, whatever the byte order of the host: 0x40 0x0B
// at offset 19 gives 0x40 | 0x0B << 8 = 2880 total sectors. The sector must reach past the field's
// last byte.
uint32_t field_value(const std::vector<uint8_t>& sector, const Field& f) {
    uint32_t value = 0;
    for (size_t i = 0; i < f.width; ++i) {
        // The byte is widened to uint32_t before the shift; as a plain uint8_t it would become a
        // signed int, and a fourth byte shifted by 24 could run into the sign bit.
        value |= uint32_t{sector[f.offset + i]} << (8 * i);
    }
    return value;
}

// "name: mkfs.fat a, table b" for every field in which the two sectors differ.
std::vector<std::string> differing_fields(const std::vector<uint8_t>& mkfs,
                                          const std::vector<uint8_t>& ours) {
    std::vector<std::string> differences;
    for (const Field& f : kFields) {
        const uint32_t a = field_value(mkfs, f);
        const uint32_t b = field_value(ours, f);
        if (a != b) {
            differences.push_back(std::string(f.name) + ": mkfs.fat " + std::to_string(a) +
                                  ", table " + std::to_string(b));
        }
    }
    return differences;
}

// One diskette format: the label is what zelkard prints for it, and kilobytes is the size handed
// to mkfs.fat -C.
struct Format {
    const char* label;
    int kilobytes;
    // Where mkfs.fat's own choice differs from the table, the option that makes the file
    // system match the table, so that the boot sector written by REPAIR describes it.
    const char* table_options;
    // Compared as whole strings with what differing_fields returns, so the wording and the order
    // of kFields both count.
    std::vector<std::string> known_differences;
};

// Only 2.88M needs an option: mkfs.fat gives it 224 root entries where the table has 240, and a
// different root directory length would move the data area that follows it.
const Format kFormats[] = {
    {"360K", 360, "", {}},
    {"1.2M", 1200, "", {}},
    {"720K", 720, "", {}},
    {"1.44M", 1440, "", {}},
    {"2.88M", 2880, "-r 240", {"root directory entries: mkfs.fat 224, table 240"}},
};

// fsck.fat 4.2 wants a volume label at offset 43, which a boot sector without the extended
// parameter block does not carry; that remark is the only one it may make.
bool fsck_sound(const cli::RunResult& r) {
    // Collects each line that is not expected, so an unknown remark of fsck.fat fails the check
    // instead of passing unnoticed.
    std::string rest;
    size_t start = 0;
    while (start < r.out.size()) {
        const size_t end = r.out.find('\n', start);
        const std::string line = r.out.substr(start, end - start);
        // A last line without a newline is still judged: find answers npos, substr takes the rest,
        // and start jumps to the end of the text to stop the loop.
        start = end == std::string::npos ? r.out.size() : end + 1;
        if (line.rfind("fsck.fat ", 0) == 0 || line == "Leaving filesystem unchanged." ||
            line.empty() || line == "Label '' stored in boot sector is not valid." ||
            line == "  Auto-removing label from boot sector." ||
            line.find(" files, ") != std::string::npos) {
            continue;
        }
        rest += line + "\n";
    }
    // fsck.fat exits with 1 when it has something to remark, as with the label, so 1 is accepted
    // as long as no unexpected line is left.
    return rest.empty() && (r.status == 0 || r.status == 1);
}

TEST(FloppyFormatsInterop, MkfsFatDiffersFromTheTableOnlyWhereKnown) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.label);
        cli::ScratchFolder scratch;
        const std::string image = scratch.at("fd.img");
        // table_options is left out on purpose: this test wants the values mkfs.fat chooses by
        // itself.
        ASSERT_EQ(shell("mkfs.fat -C " + quoted(image) + " " + std::to_string(f.kilobytes) +
                        " >/dev/null")
                      .status,
                  0);
        // The sector must be read before REPAIR runs, because REPAIR replaces it in the same
        // image.
        const std::vector<uint8_t> mkfs = scratch.read_at("fd.img", 0, 512);
        cli::RunOptions options;
        options.arguments = {"REPAIR", "A:"};
        options.environment = {{"ZELKARD_FLOPPY0", image},
                               {"ZELKARD_DRIVE_C", scratch.folder("c")}};
        // The input names a file on C: and then answers Y; C: is the scratch folder given as
        // ZELKARD_DRIVE_C.
        options.input = "C:\\FD.SAV\nY";
        ASSERT_EQ(cli::run_zelkard(options).status, 0);
        const std::vector<std::string> differences =
            differing_fields(mkfs, scratch.read_at("fd.img", 0, 512));
        for (const std::string& d : differences) {
            std::printf("%s %s\n", f.label, d.c_str());
        }
        // Equality works both ways: a new difference fails, and so does a known one that has
        // disappeared.
        EXPECT_EQ(differences, f.known_differences);
    }
}

TEST(FloppyFormatsInterop, ARepairedDisketteStaysSoundWithItsFiles) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.label);
        cli::ScratchFolder scratch;
        const std::string image = scratch.at("fd.img");
        const std::string files = scratch.folder("files");
        scratch.write("files/README.TXT", std::vector<uint8_t>(1000, 'r'));
        std::vector<uint8_t> big(70000);
        for (size_t i = 0; i < big.size(); ++i) {
            // The term i * 7 repeats every 256 bytes, while i / 300 shifts it slowly, so sectors
            // start differently: byte 0 is 0, byte 512 is 3585 cut to 1, byte 1024 is 7171 cut to
            // 3. A sector read from the wrong place shows.
            big[i] = static_cast<uint8_t>(i * 7 + i / 300);
        }
        scratch.write("files/DATA.BIN", big);
        const cli::RunResult made =
            shell("mkfs.fat -C " + std::string(f.table_options) + " " + quoted(image) + " " +
                  std::to_string(f.kilobytes) + " >/dev/null && mmd -i " + quoted(image) +
                  " ::DOCS && mcopy -i " + quoted(image) + " " + quoted(files + "/README.TXT") +
                  " ::DOCS/README.TXT && mcopy -i " + quoted(image) + " " +
                  quoted(files + "/DATA.BIN") + " ::DATA.BIN");
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        // The same command runs before and after REPAIR, recursively and with bare paths, so the
        // two outputs can be compared as text.
        const std::string listing = "mdir -i " + quoted(image) + " -/ -b ::";
        const cli::RunResult before = shell(listing);
        ASSERT_EQ(before.status, 0) << before.err;
        ASSERT_THAT(before.out, HasSubstr("DATA.BIN"));
        ASSERT_THAT(before.out, HasSubstr("DOCS/README.TXT"));

        cli::RunOptions options;
        options.arguments = {"REPAIR", "A:"};
        options.environment = {{"ZELKARD_FLOPPY0", image},
                               {"ZELKARD_DRIVE_C", scratch.folder("c")}};
        options.input = "C:\\FD.SAV\nY";
        const cli::RunResult repaired = cli::run_zelkard(options);
        ASSERT_EQ(repaired.status, 0) << repaired.out;
        ASSERT_THAT(repaired.out, HasSubstr(std::string("Writing a standard ") + f.label +
                                            " boot sector to drive A:\n"));
        // The eight bytes at offset 3 prove that REPAIR replaced the sector; on an untouched image
        // the comparisons below would pass without testing anything.
        ASSERT_EQ(scratch.read_at("fd.img", 3, 8),
                  std::vector<uint8_t>({'N', 'o', ' ', 'B', 'o', 'o', 't', ' '}));

        // The trailing true hides the exit status of fsck.fat, so here the verdict rests on the
        // lines it prints.
        const cli::RunResult fsck = shell("fsck.fat -n " + quoted(image) + " || true");
        EXPECT_TRUE(fsck_sound(fsck)) << fsck.out << fsck.err;
        const cli::RunResult after = shell(listing);
        EXPECT_EQ(after.out, before.out);
        // A listing shows only names and sizes. Copying the files out also follows their clusters,
        // which a wrong FAT size or root directory length would displace.
        const cli::RunResult read_back =
            shell("mcopy -n -i " + quoted(image) + " ::DATA.BIN " + quoted(scratch.at("out.bin")) +
                  " && mcopy -n -i " + quoted(image) + " ::DOCS/README.TXT " +
                  quoted(scratch.at("out.txt")));
        ASSERT_EQ(read_back.status, 0) << read_back.err;
        EXPECT_EQ(scratch.read("out.bin"), big);
        EXPECT_EQ(scratch.read("out.txt"), std::vector<uint8_t>(1000, 'r'));
    }
}

}  // namespace
