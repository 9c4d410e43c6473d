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

using record_files::kSector;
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
    // `diskette` sets how the diskette fails, if it does; `second_disk` is the second hard
    // disk's image, or empty. `partitions` are the FAT partitions (disk 1 or 2, the offset)
    // whose files are compared.
    RescueSession(const cli::ScratchFolder& scratch, const std::string& floppy,
                  const std::string& disk,
                  const boot_test::QemuSession& diskette = boot_test::QemuSession(),
                  const std::string& second_disk = std::string(),
                  std::vector<std::pair<int, uint64_t>> partitions = {{1, kPartitionOffset}})
        : scratch_(scratch), second_(!second_disk.empty()), partitions_(std::move(partitions)) {
        for (const char* side : {"bare", "hosted"}) {
            std::filesystem::copy_file(floppy, floppy_of(side));
            std::filesystem::copy_file(disk, disk_of(side));
            if (second_) {
                std::filesystem::copy_file(second_disk, disk_of(side, 2));
            }
        }
        boot_test::QemuBoot boot;
        boot.floppy = floppy_of("bare");
        boot.hard_disk = disk_of("bare");
        boot_test::QemuSession session = diskette;
        session.hard_disk_chs = std::to_string(dosbox::kCylinders) + "/" +
                                std::to_string(dosbox::kHeads) + "/" +
                                std::to_string(dosbox::kSectors);
        if (second_) {
            session.second_hard_disk = disk_of("bare", 2);
        }
        session.keep_writes = true;
        session.serial = scratch.at("serial.txt");
        session.lifetime_seconds = 240;
        machine_ = std::make_unique<boot_test::QemuMachine>(scratch.folder("qemu"), boot, session);
    }

    std::string floppy_of(const std::string& side) const { return scratch_.at(side + "-a.img"); }
    std::string disk_of(const std::string& side, int number = 1) const {
        return scratch_.at(side + "-disk" + std::to_string(number) + ".img");
    }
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
        if (start != prompt) {
            ADD_FAILURE() << "the typed words were not echoed at the prompt: " << serial_;
            return std::string();
        }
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
        if (second_) {
            options.environment["ZELKARD_HARDDISK2"] = disk_of("hosted", 2);
            options.environment["ZELKARD_HARDDISK2_CHS"] =
                options.environment["ZELKARD_HARDDISK1_CHS"];
        }
        options.time_limit = std::chrono::seconds(120);
        // The screen shows standard error where it is written: after the output here.
        const cli::RunResult r = cli::run_zelkard(options);
        return r.out + r.err;
    }

    // Both sides agree on the disks: the hard disks' first tracks and partition boot sectors,
    // every file of the diskettes and of the FAT partitions, and fsck.fat finds them clean.
    void expect_same_disks() {
        for (int number = 1; number <= (second_ ? 2 : 1); ++number) {
            const Bytes bare = record_files::read_bytes(disk_of("bare", number));
            const Bytes hosted = record_files::read_bytes(disk_of("hosted", number));
            ASSERT_EQ(bare.size(), hosted.size());
            EXPECT_TRUE(
                std::equal(bare.begin(), bare.begin() + long(kPartitionOffset), hosted.begin()))
                << "the first track of hard disk " << number << " differs";
        }
        EXPECT_TRUE(files_of(scratch_, floppy_of("bare"), 0) ==
                    files_of(scratch_, floppy_of("hosted"), 0))
            << "the diskettes' files differ";
        for (const char* side : {"bare", "hosted"}) {
            expect_clean(scratch_, floppy_of(side), 0);
        }
        for (const auto& [number, offset] : partitions_) {
            const Bytes bare = scratch_.read_at(
                std::filesystem::path(disk_of("bare", number)).filename(), offset, kSector);
            const Bytes hosted = scratch_.read_at(
                std::filesystem::path(disk_of("hosted", number)).filename(), offset, kSector);
            EXPECT_TRUE(bare == hosted) << "a partition boot sector differs";
            EXPECT_TRUE(files_of(scratch_, disk_of("bare", number), offset) ==
                        files_of(scratch_, disk_of("hosted", number), offset))
                << "the files of the partition at " << offset << " of disk " << number << " differ";
            for (const char* side : {"bare", "hosted"}) {
                expect_clean(scratch_, disk_of(side, number), offset);
            }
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
    bool second_ = false;
    std::vector<std::pair<int, uint64_t>> partitions_;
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
        {"/?", {}, false, "/?                  Shows this help."},
        {"save c:", {{file_question, "a:\\track.sav\n"}}, false, "Read MBR @ Drive: 80"},
        {"INSTALL", {}, false, "Read BS  @ Drive: 80"},
        {"RESCUE CREATE A:", {}, false, "Creating rescue file of critical areas."},
        // C:\VELDOR.SYS is there now: replaced by a new file under a temporary name, renamed.
        {"INSTALL", {}, false, "Read BS  @ Drive: 80"},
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
        std::string hosted = pc.run_hosted(hosted_words, c.answers);
        // The help of the hosted PC ends with its settings, which the rescue PC has not.
        const size_t settings = hosted.find("\nSettings of this PC");
        if (c.words == std::string("/?") && settings != std::string::npos) {
            hosted.erase(settings);
        }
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

uint16_t le16(const Bytes& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// SAVE C: to a diskette that takes no writes, and to one whose writes fail at one sector in
// the middle of the new file: the command reports the error, and the diskette's file system is
// what it was (write-protected: every byte) or at least clean with its files whole.
TEST(DosRescueBootTest, ADisketteWriteThatFailsIsReportedAndLeavesItClean) {
    cli::ScratchFolder scratch;
    const std::string floppy = make_rescue_floppy(scratch);
    const std::string disk = scratch.at("disk.img");
    dosbox::make_hard_disk(disk);
    const Bytes image = scratch.read("RESCUE.IMG");
    // The first sector after the files there: one cluster a sector on this diskette.
    const uint32_t data_start =
        le16(image, 14) + image[16] * le16(image, 22) + le16(image, 17) * 32 / kSector;
    const Files before = files_of(scratch, floppy, 0);
    uint32_t used = 0;
    for (const auto& [name, file] : before) {
        used += static_cast<uint32_t>((file.second.size() + kSector - 1) / kSector);
    }
    const std::string rule =
        "[inject-error]\nevent = \"none\"\niotype = \"write\"\nerrno = "
        "\"5\"\nonce = \"off\"\nsector = \"" +
        std::to_string(data_start + used + 10) + "\"\n";
    const std::string rules =
        scratch.write("floppy.conf", std::vector<uint8_t>(rule.begin(), rule.end()));

    struct FailureCase {
        const char* name;
        bool read_only;
        const char* expected;
    };
    const FailureCase cases[] = {
        {"write-protected", true, "Error opening 'A:\\TRACK.SAV'\nReason: Permission denied\n"},
        {"a sector that cannot be written", false, "Error writing 'A:\\TRACK.SAV'"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        boot_test::QemuSession diskette;
        diskette.floppy_read_only = c.read_only;
        diskette.floppy_blkdebug = c.read_only ? std::string() : rules;
        for (const char* side : {"bare", "hosted"}) {
            std::filesystem::remove(scratch.at(std::string(side) + "-a.img"));
            std::filesystem::remove(scratch.at(std::string(side) + "-disk1.img"));
        }
        std::filesystem::remove(scratch.at("serial.txt"));
        std::string out;
        {
            RescueSession pc(scratch, floppy, disk, diskette);
            out = pc.run_bare("SAVE C:", {{"name of the rescue file: ", "A:\\TRACK.SAV\n"}});
        }
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        expect_clean(scratch, scratch.at("bare-a.img"), 0);
        const Files after = files_of(scratch, scratch.at("bare-a.img"), 0);
        for (const auto& [name, file] : before) {
            EXPECT_TRUE(after.count(name) == 1 && after.at(name) == file) << name;
        }
        if (c.read_only) {
            EXPECT_TRUE(scratch.read("bare-a.img") == image);
        }
    }
}

// Two hard disks, the first with an inactive and an active FAT partition, the second with one:
// C: is the first disk's active partition, D: the second disk's, E: the first disk's other
// one, as DOS gives the letters; files typed for each letter land there on both sides.
TEST(DosRescueBootTest, TheDrivesOfTwoHardDisksInDosOrder) {
    cli::ScratchFolder scratch;
    const std::string floppy = make_rescue_floppy(scratch);
    const std::string first = scratch.at("first.img");
    const uint64_t sectors = uint64_t{dosbox::kCylinders} * dosbox::kHeads * dosbox::kSectors;
    const uint64_t second_start = 15 * dosbox::kHeads * dosbox::kSectors;
    const std::string path = image_tools::quoted(first);
    dosbox::shell(
        "truncate -s " + std::to_string(sectors * kSector) + " " + path +
        " && printf 'start=63, size=" + std::to_string(second_start - 63) +
        ", type=6\\nstart=" + std::to_string(second_start) + ", type=6, bootable\\n' | sfdisk -q " +
        path + " && mkfs.fat -F 16 -s 2 -h 63 --offset 63 " + path + " " +
        std::to_string((second_start - 63) / 2) + " >/dev/null && mkfs.fat -F 16 -s 2 -h " +
        std::to_string(second_start) + " --offset " + std::to_string(second_start) + " " + path +
        " " + std::to_string((sectors - second_start) / 2) + " >/dev/null");
    const std::string second = scratch.at("second.img");
    dosbox::make_hard_disk(second);
    const uint64_t active = second_start * kSector;
    RescueSession pc(scratch, floppy, first, boot_test::QemuSession(), second,
                     {{1, kPartitionOffset}, {1, active}, {2, kPartitionOffset}});

    const std::string file_question = "name of the rescue file: ";
    const CommandCase cases[] = {
        {"SAVE C:", {{file_question, "C:\\ONE.SAV\n"}}, false, "Read MBR @ Drive: 80"},
        {"SAVE D:",
         {{file_question, "D:\\TWO.SAV\n"}},
         false,
         "Performing SAVE of the physical hard drive 2."},
        {"SAVE C:", {{file_question, "E:\\THREE.SAV\n"}}, false, "Read MBR @ Drive: 80"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string bare = pc.run_bare(c.words, c.answers);
        EXPECT_EQ(bare, pc.run_hosted(c.words, c.answers));
        EXPECT_NE(bare.find(c.expected), std::string::npos) << bare;
        pc.expect_same_disks();
    }
    EXPECT_EQ(files_of(scratch, pc.disk_of("bare", 1), active).count("ONE.SAV"), 1u);
    EXPECT_EQ(files_of(scratch, pc.disk_of("bare", 2), kPartitionOffset).count("TWO.SAV"), 1u);
    EXPECT_EQ(files_of(scratch, pc.disk_of("bare", 1), kPartitionOffset).count("THREE.SAV"), 1u);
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

    // A line holds 127 characters; a key more is refused with a beep. The word is no command:
    // the usage pages, which wait for a key.
    pc.machine().type(std::string(130, 'x') + "\n");
    const std::string full = std::string(kPrompt) + std::string(127, 'x') + "\a\a\a\r\n";
    const size_t echoed = pc.wait_serial(full, 0);
    ASSERT_NE(echoed, std::string::npos);
    ASSERT_NE(pc.wait_serial("\r\nUsage:", echoed), std::string::npos);
    const size_t pause = pc.wait_serial("Press <Enter>\r\n", echoed);
    ASSERT_NE(pause, std::string::npos);
    pc.machine().type("\n");
    ASSERT_NE(pc.wait_serial(kPrompt, pause), std::string::npos);

    // Ctrl-C at a question ends the command, as DOS ends a program; the prompt comes back
    // and the next command runs as ever.
    pc.machine().type("save c:\n");
    const size_t asked = pc.wait_serial("name of the rescue file: ", pause);
    ASSERT_NE(asked, std::string::npos);
    pc.machine().type_key("ctrl-c");
    const size_t stopped = pc.wait_serial("^C\r\n\r\nZELKARD> ", asked);
    ASSERT_NE(stopped, std::string::npos);

    // "EXIY", Backspace, "T": EXIT, as the line was corrected.
    pc.machine().type("EXIY");
    pc.machine().type_key("backspace");
    pc.machine().type("T\n");
    const std::string question =
        "Take the diskette out of drive A: and press a key to start the PC from its hard disk.";
    ASSERT_NE(pc.wait_serial(question, stopped), std::string::npos);
    pc.machine().eject_floppy();
    pc.machine().type(" ");
    EXPECT_NE(pc.machine().wait_for("Booting from Hard Disk").find("Booting from Hard Disk"),
              std::string::npos);
}

}  // namespace
