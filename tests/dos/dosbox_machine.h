// One PC described once and run twice: ZELKARD.EXE in DOSBox (headless) and the hosted
// zelkard, each on its own copy of the same disk images, with the same typed input.
//
// DOSBox side: the folder of drive D: holds ZELKARD.EXE, the input and a batch file that runs
// the program with its output redirected and turns ERRORLEVEL into a file. A hard-disk image
// with a FAT partition is mounted once as C: (and so is BIOS drive 80h); without one it is
// mounted raw as BIOS drive 80h. A floppy image is mounted as A: (and BIOS drive 0).
// Hosted side: the same images as ZELKARD_HARDDISK1 / ZELKARD_FLOPPY0, their FAT file
// systems as its DOS drives (C:, A:), and a folder as D:.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/cli_harness.h"

namespace dosbox {

using Bytes = std::vector<uint8_t>;

// The hard disk of the suite: 32 cylinders, 16 heads, 63 sectors; one active FAT16
// partition from sector 63 to the end, made by sfdisk and mkfs.fat, 4 sectors per cluster.
constexpr uint32_t kCylinders = 32;
constexpr uint32_t kHeads = 16;
constexpr uint32_t kSectors = 63;
constexpr uint64_t kPartitionOffset = 63 * 512;
constexpr uint32_t kSectorsPerCluster = 4;

// Makes the suite's hard-disk image at `path`.
void make_hard_disk(const std::string& path);

struct Outcome {
    std::string out;  // standard output; DOSBox's CR LF turned into LF
    int status = -1;  // the exit status (ERRORLEVEL on DOS)
};

// The machine of one comparison.
class Machine {
public:
    Machine();

    // The hard disk (copied for each side); `fat` says whether DOS can mount its partition.
    void set_hard_disk(const std::string& image, bool fat);
    // A 1.44M floppy image in drive A: (copied for each side).
    void set_floppy(const std::string& image);
    // A file on drive D: of both sides.
    void put_file(const std::string& name, const Bytes& bytes);

    // Runs ZELKARD.EXE in DOSBox with the command's words and the input.
    Outcome run_dos(const std::string& words, const std::string& input);
    // Runs another DOS program in the same way: a host file (copied to D: first) or a DOS
    // path such as "A:\\ZELKARD.EXE".
    Outcome run_dos_program(const std::string& program, const std::string& words,
                            const std::string& input);
    // Runs ZELKARD.EXE in DOSBox with its input typed at the keyboard instead of redirected:
    // KEYS.EXE puts `keys` into the BIOS keyboard buffer first ('~' is Enter, a CR alone;
    // at most 15 keys), then the program runs with standard input left to the console.
    Outcome run_dos_typed(const std::string& words, const std::string& keys);
    // Runs the hosted zelkard with the same words and input.
    Outcome run_hosted(const std::string& words, const std::string& input);

    // After the runs: the images of both sides.
    Bytes dos_image() const;
    Bytes hosted_image() const;
    // The files on D: that the runs made or changed (name -> bytes), without the suite's own.
    std::vector<std::pair<std::string, Bytes>> dos_files() const;
    std::vector<std::pair<std::string, Bytes>> hosted_files() const;
    // A file of drive C:, read from the image's FAT partition by mtools; empty when missing.
    Bytes dos_c_file(const std::string& name) const;
    Bytes hosted_c_file(const std::string& name) const;
    // The attributes of a file of C: as mattrib shows them ("A  SHR", ...).
    std::string dos_c_attributes(const std::string& name) const;
    std::string hosted_c_attributes(const std::string& name) const;

    const cli::ScratchFolder& scratch() const { return scratch_; }

private:
    Bytes c_file_of(const std::string& image, const std::string& name) const;
    Outcome run_in_dosbox(const std::string& program, const std::string& words,
                          const std::string& input, const std::string* typed_keys);

    cli::ScratchFolder scratch_;
    bool hard_disk_ = false;
    bool fat_ = false;
    bool floppy_ = false;
};

// `command` run by bash; fails the test when it fails.
std::string shell(const std::string& command);

}  // namespace dosbox
