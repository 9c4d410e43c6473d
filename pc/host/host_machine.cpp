// The hosted machine's lifecycle: the one machine of the process, its start from the
// environment, its write gate, and its close.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "pc/host/disk_read_ahead.h"
#include "pc/host/host_fat_drive.h"
#include "pc/host/host_mtools.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_pc.h"

namespace pc::host {

HostMachine& machine() {
    static HostMachine m;
    return m;
}

void image_changed_outside_bios(HostDisk& disk, ImageChange change) {
    ++disk.outside_writes;
    invalidate_read_ahead();  // the block read ahead may hold the bytes from before
    forget_mtools_answers(change);
}

void pass_write_gate() {
    const int fd = machine().write_gate_fd;
    if (fd < 0) {
        return;
    }
    char byte = 'w';
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

void close_machine() {
    invalidate_read_ahead();  // a descriptor number may come back for another disk
    forget_mtools_answers();
    fat_forget_open_files();  // they point into the disks
    HostMachine& m = machine();
    for (FloppyUnit& f : m.floppies) {
        if (f.disk && f.disk->fd >= 0) {
            ::close(f.disk->fd);
        }
    }
    for (HostDisk& d : m.hard_disks) {
        if (d.fd >= 0) {
            ::close(d.fd);
        }
    }
    for (DosDrive& d : m.drives) {
        if (d.root_fd >= 0) {
            ::close(d.root_fd);
        }
    }
    m = HostMachine();
}

namespace {

// Standard input, output and error that are closed at start are opened on /dev/null first, so
// that no image or file ever gets one of their numbers and receives the console's text.
void fill_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {
                ::close(opened);  // cannot happen: the lowest free number is fd
            }
        }
    }
}

}  // namespace

void start(int, char**) {
    fill_standard_descriptors();
    // A console that goes away, or a file that reaches the size limit, never interrupts disk
    // work: the write that fails answers its error instead.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    const std::string problem = configure(environment_settings());
    if (!problem.empty()) {
        const std::string line = "zelkard: " + problem + "\n";
        if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // nothing more can be said
        }
        std::exit(1);
    }
    start_console();
}

}  // namespace pc::host
