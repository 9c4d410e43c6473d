#include "tests/dos/dosbox_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/interop/image_tools.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;
using image_tools::quoted;

// The suite's own files on D: of the DOS side.
const std::set<std::string> kOwnFiles = {"ZELKARD.EXE", "KEYS.EXE", "IN.TXT",
                                         "OUT.TXT",     "EL.TXT",   "RUN.BAT"};
constexpr int kHighestStatus = 9;

std::string mtools_image(const std::string& image) {
    return quoted(image + "@@" + std::to_string(kPartitionOffset));
}

std::string without_carriage_returns_before_line_ends(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<std::pair<std::string, Bytes>> files_of(const std::string& folder,
                                                    const std::set<std::string>& skip) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (skip.count(name) == 0) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(
                name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::string shell(const std::string& command) {
    const cli::RunResult r = image_tools::shell(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    return r.out;
}

void make_hard_disk(const std::string& path) {
    const uint64_t sectors = uint64_t{kCylinders} * kHeads * kSectors;
    shell("rm -f " + quoted(path) + "; truncate -s " + std::to_string(sectors * 512) + " " +
          quoted(path) + "; echo 'start=63, type=6, bootable' | sfdisk -q " + quoted(path) +
          "; mkfs.fat -F 16 -s " + std::to_string(kSectorsPerCluster) + " -h 63 --offset 63 " +
          quoted(path) + " " + std::to_string((sectors - 63) / 2) + " >/dev/null");
}

Machine::Machine() {
    scratch_.folder("dos");
    scratch_.folder("dos-d");
    scratch_.folder("home");
    scratch_.folder("hosted-d");
    fs::copy_file(DOS_PROGRAM, scratch_.at("dos-d/ZELKARD.EXE"));
}

void Machine::set_hard_disk(const std::string& image, bool fat) {
    fs::copy_file(image, scratch_.at("dos/disk.img"), fs::copy_options::overwrite_existing);
    fs::copy_file(image, scratch_.at("hosted-disk.img"), fs::copy_options::overwrite_existing);
    hard_disk_ = true;
    fat_ = fat;
}

void Machine::set_floppy(const std::string& image) {
    fs::copy_file(image, scratch_.at("dos/floppy.img"), fs::copy_options::overwrite_existing);
    fs::copy_file(image, scratch_.at("hosted-floppy.img"), fs::copy_options::overwrite_existing);
    floppy_ = true;
}

void Machine::put_file(const std::string& name, const Bytes& bytes) {
    scratch_.write("dos-d/" + name, bytes);
    scratch_.write("hosted-d/" + name, bytes);
}

Outcome Machine::run_dos(const std::string& words, const std::string& input) {
    return run_dos_program(DOS_PROGRAM, words, input);
}

Outcome Machine::run_dos_program(const std::string& program, const std::string& words,
                                 const std::string& input) {
    return run_in_dosbox(program, words, input, nullptr);
}

Outcome Machine::run_dos_typed(const std::string& words, const std::string& keys) {
    fs::copy_file(DOS_KEYS, scratch_.at("dos-d/KEYS.EXE"), fs::copy_options::overwrite_existing);
    return run_in_dosbox(DOS_PROGRAM, words, "", &keys);
}

Outcome Machine::run_in_dosbox(const std::string& program, const std::string& words,
                               const std::string& input, const std::string* typed_keys) {
    const std::string d = scratch_.at("dos-d");
    // A program named by a DOS path ("A:\\...") is run where it is; one named by a host path
    // is copied to D: first.
    const bool dos_path = program.size() > 2 && program[1] == ':';
    const std::string name = dos_path ? program : fs::path(program).filename().string();
    if (!dos_path && name != "ZELKARD.EXE") {
        fs::copy_file(program, scratch_.at("dos-d/" + name), fs::copy_options::overwrite_existing);
    }
    // DOSBox's shell opens a redirection's file before it tests the condition, so every
    // line appends to EL.TXT and only those whose condition holds write a line.
    std::string batch = "@echo off\r\n";
    if (typed_keys != nullptr) {
        batch += "KEYS.EXE " + *typed_keys + "\r\n" + name + " " + words + " > OUT.TXT\r\n";
    } else {
        batch += name + " " + words + " < IN.TXT > OUT.TXT\r\n";
    }
    for (int n = 1; n <= kHighestStatus; ++n) {
        batch +=
            "if errorlevel " + std::to_string(n) + " echo " + std::to_string(n) + ">> EL.TXT\r\n";
    }
    scratch_.write("dos-d/RUN.BAT", Bytes(batch.begin(), batch.end()));
    scratch_.write("dos-d/IN.TXT", Bytes(input.begin(), input.end()));
    fs::remove(scratch_.at("dos-d/OUT.TXT"));
    fs::remove(scratch_.at("dos-d/EL.TXT"));
    const std::string conf =
        "[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
    scratch_.write("dos/mini.conf", Bytes(conf.begin(), conf.end()));

    std::string geometry =
        std::to_string(kSectors) + "," + std::to_string(kHeads) + "," + std::to_string(kCylinders);
    std::string command = "cd " + quoted(scratch_.path()) +
                          " && SDL_VIDEODRIVER=dummy HOME=" + quoted(scratch_.at("home")) +
                          " timeout 300 dosbox -conf " + quoted(scratch_.at("dos/mini.conf")) +
                          " -c " + quoted("mount d " + d);
    if (hard_disk_) {
        const std::string image = scratch_.at("dos/disk.img");
        command += " -c " +
                   quoted(fat_ ? "imgmount c " + image + " -t hdd -size 512," + geometry
                               : "imgmount 2 " + image + " -t hdd -fs none -size 512," + geometry);
    }
    if (floppy_) {
        command += " -c " + quoted("imgmount a " + scratch_.at("dos/floppy.img") + " -t floppy");
    }
    command += " -c d: -c \"call RUN.BAT\" -c exit >/dev/null 2>&1";
    shell(command);

    Outcome outcome;
    const Bytes out = scratch_.read("dos-d/OUT.TXT");
    outcome.out = without_carriage_returns_before_line_ends(std::string(out.begin(), out.end()));
    const Bytes levels = scratch_.read("dos-d/EL.TXT");
    outcome.status = 0;
    for (int n = 1; n <= kHighestStatus; ++n) {
        const std::string line = std::to_string(n) + "\r\n";
        if (std::search(levels.begin(), levels.end(), line.begin(), line.end()) != levels.end()) {
            outcome.status = n;
        }
    }
    return outcome;
}

Outcome Machine::run_hosted(const std::string& words, const std::string& input) {
    cli::RunOptions options;
    std::string word;
    for (char c : words + " ") {
        if (c == ' ') {
            if (!word.empty()) {
                options.arguments.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    // C: is the image's FAT partition, as on DOSBox (none when the disk has no readable
    // partition); D: a folder. DOSBox reports DOS 5.0, started from C:.
    options.environment = {
        {"ZELKARD_DRIVE_D", scratch_.at("hosted-d")},
        {"ZELKARD_DOS_VERSION", "5.00"},
        {"ZELKARD_BOOT_DRIVE", hard_disk_ && fat_ ? "C" : "D"},
    };
    if (hard_disk_) {
        options.environment["ZELKARD_HARDDISK1"] = scratch_.at("hosted-disk.img");
        options.environment["ZELKARD_HARDDISK1_CHS"] = std::to_string(kCylinders) + "/" +
                                                       std::to_string(kHeads) + "/" +
                                                       std::to_string(kSectors);
    }
    if (floppy_) {
        options.environment["ZELKARD_FLOPPY0"] = scratch_.at("hosted-floppy.img");
    }
    options.input = input;
    options.time_limit = std::chrono::seconds(120);
    const cli::RunResult r = cli::run_zelkard(options);
    return Outcome{r.out, r.status};
}

Bytes Machine::dos_image() const {
    return scratch_.read("dos/disk.img");
}

Bytes Machine::hosted_image() const {
    return scratch_.read("hosted-disk.img");
}

std::vector<std::pair<std::string, Bytes>> Machine::dos_files() const {
    return files_of(scratch_.at("dos-d"), kOwnFiles);
}

std::vector<std::pair<std::string, Bytes>> Machine::hosted_files() const {
    return files_of(scratch_.at("hosted-d"), {});
}

Bytes Machine::c_file_of(const std::string& image, const std::string& name) const {
    const std::string copy = "c-file-" + name;
    fs::remove(scratch_.at(copy));
    image_tools::shell("mcopy -n -i " + mtools_image(scratch_.at(image)) + " ::" + quoted(name) +
                       " " + quoted(scratch_.at(copy)));
    return scratch_.read(copy);
}

Bytes Machine::dos_c_file(const std::string& name) const {
    return c_file_of("dos/disk.img", name);
}

Bytes Machine::hosted_c_file(const std::string& name) const {
    return c_file_of("hosted-disk.img", name);
}

std::string Machine::dos_c_attributes(const std::string& name) const {
    return shell("mattrib -i " + mtools_image(scratch_.at("dos/disk.img")) + " ::" + quoted(name));
}

std::string Machine::hosted_c_attributes(const std::string& name) const {
    return shell("mattrib -i " + mtools_image(scratch_.at("hosted-disk.img")) +
                 " ::" + quoted(name));
}

}  // namespace dosbox
