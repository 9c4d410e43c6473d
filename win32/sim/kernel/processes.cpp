// Processes and threads: programs registered by path with scripted behaviour, started by
// CreateProcessA, suspended and resumed through their main thread, waited for and ended.
#include <algorithm>
#include <map>

#include "win32/sim/kernel/store/file_system.h"
#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/sim_core.h"

namespace win32sim {
namespace {

// The code under test has fixed ids below those of the simulated programs. Programs take ids from
// 0x200 in steps of 8, each with its thread id 4 higher: 0x200 and 0x204, then 0x208 and 0x20C.
constexpr DWORD kOwnProcessId = 0x100;
constexpr DWORD kOwnThreadId = 0x104;
constexpr DWORD kFirstProcessId = 0x200;
constexpr DWORD kProcessVersion = 0x00040000;  // subsystem version 4.0

class SimProcess;

// An action waiting for its share of running time. remaining_ms is what was left at the moment
// armed_at, so the two are only meaningful together while the countdown runs; during a suspension
// remaining_ms stands alone.
struct Task {
    uint64_t remaining_ms;
    uint64_t armed_at = 0;
    std::function<void(Process&)> action;
};

struct ProcessTable {
    struct Program {
        std::string path;
        ProgramBehaviour behaviour;
    };
    std::map<std::string, Program> programs;  // by folded full path
    // Ended processes stay in this list until the reset, which keeps their ids known and the raw
    // pointers from find_process() and processes() valid.
    std::vector<std::shared_ptr<SimProcess>> processes;
    DWORD next_id = kFirstProcessId;
};

ProcessTable& process_table() {
    static ProcessTable instance;
    return instance;
}

// One simulated program with a single main thread. It begins alive but not started, run_start()
// runs its behaviour once, and exit() ends it for good. Scheduled work is tied to generation_, so
// a suspension or the exit makes callbacks already queued do nothing. Instances must be owned by a
// shared_ptr, as arm() calls shared_from_this().
class SimProcess : public Process, public std::enable_shared_from_this<SimProcess> {
public:
    SimProcess(DWORD pid, std::string path, std::string command_line, std::string directory,
               WORD show)
        : pid_(pid),
          path_(std::move(path)),
          command_line_(std::move(command_line)),
          directory_(std::move(directory)),
          show_(show) {}

    DWORD process_id() const override { return pid_; }
    // Ids are handed out 8 apart, so this value cannot equal another program's process id.
    DWORD thread_id() const override { return pid_ + 4; }
    const std::string& program_path() const override { return path_; }
    const std::string& command_line() const override { return command_line_; }
    const std::string& current_directory() const override { return directory_; }
    WORD show_command() const override { return show_; }
    bool running() const override { return alive_; }
    DWORD suspend_count() const override { return suspend_count_; }
    DWORD exit_code() const { return exit_code_; }

    // An ended process drops the action. A running one starts the countdown at once, while a
    // suspended one only stores the task with its full time, and resume() arms the stored tasks of
    // a program that has already started.
    void after(uint64_t ms, std::function<void(Process&)> action) override {
        if (!alive_) {
            return;
        }
        auto task = std::make_shared<Task>(Task{ms, 0, std::move(action)});
        tasks_.push_back(task);
        if (suspend_count_ == 0 && started_) {
            arm(task);
        }
    }

    void hold_file(const std::string& path, FileHold how) override {
        // Without this check, a hold placed by a kept Process reference after the exit would have
        // no exit left to end it.
        if (alive_) {
            fs::add_hold(path, how, pid_);
        }
    }

    void release_file(const std::string& path) override {
        if (fs::end_hold(path, pid_, false)) {
            note("released " + kernel::quoted(path));
        }
    }

    // alive_ goes false before anything else, so a nested exit() returns at once and code reached
    // through notify_process_exit() already sees the process as ended. The file holds are ended
    // and the note is recorded before that notification.
    void exit(DWORD exit_code) override {
        if (!alive_) {
            return;
        }
        alive_ = false;
        exit_code_ = exit_code;
        // Queued callbacks refer to their tasks weakly, so clearing the list disables them; the
        // new generation stops them as well.
        tasks_.clear();
        ++generation_;
        fs::end_holds_of(pid_);
        note("exited " + std::to_string(exit_code));
        notify_process_exit(pid_);
    }

    void note(const std::string& text) override {
        record_bookkeeping("program " + kernel::quoted(path_) + " " + text);
    }

    // Starts the program: its behaviour runs now, or at the first resumption when created
    // suspended.
    void start(ProgramBehaviour behaviour, bool suspended) {
        // Its own executable is loaded for as long as it runs.
        fs::add_hold(path_, FileHold::loaded, pid_);
        // Kept in a member because a program created suspended runs its behaviour only later, from
        // resume().
        behaviour_ = std::move(behaviour);
        if (suspended) {
            // A program created suspended starts with a count of 1, so a single ResumeThread
            // brings it to 0 and runs the behaviour.
            suspend_count_ = 1;
            return;
        }
        run_start();
    }

    // Only the step from 0 to 1 stops the countdowns; further suspensions just raise the count.
    // With after(100) armed at 1000 and a suspension at 1030, 30 ms have run and 70 remain. A
    // resumption at 5000 then makes the action due at 5070.
    DWORD suspend() {
        const DWORD previous = suspend_count_;
        if (suspend_count_ == 0) {
            const uint64_t now = now_ms();
            for (auto& task : tasks_) {
                const uint64_t ran = now - task->armed_at;
                // The times are unsigned, so a task that is already due must be held at 0; a plain
                // subtraction would wrap round to a huge delay.
                task->remaining_ms = task->remaining_ms > ran ? task->remaining_ms - ran : 0;
            }
            // Callbacks queued before the suspension still fire at their old times, but they carry
            // the old generation and return without acting.
            ++generation_;
        }
        ++suspend_count_;
        return previous;
    }

    // Returns the count before the call, as ResumeThread reports it. Only the step from 1 to 0
    // sets the program going; a count of 2 merely becomes 1, and a count of 0 stays 0.
    DWORD resume() {
        const DWORD previous = suspend_count_;
        if (suspend_count_ > 0 && --suspend_count_ == 0) {
            if (!started_) {
                // The first resumption of a program created suspended: its behaviour has not run
                // yet, so it runs here, inside the ResumeThread call.
                run_start();
            } else {
                for (auto& task : tasks_) {
                    arm(task);
                }
            }
        }
        return previous;
    }

private:
    void run_start() {
        // Must be set before the behaviour runs, because after() arms a task only in a started
        // program.
        started_ = true;
        // Moved into a local so that the function object and what it captured are released once
        // the start is over.
        ProgramBehaviour behaviour = std::move(behaviour_);
        // Work it schedules now is armed by after(), as the program is running.
        if (behaviour) {
            behaviour(*this);
        }
    }

    // Starts or restarts a task's countdown with the time it has left. The callback holds the
    // process and the task weakly, so the scheduler's queue keeps neither alive after a reset or
    // an exit.
    void arm(const std::shared_ptr<Task>& task) {
        task->armed_at = now_ms();
        std::weak_ptr<SimProcess> self = shared_from_this();
        const uint64_t generation = generation_;
        std::weak_ptr<Task> weak_task = task;
        schedule(task->remaining_ms, [self, generation, weak_task] {
            auto process = self.lock();
            auto job = weak_task.lock();
            // Each test covers one way the callback can be out of date: the process was dropped by
            // a reset, the task was cleared, the program ended, or a suspension began a new
            // generation. A task armed in generation 0, suspended and resumed is queued twice, and
            // only the callback carrying generation 1 runs it.
            if (!process || !job || !process->alive_ || process->generation_ != generation) {
                return;
            }
            auto& list = process->tasks_;
            // The task leaves the list before its action runs, because the action may call after()
            // or exit(), which change the same list. The local job keeps the action alive
            // meanwhile.
            list.erase(std::remove(list.begin(), list.end(), job), list.end());
            job->action(*process);
        });
    }

    // Re-arming must not run a task twice: arm() is only called for tasks that are not
    // armed in the current generation (a new generation begins at every suspension).
    DWORD pid_;
    std::string path_, command_line_, directory_;
    WORD show_;
    bool alive_ = true;
    bool started_ = false;
    DWORD exit_code_ = STILL_ACTIVE;
    DWORD suspend_count_ = 0;
    // Goes up when a suspension begins and when the process exits; a callback acts only if the
    // number it captured is still current.
    uint64_t generation_ = 0;
    ProgramBehaviour behaviour_;
    std::vector<std::shared_ptr<Task>> tasks_;
};

// What both handles from CreateProcessA refer to; the kind alone tells a process handle from a
// thread handle. It shares ownership of the process, so an open handle can still be asked about a
// program that has ended.
struct ProcessObject : kernel::Object {
    ProcessObject(Kind kind, std::shared_ptr<SimProcess> p) : Object(kind), process(std::move(p)) {}
    std::shared_ptr<SimProcess> process;
};

const bool processes_reset_registered = [] {
    on_reset([] {
        ProcessTable& t = process_table();
        t.programs.clear();
        // The processes are dropped, not exited: no "exited" line is recorded and no exit
        // notification is sent. They are destroyed when the hook returns, after the table is back
        // in its initial state.
        auto old = std::move(t.processes);
        t.processes.clear();
        t.next_id = kFirstProcessId;
    });
    return true;
}();

// The form in which programs are keyed. A path that does not parse is folded as it stands, so
// lookups still work with the same text.
std::string folded_full_path(const std::string& path) {
    fs::Path p;
    return kernel::fold(fs::parse(path, p) == 0 ? fs::to_text(p) : path);
}

// Creates the process; `before_start` sees it before its behaviour runs (so that handles and
// ids exist when the behaviour shows windows or ends the program).
std::shared_ptr<SimProcess> launch(
    const ProcessTable::Program& program, const std::string& command_line,
    const std::string& directory, WORD show, bool suspended,
    const std::function<void(const std::shared_ptr<SimProcess>&)>& before_start) {
    ProcessTable& t = process_table();
    const ProcessTable::Program copy = program;  // the behaviour may register programs
    auto process =
        std::make_shared<SimProcess>(t.next_id, copy.path, command_line, directory, show);
    t.next_id += 8;
    // Listed before the behaviour runs, so that it can already find its own process by id.
    t.processes.push_back(process);
    if (before_start) {
        before_start(process);
    }
    // The behaviour may end the program during this call, so the process returned to the caller
    // may already have exited.
    process->start(copy.behaviour, suspended);
    return process;
}

// The pointer leads into the map. It survives the registration of other programs, but a reset
// invalidates it and registering the same path again changes what it points to.
const ProcessTable::Program* program_at(const std::string& full_path) {
    auto& programs = process_table().programs;
    auto it = programs.find(kernel::fold(full_path));
    return it == programs.end() ? nullptr : &it->second;
}

// The registered program that a command line's executable names: first the quoted name,
// else each blank-separated prefix in turn, as CreateProcessA tries them; names without a
// directory are looked for in the current, system and Windows directories.
const ProcessTable::Program* resolve_program(const std::string& application,
                                             const std::string& command_line, std::string& tried) {
    std::vector<std::string> candidates;
    if (!application.empty()) {
        candidates.push_back(application);
    } else if (!command_line.empty() && command_line[0] == '"') {
        const size_t end = command_line.find('"', 1);
        // Takes the text between the quotes, or all of the rest when the closing quote is missing.
        // For "C:\A B\X.EXE" the closing quote is at index 13, so 12 characters are taken from
        // index 1.
        candidates.push_back(command_line.substr(1, end == std::string::npos ? end : end - 1));
    } else {
        // The index runs up to the size itself so that the whole line is the last candidate. C:\My
        // App\run.exe -q yields C:\My, then C:\My App\run.exe, then the full line, so a registered
        // C:\My.exe would win. A blank at the very start adds no empty candidate.
        for (size_t i = 0; i <= command_line.size(); ++i) {
            if (i == command_line.size() || command_line[i] == ' ' || command_line[i] == '\t') {
                if (i > 0) {
                    candidates.push_back(command_line.substr(0, i));
                }
            }
        }
    }
    for (std::string name : candidates) {
        const size_t slash = name.find_last_of("\\/:");
        const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
        // Only the last component is examined: C:\A.B\RUN has a dot in its directory and still
        // becomes C:\A.B\RUN.exe.
        if (leaf.find('.') == std::string::npos) {
            name += ".exe";
        }
        std::vector<std::string> places;
        if (slash != std::string::npos) {
            places.push_back(name);
        } else {
            places.push_back(fs::current_directory() + "\\" + name);
            places.push_back(fs::windows_directory() + "\\SYSTEM\\" + name);
            places.push_back(fs::windows_directory() + "\\" + name);
        }
        for (const std::string& place : places) {
            fs::Path p;
            if (fs::parse(place, p) != 0) {
                continue;
            }
            const std::string full = fs::to_text(p);
            // Remembers the first full path looked at, so that the caller has a path for its fault
            // check even when no program matches; a match replaces it.
            if (tried.empty()) {
                tried = full;
            }
            if (const ProcessTable::Program* program = program_at(full)) {
                tried = full;
                return program;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<SimProcess> process_of(HANDLE handle, kernel::Object::Kind kind) {
    auto object = kernel::find_handle_as<ProcessObject>(handle, kind);
    return object ? object->process : nullptr;
}

// Ended processes are found too, so callers that need a live one must ask running().
std::shared_ptr<SimProcess> process_by_id(DWORD id) {
    for (auto& process : process_table().processes) {
        if (process->process_id() == id) {
            return process;
        }
    }
    return nullptr;
}

}  // namespace

// ---- Test control ----------------------------------------------------------------------------

void register_program(const std::string& path, ProgramBehaviour behaviour) {
    fs::Path p;
    const std::string full = fs::parse(path, p) == 0 ? fs::to_text(p) : path;
    // Registering a path again replaces its behaviour for later starts only, as launch() works
    // from a copy. The key is folded while the stored path keeps its spelling for program_path()
    // and the transcript.
    process_table().programs[kernel::fold(full)] = {full, std::move(behaviour)};
}

DWORD start_program(const std::string& path, const std::string& command_line) {
    const ProcessTable::Program* program = program_at(folded_full_path(path));
    if (!program) {
        fs::Path p;
        if (fs::parse(path, p) == 0) {
            program = program_at(fs::to_text(p));
        }
    }
    if (!program) {
        return 0;
    }
    // Without a command line the program's own path serves as one.
    const std::string line = command_line.empty() ? program->path : command_line;
    return launch(*program, line, fs::current_directory(), SW_SHOWDEFAULT, false, nullptr)
        ->process_id();
}

Process* find_process(DWORD process_id) {
    // The process table shares ownership, so the bare pointer remains usable after the program has
    // ended, up to the next reset.
    return process_by_id(process_id).get();
}

std::vector<Process*> processes() {
    std::vector<Process*> list;
    for (auto& process : process_table().processes) {
        list.push_back(process.get());
    }
    return list;
}

DWORD own_process_id() {
    return kOwnProcessId;
}

namespace behaviour {

ProgramBehaviour holds(std::vector<std::string> paths, FileHold how) {
    // The list is captured by value, so the same behaviour can serve several starts of the
    // program.
    return [paths, how](Process& process) {
        for (const std::string& path : paths) {
            process.hold_file(path, how);
        }
    };
}

ProgramBehaviour exits_after(uint64_t ms, DWORD exit_code) {
    return [ms, exit_code](Process& process) {
        // Goes through after(), so time spent suspended does not count towards the exit.
        process.after(ms, [exit_code](Process& p) { p.exit(exit_code); });
    };
}

ProgramBehaviour all(std::vector<ProgramBehaviour> parts) {
    return [parts](Process& process) {
        for (const ProgramBehaviour& part : parts) {
            // Empty parts are skipped, and once a part has ended the program the remaining ones no
            // longer run.
            if (part && process.running()) {
                part(process);
            }
        }
    };
}

}  // namespace behaviour

namespace kernel {
std::vector<std::string> simulated_current_directories() {
    std::vector<std::string> list;
    for (auto& process : process_table().processes) {
        if (process->running()) {
            list.push_back(process->current_directory());
        }
    }
    return list;
}
}  // namespace kernel

}  // namespace win32sim

// ---- Win32 -----------------------------------------------------------------------------------

using namespace win32sim;
using namespace win32sim::kernel;

const win32sim::FaultOperation kCreateProcessAFault("CreateProcessA");

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    const std::string command_line = text_or_empty(lpCommandLine);
    const WORD show = (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW))
                          ? lpStartupInfo->wShowWindow
                          : static_cast<WORD>(SW_SHOWDEFAULT);
    std::string directory = fs::current_directory();
    if (lpCurrentDirectory) {
        directory = lpCurrentDirectory;
    }
    const std::string line = "CreateProcessA " + quoted(command_line) +
                             " show=" + std::to_string(show) + " dir=" + quoted(directory);
    // Every failure from here on leaves a transcript line with its code and sets the last error.
    auto failed = [&](DWORD error) {
        record_call(line, false, error);
        return fail(error);
    };
    if (!lpProcessInformation) {
        return failed(ERROR_INVALID_PARAMETER);
    }
    std::string tried;
    const auto* program = resolve_program(text_or_empty(lpApplicationName), command_line, tried);
    // Asked before the directory and the program are checked, so a fault set up by a test wins
    // over both errors. It is matched by the path that was found or first tried, which need not be
    // registered.
    if (DWORD error = check_fault(kCreateProcessAFault, tried)) {
        return failed(error);
    }
    if (lpCurrentDirectory) {
        fs::Lookup found = fs::lookup(directory);
        // The given directory must exist, and a file of that name is refused as well. The process
        // then gets the full path, while the transcript line keeps the text as the caller passed
        // it.
        if (!found.node || !found.node->directory) {
            return failed(ERROR_DIRECTORY);
        }
        directory = fs::to_text(found.path);
    }
    if (!program) {
        return failed(ERROR_FILE_NOT_FOUND);
    }
    // Recorded before the launch, so the call's line precedes whatever the behaviour notes while
    // it starts.
    record(line);
    const bool suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
    launch(*program, command_line, directory, show, suspended,
           [&](const std::shared_ptr<SimProcess>& process) {
               // Filled in before the behaviour runs. Each handle has its own table entry and must
               // be closed separately, but both lead to the same process.
               lpProcessInformation->hProcess =
                   add_handle(std::make_shared<ProcessObject>(Object::Kind::process, process));
               lpProcessInformation->hThread =
                   add_handle(std::make_shared<ProcessObject>(Object::Kind::thread, process));
               lpProcessInformation->dwProcessId = process->process_id();
               lpProcessInformation->dwThreadId = process->thread_id();
           });
    // Set after the launch, because the behaviour runs inside it and may have changed the last
    // error.
    set_last_error(NO_ERROR);
    return TRUE;
}

namespace {

// The running process whose main thread `thread` is, for SuspendThread and ResumeThread, with
// the call's transcript line in `line`; null, after recording the failed call and setting the
// last error, for a handle that is not a thread's or a process that has ended.
std::shared_ptr<SimProcess> running_thread_owner(const char* call, HANDLE thread,
                                                 std::string& line) {
    auto process = process_of(thread, Object::Kind::thread);
    if (!process) {
        record_call(call, false, ERROR_INVALID_HANDLE);
        set_last_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    line = std::string(call) + " " + quoted(process->program_path());
    // The handle of an ended program is still valid, so the error differs from the one for an
    // unknown handle.
    if (!process->running()) {
        record_call(line, false, ERROR_ACCESS_DENIED);
        set_last_error(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return process;
}

}  // namespace

DWORD WINAPI SuspendThread(HANDLE hThread) {
    std::string name;
    auto process = running_thread_owner("SuspendThread", hThread, name);
    if (!process) {
        return static_cast<DWORD>(-1);
    }
    const DWORD previous = process->suspend();
    // The numbers are the counts before and after, so a first suspension is recorded as 0->1.
    record(name + " " + std::to_string(previous) + "->" + std::to_string(previous + 1));
    return previous;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
    std::string name;
    auto process = running_thread_owner("ResumeThread", hThread, name);
    if (!process) {
        return static_cast<DWORD>(-1);
    }
    const DWORD count = process->suspend_count();
    // Recorded before resuming, since resume() may run the program's whole start and its notes
    // belong after this line. A thread that was not suspended gives 0->0.
    record(name + " " + std::to_string(count) + "->" + std::to_string(count ? count - 1 : 0));
    return process->resume();
}

DWORD WINAPI GetProcessVersion(DWORD ProcessId) {
    // Id 0 stands for the calling process, as in Win32.
    if (ProcessId == 0 || ProcessId == kOwnProcessId) {
        return kProcessVersion;
    }
    auto process = process_by_id(ProcessId);
    if (!process) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!process->running()) {
        // An ended process is still known (its handles may be open) but can no longer
        // be asked.
        set_last_error(ERROR_ACCESS_DENIED);
        return 0;
    }
    return kProcessVersion;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // The pseudo-handle has no entry in the handle table, so it must be recognised before the
    // lookup.
    if (hProcess == GetCurrentProcess()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = process_of(hProcess, Object::Kind::process);
    if (!process) {
        return fail(ERROR_INVALID_HANDLE);
    }
    *lpExitCode = process->running() ? static_cast<DWORD>(STILL_ACTIVE) : process->exit_code();
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    auto process = process_of(hProcess, Object::Kind::process);
    if (!process) {
        return fail(ERROR_INVALID_HANDLE);
    }
    if (!process->running()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    // Recorded before the exit so that the program's own "exited" line follows it.
    record("TerminateProcess " + quoted(process->program_path()) + " " + std::to_string(uExitCode));
    process->exit(uExitCode);
    return TRUE;
}

// Waiting is what moves virtual time: scheduled actions run inside this call until the process
// ends or the time is up. A thread handle is waited on like its process, as the single main thread
// ends with it.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto process = process_of(hHandle, Object::Kind::process);
    if (!process) {
        process = process_of(hHandle, Object::Kind::thread);
    }
    if (!process) {
        // A file handle counts as signalled at once, and no time passes.
        if (find_handle(hHandle, Object::Kind::file)) {
            return WAIT_OBJECT_0;
        }
        set_last_error(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    auto ended = [&] { return !process->running(); };
    if (dwMilliseconds != INFINITE) {
        return advance_until(dwMilliseconds, ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    // An endless wait runs the machine until the process ends; when nothing is left that
    // could end it, or after thirty days of virtual time, the wait is reported as failed
    // rather than hanging the test.
    const uint64_t day = 24ULL * 60 * 60 * 1000;
    // Goes forward at most a day per pass and checks each time that something is still scheduled.
    // A process that has already ended skips the loop, so no virtual time passes.
    for (int days = 0; days < 30 && !ended(); ++days) {
        if (pending_actions() == 0) {
            break;
        }
        advance_until(day, ended);
    }
    if (ended()) {
        return WAIT_OBJECT_0;
    }
    set_last_error(ERROR_TIMEOUT);
    return WAIT_FAILED;
}

// The pseudo-handles are -1 and -2. Table handles are multiples of 4, so neither value can be
// mistaken for one.
HANDLE WINAPI GetCurrentProcess(VOID) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

HANDLE WINAPI GetCurrentThread(VOID) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

DWORD WINAPI GetCurrentProcessId(VOID) {
    return kOwnProcessId;
}

DWORD WINAPI GetCurrentThreadId(VOID) {
    return kOwnThreadId;
}
