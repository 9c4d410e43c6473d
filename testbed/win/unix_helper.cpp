// The end-to-end driver's hands on the Linux side of the Wine machine: a Linux program (built with
// the host's compiler) that the driver starts through Wine to do what no Win32 call can: make
// Unix links and names, exchange two entries atomically, and watch a folder for new files.
//
//   unix_helper DONE COMMAND ARGS...
//
// Whatever the command, the last thing the helper does is to write DONE (through a temporary
// name and a rename, so that it appears whole): "ok" or "failed: <why>" on the first line, then
// what the command has to tell. The driver waits for DONE, never for the process.
//
//   link TARGET LINK       LINK becomes a symbolic link to TARGET (replacing a file or link)
//   write PATH TEXT        PATH (any name, even one Win32 cannot spell) holds TEXT
//   exchange A B           A and B change places (renameat2 RENAME_EXCHANGE)
//   exchange-loop A B READY STOP
//                          exchanges A and B over and over from the moment READY is made until
//                          STOP appears (60 s at most), then puts them back as they were; when
//                          one of them goes, the loop ends where it is. Tells how many it made.
//   replace-new DIR TARGET READY STOP KEEP...
//                          every file that appears in DIR, but for the names KEEP, is replaced
//                          at once by a link to TARGET, until STOP appears (60 s at most);
//                          tells the names it replaced
//   repoint-links DIR FROM TO
//                          every link in DIR that leads to FROM or below it leads to TO instead;
//                          a FROM of "~" is the home folder of the helper's environment
//   is-link PATH           tells "link" or "not a link"
//   remove PATH            removes PATH when it is a file or a link (never a folder)
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const double kLongestWatch = 60.0;  // seconds: no loop of the helper outlives a run

double now() {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool exchange(const std::string& a, const std::string& b) {
    return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* exchange */) == 0;
}

std::string why(const std::string& what) {
    return "failed: " + what + ": " + std::strerror(errno);
}

// Makes `link` a link to `target` in one step: the new link is made beside it and renamed over.
bool replace_with_link(const std::string& target, const std::string& link) {
    const std::string fresh = link + ".veldor-new-link";
    unlink(fresh.c_str());
    if (symlink(target.c_str(), fresh.c_str()) != 0) {
        return false;
    }
    if (rename(fresh.c_str(), link.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

std::string exchange_loop(const std::string& a, const std::string& b, const std::string& ready,
                          const std::string& stop) {
    if (!write_text(ready, "ready\n")) {
        return why("cannot make " + ready);
    }
    const double start = now();
    unsigned long count = 0;
    while (!exists(stop) && now() - start < kLongestWatch) {
        for (int burst = 0; burst < 64; ++burst) {
            if (!exchange(a, b)) {
                // One of the two is gone (the program under test removed it): nothing is left
                // to exchange; what stays where is for the driver to see.
                if (errno == ENOENT) {
                    return "ok\nexchanges " + std::to_string(count) + ", then one was gone\n";
                }
                return why("exchange");
            }
            ++count;
        }
    }
    if (count % 2 != 0 && !exchange(a, b)) {
        return why("exchange back");
    }
    return "ok\nexchanges " + std::to_string(count) + "\n";
}

std::string replace_new(const std::string& dir, const std::string& target, const std::string& ready,
                        const std::string& stop, const std::vector<std::string>& keep) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        return why("inotify on " + dir);
    }
    if (!write_text(ready, "ready\n")) {
        return why("cannot make " + ready);
    }
    std::string replaced;
    const double start = now();
    alignas(inotify_event) char buffer[8192];
    while (!exists(stop) && now() - start < kLongestWatch) {
        pollfd wait{watch, POLLIN, 0};
        if (poll(&wait, 1, 20) <= 0) {
            continue;
        }
        ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || (event->mask & IN_ISDIR) != 0) {
                continue;
            }
            const std::string name = event->name;
            bool kept = name.find(".veldor-new-link") != std::string::npos;
            for (const std::string& each : keep) {
                kept = kept || strcasecmp(each.c_str(), name.c_str()) == 0;
            }
            struct stat info {};
            const std::string path = dir + "/" + name;
            if (kept || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
            if (replace_with_link(target, path)) {
                replaced += "replaced " + name + "\n";
            }
        }
    }
    close(watch);
    return "ok\n" + replaced;
}

std::string repoint_links(const std::string& dir, const std::string& from, const std::string& to) {
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) {
        return why("cannot list " + dir);
    }
    mkdir(to.c_str(), 0755);
    std::string moved;
    while (dirent* entry = readdir(folder)) {
        const std::string path = dir + "/" + entry->d_name;
        char target[4096] = "";
        ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
        if (size <= 0) {
            continue;
        }
        const std::string where(target, static_cast<size_t>(size));
        if (where == from || where.rfind(from + "/", 0) == 0) {
            if (!replace_with_link(to + where.substr(from.size()), path)) {
                closedir(folder);
                return why("cannot re-point " + path);
            }
            moved += "re-pointed " + std::string(entry->d_name) + "\n";
        }
    }
    closedir(folder);
    return "ok\n" + moved;
}

std::string run(const std::vector<std::string>& args) {
    const std::string command = args.empty() ? std::string() : args[0];
    const size_t count = args.size() - (args.empty() ? 0 : 1);
    if (command == "link" && count == 2) {
        return replace_with_link(args[1], args[2]) ? "ok\n" : why("link " + args[2]);
    }
    if (command == "write" && count == 2) {
        return write_text(args[1], args[2]) ? "ok\n" : why("write " + args[1]);
    }
    if (command == "exchange" && count == 2) {
        return exchange(args[1], args[2]) ? "ok\n" : why("exchange");
    }
    if (command == "exchange-loop" && count == 4) {
        return exchange_loop(args[1], args[2], args[3], args[4]);
    }
    if (command == "replace-new" && count >= 4) {
        return replace_new(args[1], args[2], args[3], args[4],
                           std::vector<std::string>(args.begin() + 5, args.end()));
    }
    if (command == "repoint-links" && count == 3) {
        const char* home = std::getenv("HOME");
        const std::string from =
            args[2] == "~" ? std::string(home == nullptr ? "" : home) : args[2];
        if (from.empty() || from == "/") {
            return "failed: no home folder\n";
        }
        return repoint_links(args[1], from, args[3]);
    }
    if (command == "is-link" && count == 1) {
        struct stat info {};
        return lstat(args[1].c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? "ok\nlink\n"
                                                                           : "ok\nnot a link\n";
    }
    if (command == "remove" && count == 1) {
        struct stat info {};
        if (lstat(args[1].c_str(), &info) != 0) {
            return "ok\n";
        }
        if (S_ISDIR(info.st_mode)) {
            return "failed: a folder\n";
        }
        return unlink(args[1].c_str()) == 0 ? "ok\n" : why("remove " + args[1]);
    }
    return "failed: unknown command " + command + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: unix_helper DONE COMMAND ARGS...\n");
        return 2;
    }
    const std::string done = argv[1];
    const std::string result = run(std::vector<std::string>(argv + 2, argv + argc));
    const std::string fresh = done + ".part";
    if (!write_text(fresh, result) || rename(fresh.c_str(), done.c_str()) != 0) {
        return 1;
    }
    return result.rfind("ok", 0) == 0 ? 0 : 1;
}
