// Runs mtools programs as child processes with a fixed environment and captured output.
#include "pc/host/host_mtools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace pc::host {
namespace {

constexpr int kImageFd = 3;
constexpr int kSourceFd = 4;

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A copy of `fd` numbered above the ones the child is given, so that moving it into place
// never lands on itself.
int high_copy(int fd) {
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

std::string search_path() {
    const char* path = std::getenv("PATH");
    return path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
}

// The program's absolute path, found in the folders of PATH once (again only when PATH has
// changed); empty when no folder has it.
const std::string& program_path(const std::string& program) {
    static std::map<std::string, std::string> found;
    static std::string found_on;
    const std::string folders = search_path();
    if (folders != found_on) {
        found.clear();
        found_on = folders;
    }
    const auto known = found.find(program);
    if (known != found.end()) {
        return known->second;
    }
    std::string path;
    for (size_t from = 0; from <= folders.size();) {
        size_t end = folders.find(':', from);
        if (end == std::string::npos) {
            end = folders.size();
        }
        // An empty entry of PATH is the current folder, as for the shell.
        const std::string folder = end == from ? "." : folders.substr(from, end - from);
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            path = candidate;
            break;
        }
        from = end + 1;
    }
    return found.emplace(program, path).first->second;
}

int g_started = 0;  // programs started

// The kept answers of queries, by program, image, offset and arguments.
std::map<std::string, MtoolsRun>& kept_answers() {
    static std::map<std::string, MtoolsRun> answers;
    return answers;
}

// What a run does to the image.
enum class RunKind {
    kept_query,        // changes nothing; its answer is kept
    query,             // changes nothing; its output goes elsewhere
    changes_files,     // changes files and folders only
    changes_anything,  // may change any sector
};

// mattrib's arguments that set or clear an attribute ("+r", "-h", ...).
bool sets_attributes(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        if (a.size() == 2 && (a[0] == '+' || a[0] == '-') && std::strchr("ahsrAHSR", a[1])) {
            return true;
        }
    }
    return false;
}

RunKind kind_of_run(const std::string& program, const std::vector<std::string>& arguments,
                    int source_fd, int output_fd) {
    const bool in_or_out = source_fd >= 0 || output_fd >= 0;
    if (program == "minfo" || program == "mdir" ||
        (program == "mattrib" && !sets_attributes(arguments))) {
        return in_or_out ? RunKind::query : RunKind::kept_query;
    }
    if (program == "mcopy" && source_fd < 0 && output_fd >= 0 && !arguments.empty() &&
        arguments.back() == "-") {
        return RunKind::query;  // a file of the image copied out to `output_fd`
    }
    if (program == "mcopy" || program == "mattrib" || program == "mren" || program == "mdel") {
        return RunKind::changes_files;
    }
    return RunKind::changes_anything;
}

// A kept minfo answer that a change of files leaves true: one of a volume whose boot sector
// holds its FAT size (FAT12, FAT16), without the information sector that FAT32 keeps its free
// cluster count in (a file written changes it).
bool shows_only_the_boot_sector(const std::string& key, const MtoolsRun& run) {
    static const std::string minfo("minfo", sizeof "minfo");  // with its '\0'
    if (key.compare(0, minfo.size(), minfo) != 0 || run.status != 0 ||
        run.out.find("Infosector") != std::string::npos) {
        return false;
    }
    const size_t at = run.out.find("sectors per fat: ");
    const size_t digit = at == std::string::npos ? at : at + std::strlen("sectors per fat: ");
    return digit < run.out.size() && run.out[digit] >= '1' && run.out[digit] <= '9';
}

std::string query_key(const std::string& program, int fd, uint64_t offset,
                      const std::vector<std::string>& arguments) {
    std::string key = program + '\0' + std::to_string(fd) + '\0' + std::to_string(offset);
    for (const std::string& a : arguments) {
        key += '\0' + a;
    }
    return key;
}

std::vector<std::string> child_environment() {
    return {
        "PATH=" + search_path(),
        "HOME=/nonexistent",  // no ~/.mtoolsrc
        "MTOOLSRC=/dev/null",
        "LC_ALL=C",
        // Images partitioned and formatted by other tools may disagree with mtools' idea of
        // geometry or FAT size; DOS reads them all the same.
        "MTOOLS_SKIP_CHECK=1",
        "MTOOLS_FAT_COMPATIBILITY=1",
        "MTOOLS_NO_VFAT=1",
        "MTOOLS_LOWER_CASE=0",
    };
}

}  // namespace

MtoolsRun run_mtools(const char* program, const FatVolume& volume,
                     const std::vector<std::string>& arguments, int source_fd, int output_fd) {
    MtoolsRun run;
    if (volume.disk == nullptr || volume.disk->fd < 0) {
        return run;
    }
    const RunKind kind = kind_of_run(program, arguments, source_fd, output_fd);
    const ImageChange change =
        kind == RunKind::changes_files ? ImageChange::files_only : ImageChange::anything;
    const std::string key = kind == RunKind::kept_query
                                ? query_key(program, volume.disk->fd, volume.offset, arguments)
                                : std::string();
    if (kind == RunKind::kept_query) {
        if (const auto kept = kept_answers().find(key); kept != kept_answers().end()) {
            return kept->second;
        }
    } else if (kind != RunKind::query) {
        forget_mtools_answers(change);  // this run may change the image
    }
    const std::string& executable = program_path(program);
    if (executable.empty()) {
        return run;  // not installed
    }
    const Descriptor image(high_copy(volume.disk->fd));
    const Descriptor source(high_copy(source_fd));
    const Descriptor output(high_copy(output_fd));
    const Descriptor out(output_fd < 0 ? ::memfd_create("mtools-out", MFD_CLOEXEC) : -1);
    const Descriptor err(::memfd_create("mtools-err", MFD_CLOEXEC));
    if (image.get() < 0 || err.get() < 0 || (source_fd >= 0 && source.get() < 0) ||
        (output_fd >= 0 ? output.get() : out.get()) < 0) {
        return run;
    }

    std::string image_name = "/dev/fd/" + std::to_string(kImageFd);
    if (volume.offset != 0) {
        image_name += "@@" + std::to_string(volume.offset);
    }
    std::vector<std::string> words = {program, "-i", image_name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment();
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output_fd >= 0 ? output.get() : out.get(),
                                     STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, image.get(), kImageFd);
    if (source.get() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, source.get(), kSourceFd);
    }
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    ++g_started;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return run;
        }
    }
    // posix_spawn answers success also when the program cannot be run; the child then ends
    // with status 127 before it runs anything.
    run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (out.get() >= 0) {
        run.out = read_all(out.get());
    }
    run.err = read_all(err.get());
    if (kind == RunKind::kept_query) {
        if (run.started) {
            kept_answers()[key] = run;
        }
    } else if (kind != RunKind::query) {
        forget_mtools_answers(change);
    }
    return run;
}

void forget_mtools_answers(ImageChange change) {
    auto& answers = kept_answers();
    for (auto at = answers.begin(); at != answers.end();) {
        if (change == ImageChange::files_only &&
            shows_only_the_boot_sector(at->first, at->second)) {
            ++at;
        } else {
            at = answers.erase(at);
        }
    }
}

int mtools_started() {
    return g_started;
}

}  // namespace pc::host
