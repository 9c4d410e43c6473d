// zelkard asked to stop (SIGTERM, SIGINT) at every write it makes to a real disk image, and
// two runs on one image. The image is made by sfdisk and mkfs.fat; the run waits at its write
// gate (ZELKARD_TEST_WRITE_GATE, a socket) before each write to a disk, so that the test sends
// the signal exactly there and lets the write go on, without any timing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fat_images.h"
#include "tests/cli/record_files.h"

namespace {

using fat_images::kPartitionStart;
using fat_images::must;
using fat_images::volume;
using image_tools::quoted;
using record_files::Bytes;
using testing::HasSubstr;

constexpr int kGateFd = 5;  // the child's end of the gate
using fat_images::kActiveFat16;

// A zelkard run held at its write gate. Its output goes to `output_file`, or to a pipe the
// test reads when that is empty; with hold_input its standard input stays open after `input`
// until finish().
class GatedRun {
public:
    GatedRun(const std::map<std::string, std::string>& settings,
             const std::vector<std::string>& words, const std::string& input,
             const std::string& output_file, bool hold_input = false) {
        int gate[2];
        int in[2];
        int out_pipe[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gate) != 0 ||
            ::pipe2(in, O_CLOEXEC) != 0 ||
            (output_file.empty() && ::pipe2(out_pipe, O_CLOEXEC) != 0)) {
            std::abort();
        }
        std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                        "ZELKARD_TEST_WRITE_GATE=" + std::to_string(kGateFd)};
        for (const auto& [name, value] : settings) {
            env.push_back(name + "=" + value);
        }
        std::vector<std::string> argv = {cli::zelkard_path()};
        argv.insert(argv.end(), words.begin(), words.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            const int out = output_file.empty()
                                ? out_pipe[1]
                                : ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            if (gate[1] == kGateFd) {
                ::fcntl(kGateFd, F_SETFD, 0);
            } else {
                ::dup2(gate[1], kGateFd);  // dup2 clears close-on-exec on the copy
            }
            std::vector<char*> args;
            for (std::string& a : argv) {
                args.push_back(a.data());
            }
            args.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& e : env) {
                envp.push_back(e.data());
            }
            envp.push_back(nullptr);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(gate[1]);
        ::close(in[0]);
        if (out_pipe[1] >= 0) {
            ::close(out_pipe[1]);
        }
        gate_ = gate[0];
        output_ = out_pipe[0];
        if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
            std::abort();
        }
        input_ = in[1];
        if (!hold_input) {
            close_input();
        }
    }
    GatedRun(const GatedRun&) = delete;
    GatedRun& operator=(const GatedRun&) = delete;
    ~GatedRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(gate_);
        close_input();
        if (output_ >= 0) {
            ::close(output_);
        }
    }

    // Reads the output pipe until `text` has appeared; false when the output ended first.
    bool wait_for_output(const std::string& text) {
        std::string seen;
        char buffer[256];
        while (seen.find(text) == std::string::npos) {
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 60000) != 1) {
                ADD_FAILURE() << "the run is stuck";
                return false;
            }
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            seen.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    void close_input() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }

    // Waits for the run to reach its next write; false when it ended instead. A run that
    // neither writes nor ends within a minute is stuck: it fails the test.
    bool at_gate() {
        pollfd p{gate_, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1) {
            ADD_FAILURE() << "the run is stuck";
            return false;
        }
        char byte = 0;
        return ::read(gate_, &byte, 1) == 1;
    }
    // Lets the write the run waits at go on.
    void pass() {
        const char byte = 'g';
        if (::write(gate_, &byte, 1) != 1) {
            // the run has ended meanwhile: nothing waits for the byte
        }
    }
    void signal(int number) { ::kill(pid_, number); }

    // Lets every further write pass and waits for the end; answers the wait status.
    int finish() {
        close_input();
        while (at_gate()) {
            pass();
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int gate_ = -1;
    int input_ = -1;
    int output_ = -1;
};

std::string output_of(const std::string& file) {
    const Bytes bytes = record_files::read_bytes(file);
    return std::string(bytes.begin(), bytes.end());
}

class InterruptedWritesTest : public testing::Test {
protected:
    std::map<std::string, std::string> disk(const std::string& image) const {
        return {{"ZELKARD_HARDDISK1", image}, {"ZELKARD_HARDDISK1_CHS", fat_images::kGeometry}};
    }

    // A file of the partition, read by mtools; "missing" when there is none.
    std::string c_file(const std::string& image, const std::string& name) {
        const std::string copy = dir_.at("c-file");
        std::filesystem::remove(copy);
        const cli::RunResult r = image_tools::shell("mcopy -n -i " + volume(image, true) +
                                                    " ::" + quoted(name) + " " + quoted(copy));
        if (r.status != 0) {
            return "missing";
        }
        return output_of(copy);
    }

    // Runs `words` with a signal at its `nth` write (0: none); answers the number of writes
    // the run made, when it ran without a signal.
    int run_with_signal(const std::map<std::string, std::string>& settings,
                        const std::vector<std::string>& words, const std::string& input, int nth,
                        int number) {
        GatedRun run(settings, words, input, dir_.at("out.txt"));
        int writes = 0;
        while (run.at_gate()) {
            ++writes;
            if (writes == nth) {
                run.signal(number);
            }
            run.pass();
        }
        const int status = run.finish();
        if (nth == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << status << output_of(dir_.at("out.txt"));
        } else {
            // The request is acted on: at once, or at the end of the writes it came during.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number)
                << status << output_of(dir_.at("out.txt"));
        }
        return writes;
    }

    cli::ScratchFolder dir_;
};

// INSTALL over an old C:\VELDOR.SYS, stopped at each of its writes: the file is the old record
// or the new one, whole; no temporary file is left; fsck.fat finds the file system sound.
TEST_F(InterruptedWritesTest, InstallStoppedAtEveryWriteLeavesTheOldOrTheNewRecord) {
    const std::string made = fat_images::hard_disk(dir_, "made.img", kActiveFat16, "-F 16 -s 4");
    {
        GatedRun first(disk(made), {"INSTALL"}, "", dir_.at("out.txt"));
        ASSERT_TRUE(WIFEXITED(first.finish()));
    }
    const std::string old_record = c_file(made, "VELDOR.SYS");
    ASSERT_EQ(old_record.size(), 2048u) << output_of(dir_.at("out.txt"));
    // A changed master boot record (in its boot code) makes the next record differ.
    Bytes mbr = record_files::sector_of(made, 0);
    mbr[20] ^= 0xFF;
    record_files::put_sector(made, 0, mbr);

    const std::string image = dir_.at("hd.img");
    std::filesystem::copy_file(made, image, std::filesystem::copy_options::overwrite_existing);
    const int writes = run_with_signal(disk(image), {"INSTALL"}, "", 0, 0);
    const std::string new_record = c_file(image, "VELDOR.SYS");
    ASSERT_EQ(new_record.size(), 2048u);
    ASSERT_NE(new_record, old_record);
    ASSERT_GE(writes, 6);  // the copy, its attributes, renames, delete, attributes

    for (int nth = 1; nth <= writes; ++nth) {
        const int number = nth % 2 != 0 ? SIGTERM : SIGINT;
        SCOPED_TRACE("signal " + std::to_string(number) + " at write " + std::to_string(nth));
        std::filesystem::copy_file(made, image, std::filesystem::copy_options::overwrite_existing);
        run_with_signal(disk(image), {"INSTALL"}, "", nth, number);
        const std::string now = c_file(image, "VELDOR.SYS");
        EXPECT_TRUE(now == old_record || now == new_record) << now.size() << " bytes";
        EXPECT_EQ(c_file(image, "ZELKNEW.$$$"), "missing");
        EXPECT_EQ(c_file(image, "ZELKOLD.$$$"), "missing");
        EXPECT_EQ(fat_images::fsck_status(dir_, image, true), 0);
    }
}

// RESCUE RESTORE stopped at each of its sector writes: the master boot record and the
// partition's boot sector are both restored, never one without the other.
TEST_F(InterruptedWritesTest, RescueRestoreStoppedAtEveryWriteRestoresEverySector) {
    const std::string made = fat_images::hard_disk(dir_, "made.img", kActiveFat16, "-F 16 -s 4");
    const Bytes mbr = record_files::sector_of(made, 0);
    const Bytes boot_sector = record_files::sector_of(made, kPartitionStart);
    const std::string folder = dir_.folder("d");
    auto settings = disk(made);
    settings["ZELKARD_DRIVE_D"] = folder;
    {
        GatedRun create(settings, {"RESCUE", "CREATE", "D:\\RESCUE.DAT"}, "", dir_.at("out.txt"));
        ASSERT_TRUE(WIFEXITED(create.finish()));
    }
    ASSERT_TRUE(std::filesystem::exists(folder + "/RESCUE.DAT"));
    const Bytes wiped(512, 0);
    record_files::put_sector(made, 0, wiped);
    record_files::put_sector(made, kPartitionStart, wiped);

    const std::string image = dir_.at("hd.img");
    settings["ZELKARD_HARDDISK1"] = image;
    std::filesystem::copy_file(made, image, std::filesystem::copy_options::overwrite_existing);
    const int writes = run_with_signal(settings, {"RESCUE", "RESTORE"}, "D:\\RESCUE.DAT\n", 0, 0);
    ASSERT_EQ(record_files::sector_of(image, 0), mbr);
    ASSERT_EQ(record_files::sector_of(image, kPartitionStart), boot_sector);
    ASSERT_EQ(writes, 5);  // four passes over the master boot record, one boot sector

    for (int nth = 1; nth <= writes; ++nth) {
        for (int number : {SIGINT, SIGTERM}) {
            SCOPED_TRACE("signal " + std::to_string(number) + " at write " + std::to_string(nth));
            std::filesystem::copy_file(made, image,
                                       std::filesystem::copy_options::overwrite_existing);
            run_with_signal(settings, {"RESCUE", "RESTORE"}, "D:\\RESCUE.DAT\n", nth, number);
            EXPECT_EQ(record_files::sector_of(image, 0), mbr);
            EXPECT_EQ(record_files::sector_of(image, kPartitionStart), boot_sector);
        }
    }
}

// A second run on an image that a run holds is refused at its start, naming the image; so is
// a run that would only read it. Two runs that only read share it.
TEST_F(InterruptedWritesTest, ASecondRunOnAnImageInUseIsRefused) {
    const std::string image = fat_images::hard_disk(dir_, "hd.img", kActiveFat16, "-F 16 -s 4");
    const std::string floppy = dir_.at("fd.img");
    must("mkfs.fat -C " + quoted(floppy) + " 1440 >/dev/null");
    {
        GatedRun first(disk(image), {"INSTALL"}, "", dir_.at("first.txt"));
        ASSERT_TRUE(first.at_gate());  // it holds the disk, and waits before its first write

        cli::RunOptions options;
        options.environment = disk(image);
        options.arguments = {"INSTALL"};
        cli::RunResult second = cli::run_zelkard(options);
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err,
                  "zelkard: ZELKARD_HARDDISK1: '" + image + "' is in use by another program\n");

        // As a floppy image, and write-protected (so only read): refused as well.
        ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
        options.environment = {{"ZELKARD_FLOPPY0", floppy},
                               {"ZELKARD_HARDDISK1", image},
                               {"ZELKARD_HARDDISK1_CHS", fat_images::kGeometry}};
        options.arguments = {"SAVE", "A:"};
        second = cli::run_zelkard(options);
        EXPECT_EQ(second.status, 1);
        EXPECT_THAT(second.err, HasSubstr("'" + image + "' is in use by another program"));

        first.pass();
        const int status = first.finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The image is free again once the run has ended; two runs that only read share it (the
    // first waits for a file name meanwhile).
    GatedRun reader(disk(image), {"SAVE", "C:"}, "", "", true);
    ASSERT_TRUE(reader.wait_for_output("name of the rescue file: "));
    cli::RunOptions options;
    options.environment = disk(image);
    options.arguments = {"FIND"};
    const cli::RunResult other = cli::run_zelkard(options);
    EXPECT_THAT(other.err, testing::Not(HasSubstr("in use")));
    EXPECT_THAT(other.out, HasSubstr("Searching"));
    reader.finish();
    ASSERT_EQ(::chmod(image.c_str(), 0644), 0);

    // One image given as two disks of one run would be written twice over: refused as well.
    cli::RunOptions twice;
    twice.environment = disk(image);
    twice.environment["ZELKARD_HARDDISK2"] = image;
    twice.environment["ZELKARD_HARDDISK2_CHS"] = fat_images::kGeometry;
    twice.arguments = {"INSTALL"};
    const cli::RunResult both = cli::run_zelkard(twice);
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err,
              "zelkard: ZELKARD_HARDDISK2: '" + image + "' is in use by another program\n");
}

// mcopy that answers success for a file it wrote only in part (as mcopy did on a block device:
// "write in copy: Invalid argument", status 0): INSTALL reads the copy back, reports the
// failed write and keeps the old C:\VELDOR.SYS.
TEST_F(InterruptedWritesTest, AWriteMcopyCallsDoneButCutIsAFailedWrite) {
    const std::string image = fat_images::hard_disk(dir_, "hd.img", kActiveFat16, "-F 16 -s 4");
    {
        GatedRun first(disk(image), {"INSTALL"}, "", dir_.at("out.txt"));
        ASSERT_TRUE(WIFEXITED(first.finish()));
    }
    const std::string old_record = c_file(image, "VELDOR.SYS");
    ASSERT_EQ(old_record.size(), 2048u);
    Bytes mbr = record_files::sector_of(image, 0);
    mbr[20] ^= 0xFF;
    record_files::put_sector(image, 0, mbr);

    const std::string tools = dir_.folder("tools");
    const std::string cut = dir_.at("cut");
    record_files::write_bytes(tools + "/mcopy", [&] {
        const std::string script =
            "#!/bin/bash\nargs=()\nfor a in \"$@\"; do\n"
            "  if [ \"$a\" = /dev/fd/4 ]; then head -c 7 /dev/fd/4 > " +
            quoted(cut) + "; args+=(" + quoted(cut) +
            "); else args+=(\"$a\"); fi\n"
            "done\n/usr/bin/mcopy \"${args[@]}\"\nexit 0\n";
        return Bytes(script.begin(), script.end());
    }());
    ASSERT_EQ(::chmod((tools + "/mcopy").c_str(), 0755), 0);

    cli::RunOptions options;
    options.environment = disk(image);
    options.environment["PATH"] = tools + ":/usr/bin:/bin";
    options.arguments = {"INSTALL"};
    options.time_limit = std::chrono::seconds(60);
    const cli::RunResult r = cli::run_zelkard(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, testing::EndsWith("Error writing 'C:\\VELDOR.SYS'\n"));
    EXPECT_EQ(r.err, "Reason: what was written reads back differently\n");
    EXPECT_EQ(c_file(image, "VELDOR.SYS"), old_record);
    EXPECT_EQ(c_file(image, "ZELKNEW.$$$"), "missing");
    EXPECT_EQ(fat_images::fsck_status(dir_, image, true), 0);
}

}  // namespace
