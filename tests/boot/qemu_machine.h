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

// What a longer session needs beyond the boot.
struct QemuSession {
    // With hard_disk: its geometry as "cylinders/heads/sectors" (else QEMU guesses one), and
    // a second hard disk of that geometry, or empty.
    std::string hard_disk_chs;
    std::string second_hard_disk;
    // Whether the images keep what the guest writes (else QEMU runs them as snapshots).
    bool keep_writes = false;
    // A file that receives what the guest writes to its first serial port, or empty (then
    // the PC has no serial port).
    std::string serial;
    int lifetime_seconds = 60;  // QEMU never outlives this, whatever happens here
    // With floppy: a blkdebug rule file that fails some of its reads or writes, and whether
    // the diskette is write-protected.
    std::string floppy_blkdebug;
    bool floppy_read_only = false;
};

class QemuMachine {
public:
    // Starts QEMU; `work` is a directory for the monitor socket, the PID file and the screen.
    QemuMachine(const std::string& work, const QemuBoot& boot,
                const QemuSession& session = QemuSession());
    // Asks QEMU to quit; if it has not ended soon after, ends it by its own PID.
    ~QemuMachine();
    QemuMachine(const QemuMachine&) = delete;
    QemuMachine& operator=(const QemuMachine&) = delete;

    // The 25 rows of the text screen, trailing blanks cut, joined by line ends.
    std::string screen();
    // Reads the screen until it contains `text` or `limit` has passed; answers the last one.
    std::string wait_for(const std::string& text,
                         std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Types `text` at the PC's keyboard by the monitor's sendkey: letters, digits, blanks,
    // the punctuation of DOS names and '\n' (Enter) are known; upper case is typed with
    // Shift. Other keys are named as sendkey names them, by type_key.
    void type(const std::string& text);
    void type_key(const std::string& sendkey_name);
    // Takes the diskette out of drive A:.
    void eject_floppy();
    // Whether QEMU is still running.
    bool running();

private:
    std::string command(const std::string& line);
    void connect_monitor();

    std::string work_;
    pid_t child_ = -1;  // `timeout`, which runs QEMU and bounds its life
    int monitor_ = -1;
};

}  // namespace boot_test
