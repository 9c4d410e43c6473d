// A PC under QEMU with SeaBIOS that boots a disk or diskette image; its text screen is read
// from video memory through the QEMU monitor.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace boot_test {

struct QemuBoot {
    std::string hard_disk;  // raw image as the first IDE disk (boot from it), or empty
    std::string floppy;     // raw image as floppy A: (boot from it), or empty
    std::string blkdebug;   // with hard_disk: a blkdebug rule file that fails some reads
};

class QemuMachine {
public:
    // Starts QEMU; `work` is a directory for the monitor socket, the PID file and the screen.
    QemuMachine(const std::string& work, const QemuBoot& boot);
    // Asks QEMU to quit; if it has not ended soon after, ends it by its own PID.
    ~QemuMachine();
    QemuMachine(const QemuMachine&) = delete;
    QemuMachine& operator=(const QemuMachine&) = delete;

    // The 25 rows of the text screen, trailing blanks cut, joined by line ends.
    std::string screen();
    // Reads the screen until it contains `text` or `limit` has passed; answers the last one.
    std::string wait_for(const std::string& text,
                         std::chrono::milliseconds limit = std::chrono::seconds(15));

private:
    std::string command(const std::string& line);
    void connect_monitor();

    std::string work_;
    pid_t child_ = -1;  // `timeout`, which runs QEMU and bounds its life
    int monitor_ = -1;
};

}  // namespace boot_test
