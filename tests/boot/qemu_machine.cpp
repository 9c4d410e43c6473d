// QEMU with SeaBIOS for the boot tests; see qemu_machine.h.
#include "qemu_machine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <thread>
#include <vector>

namespace boot_test {

namespace {

using Clock = std::chrono::steady_clock;
// The monitor prints this when it is ready for the next command, so command() takes it as the end
// of a reply.
constexpr const char* kPrompt = "(qemu) ";

// Polls for the child's end without blocking and reaps it. A waitpid error also counts as ended,
// because then there is no child left to wait for; false means it was still running when the time
// was up.
bool wait_child(pid_t pid, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An IDE disk `id` of the image `path` with the geometry "cylinders/heads/sectors".
void add_disk_with_geometry(std::vector<std::string>& args, const std::string& path,
                            const std::string& id, const std::string& chs) {
    std::string device = "ide-hd,drive=" + id;
    const char* names[] = {",cyls=", ",heads=", ",secs="};
    // Cuts the geometry at its slashes: "306/4/17" becomes ",cyls=306,heads=4,secs=17". The last
    // field runs to the end of the string. With a field missing, `from` is already npos and substr
    // throws std::out_of_range.
    size_t from = 0;
    for (const char* name : names) {
        const size_t end = chs.find('/', from);
        device += name + chs.substr(from, end - from);
        from = end == std::string::npos ? end : end + 1;
    }
    args.insert(args.end(),
                {"-drive", "file=" + path + ",format=raw,if=none,id=" + id, "-device", device});
}

}  // namespace

QemuMachine::QemuMachine(const std::string& work, const QemuBoot& boot, const QemuSession& session)
    : work_(work) {
    // `timeout` sends SIGTERM after the lifetime and SIGKILL 5 seconds later, so a stuck QEMU ends
    // even if this process dies. wait=off lets the PC start before anyone connects to the monitor,
    // and -no-reboot makes a guest reset end QEMU. The PID file is needed because child_ is
    // `timeout`, not QEMU.
    std::vector<std::string> args = {"timeout",
                                     "-k",
                                     "5",
                                     std::to_string(session.lifetime_seconds),
                                     QEMU_I386,
                                     "-display",
                                     "none",
                                     "-nodefaults",
                                     "-vga",
                                     "std",
                                     "-no-reboot",
                                     "-monitor",
                                     "unix:" + work_ + "/monitor.sock,server=on,wait=off",
                                     "-pidfile",
                                     work_ + "/qemu.pid"};
    if (!session.keep_writes) {
        args.push_back("-snapshot");
    }
    if (!session.serial.empty()) {
        args.insert(args.end(), {"-serial", "file:" + session.serial});
    }
    if (!boot.hard_disk.empty()) {
        // A given geometry decides first: the blkdebug rules of the hard disk are used only
        // without one, and the second disk is attached only with one.
        if (!session.hard_disk_chs.empty()) {
            add_disk_with_geometry(args, boot.hard_disk, "hd0", session.hard_disk_chs);
            if (!session.second_hard_disk.empty()) {
                add_disk_with_geometry(args, session.second_hard_disk, "hd1",
                                       session.hard_disk_chs);
            }
        } else if (boot.blkdebug.empty()) {
            args.insert(args.end(), {"-drive", "file=" + boot.hard_disk + ",format=raw,if=ide"});
        } else {
            args.insert(args.end(), {"-drive", "driver=blkdebug,config=" + boot.blkdebug +
                                                   ",image.driver=raw,image.file.filename=" +
                                                   boot.hard_disk + ",if=ide"});
        }
        // A diskette takes precedence as the boot drive. With both images the hard disk is
        // attached too, but the PC boots from A:.
        if (boot.floppy.empty()) {
            args.insert(args.end(), {"-boot", "c"});
        }
    }
    if (!boot.floppy.empty()) {
        std::string drive = "file=" + boot.floppy + ",format=raw,if=floppy";
        if (!session.floppy_blkdebug.empty()) {
            drive = "driver=blkdebug,config=" + session.floppy_blkdebug +
                    ",image.driver=raw,image.file.filename=" + boot.floppy + ",if=floppy";
        }
        // Appended last, so that write protection applies to the plain drive and to the blkdebug
        // one alike.
        if (session.floppy_read_only) {
            drive += ",readonly=on";
        }
        args.insert(args.end(), {"-drive", drive, "-boot", "a"});
    }
    child_ = ::fork();
    if (child_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child_ == 0) {
        // QEMU's messages go to this log, which the exception for an early end points to.
        const int log = ::open((work_ + "/qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // Returns only after the first prompt has been read, so every later command starts with an
    // empty reply stream.
    connect_monitor();
}

QemuMachine::~QemuMachine() {
    if (monitor_ >= 0) {
        const char quit[] = "quit\n";
        // Reading until the connection closes gives QEMU time to finish; the receive limit ends
        // the wait after 5 seconds of silence.
        if (::write(monitor_, quit, sizeof quit - 1) == sizeof quit - 1) {
            // QEMU closes the monitor as it ends.
            timeval limit{5, 0};
            ::setsockopt(monitor_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char buffer[256];
            while (::recv(monitor_, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(monitor_);
    }
    // child_ is -1 once its end has been noticed elsewhere, and then there is nothing left to wait
    // for.
    if (child_ > 0 && !wait_child(child_, std::chrono::seconds(5))) {
        // QEMU is killed before `timeout`: a SIGKILL cannot be passed on, so killing only
        // `timeout` would leave QEMU running.
        std::ifstream pidfile(work_ + "/qemu.pid");
        pid_t qemu = 0;
        // Zero or a negative number would make kill address a whole process group.
        if (pidfile >> qemu && qemu > 0) {
            ::kill(qemu, SIGKILL);
        }
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
}

void QemuMachine::connect_monitor() {
    const std::string socket_path = work_ + "/monitor.sock";
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    // QEMU creates the socket some time after the fork, so early connection attempts fail and are
    // repeated every 20 ms.
    while (Clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and its last byte is left alone, so the path stays
        // terminated.
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            monitor_ = fd;
            command("");  // the banner, up to the first prompt
            return;
        }
        ::close(fd);
        int status = 0;
        // Notices a QEMU that ended at once, for instance over a bad option, without using up the
        // 10 seconds. The child is reaped here, so child_ must be cleared.
        if (::waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1;
            throw std::runtime_error("QEMU ended at once; see " + work_ + "/qemu.log");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the QEMU monitor did not come up");
}

// Sends the line, then collects everything up to the next prompt, which stays in the reply. An
// empty line sends nothing and only waits for a prompt, as needed for the banner. One prompt is
// consumed per command; leaving one unread would make the next call return too early.
std::string QemuMachine::command(const std::string& line) {
    if (!line.empty()) {
        const std::string text = line + "\n";
        if (::write(monitor_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("the QEMU monitor went away");
        }
    }
    std::string reply;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (reply.find(kPrompt) == std::string::npos) {
        if (Clock::now() > deadline) {
            throw std::runtime_error("the QEMU monitor does not answer");
        }
        char buffer[4096];
        const ssize_t n = ::recv(monitor_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            throw std::runtime_error("the QEMU monitor went away");
        }
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply;
}

std::string QemuMachine::screen() {
    // The old dump goes first, so that a failed pmemsave gives an empty screen instead of the
    // previous one.
    const std::string dump = work_ + "/screen.bin";
    ::unlink(dump.c_str());
    // Colour text memory starts at B8000h: 25 rows of 80 cells with two bytes each, character then
    // attribute, make 4000 bytes.
    command("pmemsave 0xb8000 4000 \"" + dump + "\"");
    std::ifstream in(dump, std::ios::binary);
    const std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(in), {});
    std::string text;
    // A row takes 160 bytes, so column 3 of row 2 is at 326. The size checks let a short dump give
    // fewer or shorter rows.
    for (size_t row = 0; row * 160 < bytes.size(); ++row) {
        std::string line;
        for (size_t column = 0; column < 80 && row * 160 + column * 2 < bytes.size(); ++column) {
            const unsigned char c = bytes[row * 160 + column * 2];
            line.push_back(c == 0 ? ' ' : static_cast<char>(c));
        }
        // In an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

void QemuMachine::type_key(const std::string& sendkey_name) {
    // The 10 is how long the key is held, in milliseconds.
    command("sendkey " + sendkey_name + " 10");
}

void QemuMachine::type(const std::string& text) {
    // sendkey names keys, not characters, so these are the places of the characters on a US
    // keyboard, such as ':' on Shift with the semicolon key.
    static const std::pair<char, const char*> kNamed[] = {
        {' ', "spc"},
        {'\n', "ret"},
        {':', "shift-semicolon"},
        {'\\', "backslash"},
        {'.', "dot"},
        {'-', "minus"},
        {'/', "slash"},
        {'_', "shift-minus"},
        {'*', "shift-8"},
        {'?', "shift-slash"},
        {'"', "shift-apostrophe"},
    };
    for (char c : text) {
        std::string name;
        if (c >= 'a' && c <= 'z') {
            name = std::string(1, c);
        } else if (c >= 'A' && c <= 'Z') {
            name = "shift-" + std::string(1, static_cast<char>(c - 'A' + 'a'));
        } else if (c >= '0' && c <= '9') {
            name = std::string(1, c);
        } else {
            for (const auto& [key, known] : kNamed) {
                if (key == c) {
                    name = known;
                }
            }
        }
        // Characters are sent one by one, so those in front of an unknown one have already been
        // typed when this throws.
        if (name.empty()) {
            throw std::runtime_error(std::string("no key is known for '") + c + "'");
        }
        type_key(name);
    }
}

void QemuMachine::eject_floppy() {
    command("eject -f floppy0");
}

bool QemuMachine::running() {
    // Checks `timeout`, which ends when QEMU does. Its end is reaped here once, and child_ = -1
    // keeps later calls and the destructor from waiting for it again.
    if (child_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return false;
    }
    return true;
}

// Returns the last screen whether or not the text appeared, so the caller has to check it. The
// screen is read at least once, even with a limit of zero. Text that wraps onto the next row is
// not found, because a line end stands between the rows.
std::string QemuMachine::wait_for(const std::string& text, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    std::string last = screen();
    while (last.find(text) == std::string::npos && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        last = screen();
    }
    return last;
}

}  // namespace boot_test
