// The rescue diskette of scripts/make-rescue-floppy booted by SeaBIOS under QEMU, with no DOS,
// beside a hard disk made by sfdisk and mkfs.fat: each command typed at its prompt gives the
// output that the hosted zelkard gives for the same words and answers on copies of the same
// images, and leaves the same first track, the same partition boot sector and the same files
// on both diskettes and both C: drives, with file systems that fsck.fat finds clean. The
// screen's copy on the serial port is what is compared; keys are typed by the monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "tests/boot/qemu_machine.h"
#include "tests/cli/record_files.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/interop/image_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, std::pair<std::string, Bytes>>;  // name -> attributes, bytes

constexpr size_t kSector = 512;
constexpr uint64_t kPartitionOffset = 63 * kSector;
constexpr const char* kPrompt = "ZELKARD> ";

// One answer typed when the output shows `wait_for`; a line (ending in '\n') is echoed by the
// rescue program, a single key is not.
struct Answer {
    std::string wait_for;
    std::string keys;
};

// CR LF turned into LF (a CR alone stays).
std::string lf_only(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
            out += text[i];
        }
    }
    return out;
}

std::string make_rescue_floppy(const cli::ScratchFolder& scratch) {
    const std::string image = scratch.at("RESCUE.IMG");
    dosbox::shell(image_tools::quoted(std::string(SOURCE_DIR) + "/scripts/make-rescue-floppy") +
                  " " + image_tools::quoted(image) + " " + image_tools::quoted(DOS_PROGRAM) + " " +
                  image_tools::quoted(DOS_RESCUE_PROGRAM) + " " +
                  image_tools::quoted(DOS_RESCUE_BOOT) + " >/dev/null");
    return image;
}

// The files of the FAT file system at `offset` in `image`, hidden ones too, with their
// attributes as mattrib shows them.
Files files_of(const cli::ScratchFolder& scratch, const std::string& image, uint64_t offset) {
    const std::string drive =
        image_tools::quoted(image + (offset != 0 ? "@@" + std::to_string(offset) : ""));
    const cli::RunResult list = image_tools::shell("mdir -a -b -i " + drive + " ::");
    Files files;
    size_t start = 0;
    while (start < list.out.size()) {
        size_t end = list.out.find('\n', start);
        if (end == std::string::npos) {
            end = list.out.size();
        }
        std::string path = list.out.substr(start, end - start);
        start = end + 1;
        if (path.rfind("::/", 0) != 0) {
            continue;
        }
        const std::string name = path.substr(3);
        const std::string copy = scratch.at("copy.bin");
        std::filesystem::remove(copy);
        image_tools::shell("mcopy -n -i " + drive + " " + image_tools::quoted("::" + name) + " " +
                           image_tools::quoted(copy));
        const cli::RunResult attributes =
            image_tools::shell("mattrib -i " + drive + " " + image_tools::quoted("::" + name));
        files[name] = {attributes.out.substr(0, attributes.out.find("::")),
                       scratch.read("copy.bin")};
    }
    return files;
}

void expect_clean(const cli::ScratchFolder& scratch, const std::string& image, uint64_t offset) {
    std::string volume = image;
    if (offset != 0) {
        volume = scratch.at("partition.img");
        dosbox::shell("dd if=" + image_tools::quoted(image) + " of=" + image_tools::quoted(volume) +
                      " bs=512 skip=" + std::to_string(offset / kSector) + " status=none");
    }
    const cli::RunResult r = image_tools::shell("fsck.fat -n " + image_tools::quoted(volume));
    EXPECT_EQ(r.status, 0) << image << ": " << r.out;
}

// One PC twice: the rescue diskette booted in QEMU, and the hosted zelkard on copies of the
// same diskette and hard disk as A: and the first hard disk, started from A: under DOS 5.0.
class RescueSession {
public:
    RescueSession(const cli::ScratchFolder& scratch, const std::string& floppy,
                  const std::string& disk)
        : scratch_(scratch) {
        for (const char* side : {"bare", "hosted"}) {
            std::filesystem::copy_file(floppy, floppy_of(side));
            std::filesystem::copy_file(disk, disk_of(side));
        }
        boot_test::QemuBoot boot;
        boot.floppy = floppy_of("bare");
        boot.hard_disk = disk_of("bare");
        boot_test::QemuSession session;
        session.hard_disk_chs = std::to_string(dosbox::kCylinders) + "/" +
                                std::to_string(dosbox::kHeads) + "/" +
                                std::to_string(dosbox::kSectors);
        session.keep_writes = true;
        session.serial = scratch.at("serial.txt");
        session.lifetime_seconds = 240;
        machine_ = std::make_unique<boot_test::QemuMachine>(scratch.folder("qemu"), boot, session);
    }

    std::string floppy_of(const std::string& side) const { return scratch_.at(side + "-a.img"); }
    std::string disk_of(const std::string& side) const { return scratch_.at(side + "-c.img"); }
    boot_test::QemuMachine& machine() { return *machine_; }

    // The serial output from `from` on once it holds `text` (within the time limit); answers
    // where `text` begins, or npos.
    size_t wait_serial(const std::string& text, size_t from) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::ifstream in(scratch_.at("serial.txt"), std::ios::binary);
            serial_.assign(std::istreambuf_iterator<char>(in), {});
            const size_t at = serial_.find(text, from);
            if (at != std::string::npos || std::chrono::steady_clock::now() > deadline) {
                return at;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Types `words` at the prompt and `answers` as their questions appear; answers what the
    // command wrote (LF line ends, the echo of the typed lines taken out).
    std::string run_bare(const std::string& words, const std::vector<Answer>& answers) {
        const size_t prompt = wait_serial(kPrompt, consumed_);
        if (prompt == std::string::npos) {
            ADD_FAILURE() << "no prompt: " << serial_;
            return std::string();
        }
        machine_->type(words + "\n");
        const std::string echo = kPrompt + words + "\r\n";
        const size_t start = wait_serial(echo, prompt);
        EXPECT_EQ(start, prompt) << serial_;
        size_t at = start + echo.size();
        std::vector<std::pair<size_t, size_t>> echoes;  // typed lines: place and length
        for (const Answer& a : answers) {
            const size_t question = wait_serial(a.wait_for, at);
            if (question == std::string::npos) {
                ADD_FAILURE() << "never asked '" << a.wait_for << "': " << serial_.substr(start);
                return std::string();
            }
            at = question + a.wait_for.size();
            machine_->type(a.keys);
            if (!a.keys.empty() && a.keys.back() == '\n') {
                const std::string line = a.keys.substr(0, a.keys.size() - 1) + "\r\n";
                EXPECT_EQ(wait_serial(line, at), at) << serial_.substr(start);
                echoes.emplace_back(at, line.size());
                at += line.size();
            }
        }
        const size_t end = wait_serial(std::string("\r\n") + kPrompt, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the prompt did not come back: " << serial_.substr(start);
            return std::string();
        }
        consumed_ = end + 2;
        std::string out;
        size_t from = start + echo.size();
        for (const auto& [place, length] : echoes) {
            out += serial_.substr(from, place - from);
            from = place + length;
        }
        out += serial_.substr(from, end - from);
        return lf_only(out);
    }

    std::string run_hosted(const std::string& words, const std::vector<Answer>& answers) {
        cli::RunOptions options;
        std::string word;
        for (char c : words + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                options.arguments.push_back(word);
                word.clear();
            }
        }
        for (const Answer& a : answers) {
            options.input += a.keys;
        }
        options.environment = {
            {"ZELKARD_HARDDISK1", disk_of("hosted")},
            // SeaBIOS keeps the last cylinder out of what INT 13h 08h answers.
            {"ZELKARD_HARDDISK1_CHS", std::to_string(dosbox::kCylinders - 1) + "/" +
                                          std::to_string(dosbox::kHeads) + "/" +
                                          std::to_string(dosbox::kSectors)},
            {"ZELKARD_FLOPPY0", floppy_of("hosted")},
            {"ZELKARD_DOS_VERSION", "5.00"},
            {"ZELKARD_BOOT_DRIVE", "A"},
        };
        options.time_limit = std::chrono::seconds(120);
        // The screen shows standard error where it is written: after the output here.
        const cli::RunResult r = cli::run_zelkard(options);
        return r.out + r.err;
    }

    // Both sides agree on the disks: the hard disk's first track and partition boot sector,
    // every file of both FAT file systems, and fsck.fat finds all four clean.
    void expect_same_disks() {
        const Bytes bare = scratch_.read("bare-c.img");
        const Bytes hosted = scratch_.read("hosted-c.img");
        ASSERT_EQ(bare.size(), hosted.size());
        const long boot_areas = long(kPartitionOffset + kSector);
        EXPECT_TRUE(std::equal(bare.begin(), bare.begin() + boot_areas, hosted.begin()))
            << "the first track or the partition's boot sector differ";
        EXPECT_TRUE(files_of(scratch_, floppy_of("bare"), 0) ==
                    files_of(scratch_, floppy_of("hosted"), 0))
            << "the diskettes' files differ";
        EXPECT_TRUE(files_of(scratch_, disk_of("bare"), kPartitionOffset) ==
                    files_of(scratch_, disk_of("hosted"), kPartitionOffset))
            << "the files of C: differ";
        for (const char* side : {"bare", "hosted"}) {
            expect_clean(scratch_, floppy_of(side), 0);
            expect_clean(scratch_, disk_of(side), kPartitionOffset);
        }
    }

    // Zeros the first sector of both hard disks, as a virus or a slip of fdisk leaves it.
    void wipe_master_boot_records() {
        for (const char* side : {"bare", "hosted"}) {
            dosbox::shell("dd if=/dev/zero of=" + image_tools::quoted(disk_of(side)) +
                          " bs=512 count=1 conv=notrunc status=none");
        }
    }

private:
    const cli::ScratchFolder& scratch_;
    std::unique_ptr<boot_test::QemuMachine> machine_;
    std::string serial_;
    size_t consumed_ = 0;
};

struct CommandCase {
    const char* words;
    std::vector<Answer> answers;
    bool wipe_first;       // the master boot record is zeroed before the command
    const char* expected;  // a line the output holds
};

TEST(DosRescueBootTest, EveryCommandAtThePromptAsTheHostedZelkardRunsIt) {
    cli::ScratchFolder scratch;
    const std::string floppy = make_rescue_floppy(scratch);
    const std::string disk = scratch.at("disk.img");
    dosbox::make_hard_disk(disk);
    RescueSession pc(scratch, floppy, disk);

    const std::string file_question = "name of the rescue file: ";
    const CommandCase cases[] = {
        {"save c:", {{file_question, "a:\\track.sav\n"}}, false, "Read MBR @ Drive: 80"},
        {"INSTALL", {}, false, "Read BS  @ Drive: 80"},
        {"RESCUE CREATE A:", {}, false, "Creating rescue file of critical areas."},
        {"FIND", {}, true, "Found: MBR"},
        {"REPAIR C:",
         {{file_question, "A:\\REPAIR.SAV\n"}, {"repair the disk? ", "Y"}},
         false,
         "Finished writing the new Master Boot Record."},
        {"UNDO C:", {{file_question, "A:\\REPAIR.SAV\n"}}, false, "Drive successfully restored!"},
        {"RESCUE RESTORE", {{file_question, "A:\\RESCUE.DAT\n"}}, true, "Writing MBR drive 80"},
        {"ZELKARD undo c:",
         {{file_question, "A:\\MISSING.SAV\n"}},
         false,
         "Error opening 'A:\\MISSING.SAV'"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.words);
        if (c.wipe_first) {
            pc.wipe_master_boot_records();
        }
        const std::string bare = pc.run_bare(c.words, c.answers);
        std::string hosted_words = c.words;
        if (hosted_words.rfind("ZELKARD ", 0) == 0) {
            hosted_words.erase(0, 8);  // the prompt takes the program's name as DOS does
        }
        const std::string hosted = pc.run_hosted(hosted_words, c.answers);
        EXPECT_EQ(bare, hosted);
        EXPECT_NE(bare.find(c.expected), std::string::npos) << bare;
        pc.expect_same_disks();
    }
    const Files files = files_of(scratch, pc.floppy_of("bare"), 0);
    for (const char* name : {"ZELKARD.EXE", "READ.ME", "TRACK.SAV", "RESCUE.DAT", "REPAIR.SAV"}) {
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    EXPECT_EQ(files_of(scratch, pc.disk_of("bare"), kPartitionOffset).count("VELDOR.SYS"), 1u);
}

TEST(DosRescueBootTest, LineEditingAndTheRestartFromTheHardDisk) {
    cli::ScratchFolder scratch;
    const std::string floppy = make_rescue_floppy(scratch);
    const std::string disk = scratch.at("disk.img");
    dosbox::make_hard_disk(disk);
    RescueSession pc(scratch, floppy, disk);
    ASSERT_NE(pc.wait_serial(kPrompt, 0), std::string::npos);
    const std::string start = lf_only(pc.machine().wait_for(kPrompt));
    EXPECT_NE(start.find("ZELKARD Maintenance Utility   Version 2.53\n"), std::string::npos)
        << start;
    EXPECT_NE(start.find("An empty line\nor EXIT restarts the PC."), std::string::npos) << start;

    // "EXIY", Backspace, "T": EXIT, as the line was corrected.
    pc.machine().type("EXIY");
    pc.machine().type_key("backspace");
    pc.machine().type("T\n");
    const std::string question =
        "Take the diskette out of drive A: and press a key to start the PC from its hard disk.";
    ASSERT_NE(pc.wait_serial(question, 0), std::string::npos);
    pc.machine().eject_floppy();
    pc.machine().type(" ");
    EXPECT_NE(pc.machine().wait_for("Booting from Hard Disk").find("Booting from Hard Disk"),
              std::string::npos);
}

}  // namespace
