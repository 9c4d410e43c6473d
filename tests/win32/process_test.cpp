// Process conformance: starting a program, its exit code and version, suspend counts, and the
// files a running program keeps busy.
#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::HelperProcess;
using conformance::KernelTest;
using conformance::kSentinel;
using conformance::ScratchFolder;
using conformance::wait_for;

// Starts helper programs and checks what the process calls report while they run and after they
// end. A command such as "exit 7", "sleep 20000" or "hold" with a path tells the helper what to
// do, and the handles in info() let the test wait for it, suspend it or end it. The helper runs at
// its own pace, so its effects are polled with wait_for and its end is awaited on the process
// handle before results are read. The last error is set to kSentinel before a call whose error
// matters, so an old error cannot pass for a new one.
constexpr DWORD kFailed = static_cast<DWORD>(-1);

using ProcessTest = KernelTest;

TEST_F(ProcessTest, AProgramThatExitsLeavesItsCodeAndNoVersion) {
    HelperProcess helper("exit 7");
    ASSERT_TRUE(helper.started()) << helper.start_error();
    EXPECT_NE(0u, helper.info().dwProcessId);
    EXPECT_NE(0u, helper.info().dwThreadId);
    // The exit code is final only once the process handle is signalled, so the wait comes first.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper.info().hProcess, 10000));
    DWORD code = kSentinel;
    ASSERT_TRUE(GetExitCodeProcess(helper.info().hProcess, &code));
    EXPECT_EQ(7u, code);
    // The ended process lives on while handles to it are open: access denied.
    SetLastError(kSentinel);
    EXPECT_EQ(0u, GetProcessVersion(helper.info().dwProcessId));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(ProcessTest, AnUnknownProcessHasNoVersion) {
    SetLastError(kSentinel);
    EXPECT_EQ(0u, GetProcessVersion(0x7FFFFF00));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_NE(0u, GetProcessVersion(0)) << "0 names the calling process";
    EXPECT_NE(0u, GetProcessVersion(GetCurrentProcessId()));
}

TEST_F(ProcessTest, ARunningProgramHasAVersionUntilItEnds) {
    HelperProcess helper("sleep 20000");
    ASSERT_TRUE(helper.started()) << helper.start_error();
    EXPECT_NE(0u, GetProcessVersion(helper.info().dwProcessId));
    DWORD code = kSentinel;
    ASSERT_TRUE(GetExitCodeProcess(helper.info().hProcess, &code));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
    // A timeout of 0 only looks at the state and returns at once; WAIT_TIMEOUT means the process
    // still runs.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(helper.info().hProcess, 0));
    ASSERT_TRUE(TerminateProcess(helper.info().hProcess, 3));
    // TerminateProcess only starts the ending, so without this wait the next call could still read
    // STILL_ACTIVE instead of 3.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper.info().hProcess, 10000));
    ASSERT_TRUE(GetExitCodeProcess(helper.info().hProcess, &code));
    EXPECT_EQ(3u, code);
    EXPECT_EQ(0u, GetProcessVersion(helper.info().dwProcessId));
}

TEST_F(ProcessTest, SuspendAndResumeAnswerThePreviousCount) {
    HelperProcess helper("sleep 20000");
    ASSERT_TRUE(helper.started()) << helper.start_error();
    const HANDLE thread = helper.info().hThread;
    // The previous count is what the thread had before the call. Three suspends answer 0, 1 and 2
    // and leave 3; three resumes answer 3, 2 and 1 and leave 0. A resume at 0 answers 0 and does
    // not go below it, which the suspend after it proves by answering 0 again.
    struct Step {
        bool suspend;
        DWORD previous;
    } steps[] = {
        {true, 0},  {true, 1},  {true, 2}, {false, 3}, {false, 2},
        {false, 1}, {false, 0}, {true, 0}, {false, 1},
    };
    int n = 0;
    // The steps share one thread and its count, so their order matters. The last resume brings the
    // count back to 0.
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        EXPECT_EQ(step.previous, step.suspend ? SuspendThread(thread) : ResumeThread(thread));
    }
}

TEST_F(ProcessTest, SuspendAndResumeRefuseUnknownHandles) {
    // Neither a null handle nor a number that was never opened names a thread. Both calls answer
    // kFailed, which is -1 as a DWORD, and cannot be mistaken for a count.
    for (HANDLE handle : {static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x7654320)}) {
        SetLastError(kSentinel);
        EXPECT_EQ(kFailed, SuspendThread(handle));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        // Reset in between, as the first call has just left the very error that the second one
        // must set by itself.
        SetLastError(kSentinel);
        EXPECT_EQ(kFailed, ResumeThread(handle));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
}

TEST_F(ProcessTest, TheThreadOfAnEndedProgramCannotBeSuspended) {
    HelperProcess helper("exit 0");
    ASSERT_TRUE(helper.started()) << helper.start_error();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper.info().hProcess, 10000));
    SetLastError(kSentinel);
    // The thread handle is still open and valid, so the refusal is access denied and not an
    // invalid handle.
    EXPECT_EQ(kFailed, SuspendThread(helper.info().hThread));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(ProcessTest, StartingAMissingProgramFails) {
    conformance::on_each_system([](conformance::System) {
        ScratchFolder dir;
        // The second row is quoted and has an argument, so the program's name must be parsed out
        // of the line. The third lacks the folder too, yet the error is still file not found and
        // not path not found.
        struct Case {
            std::string command;
            DWORD error;  // the same on Windows 95 and NT
        } cases[] = {
            {dir / "none.exe", ERROR_FILE_NOT_FOUND},
            {"\"" + (dir / "none.exe") + "\" -x", ERROR_FILE_NOT_FOUND},
            {dir / "missing\\none.exe", ERROR_FILE_NOT_FOUND},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION info = {};
            // CreateProcessA takes a writable command line, so the text is copied into a buffer of
            // its own and ended with a zero.
            std::vector<char> line(c.command.begin(), c.command.end());
            line.push_back('\0');
            SetLastError(kSentinel);
            EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &info));
            EXPECT_EQ(c.error, GetLastError());
        }
    });
}

TEST_F(ProcessTest, AMissingCurrentDirectoryFailsTheStart) {
    ScratchFolder dir;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // The command itself names the helper, so the missing current directory is the only reason
    // left for the start to fail.
    std::string command = conformance::helper_command("exit 0");
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    SetLastError(kSentinel);
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                (dir / "missing").c_str(), &startup, &info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
}

TEST_F(ProcessTest, AFileHeldByAnotherProgramCannotBeOpenedNorDeleted) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("held.dat", "x"));
    const std::string path = dir / "held.dat";
    // Offers to share reading and writing, so a failure comes from how the other program holds the
    // file. On failure the error of CreateFileA is left for the caller to read.
    auto opens = [&] {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        // Without this, the test's own handle would keep the file from being deleted later.
        CloseHandle(file);
        return true;
    };
    {
        HelperProcess helper("hold " + path);
        ASSERT_TRUE(helper.started()) << helper.start_error();
        // A started helper may not have opened the file yet, so the test waits until opening
        // fails.
        ASSERT_TRUE(wait_for([&] { return !opens(); })) << "the helper never held the file";
        SetLastError(kSentinel);
        // Opened once more after the reset, so that the error read next belongs to this attempt
        // and not to the polling.
        EXPECT_FALSE(opens());
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        SetLastError(kSentinel);
        EXPECT_FALSE(DeleteFileA(path.c_str()));
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        ASSERT_TRUE(TerminateProcess(helper.info().hProcess, 0));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper.info().hProcess, 10000));
    }
    // The file is polled again, because it may be released a little after the process has ended.
    EXPECT_TRUE(wait_for(opens)) << "the file stays busy after the program ended";
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(ProcessTest, ARunningProgramsFileCanBeReadButNotWrittenNorDeleted) {
    ScratchFolder dir;
    const std::string program = dir / "running.exe";
    // A copy is run, so that the test can try to delete the program's file, and at last do so,
    // without touching the helper itself.
    ASSERT_TRUE(conformance::copy_helper(program));
    // Share mode 0 asks for the file alone. OPEN_EXISTING does not cut the file, so asking for
    // write access while polling leaves the program intact.
    auto open_for = [&](DWORD access) {
        HANDLE file = CreateFileA(program.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    };
    {
        HelperProcess helper(program, "sleep 20000", SW_SHOWNORMAL);
        ASSERT_TRUE(helper.started()) << helper.start_error();
        ASSERT_TRUE(wait_for([&] { return !open_for(GENERIC_WRITE); }))
            << "the program's file never became busy";
        SetLastError(kSentinel);
        EXPECT_FALSE(open_for(GENERIC_WRITE));
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        EXPECT_TRUE(open_for(GENERIC_READ)) << "readable with share mode 0, as under Wine";
        SetLastError(kSentinel);
        EXPECT_FALSE(DeleteFileA(program.c_str()));
        // A running program's file answers access denied on deletion, unlike a file held open as
        // data, which answers a sharing violation.
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
        ASSERT_TRUE(TerminateProcess(helper.info().hProcess, 0));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper.info().hProcess, 10000));
    }
    // The deletion is its own poll: it is tried until it succeeds, and the first success ends the
    // wait.
    EXPECT_TRUE(wait_for([&] { return DeleteFileA(program.c_str()) != FALSE; }));
}

TEST_F(ProcessTest, AProgramsWindowIsFoundByTitleAndClosesItsProgram) {
    // The test's name in the title keeps the search from finding another test's window.
    const std::string title = "Veldor Kit Test Window " + conformance::test_name();
    HelperProcess helper("window " + title);
    ASSERT_TRUE(helper.started()) << helper.start_error();
    HWND window = nullptr;
    // The window appears some time after the start. The handle found by the last try is kept in
    // window for the checks below.
    ASSERT_TRUE(wait_for([&] { return (window = FindWindowA(nullptr, title.c_str())) != nullptr; }))
        << "the window never appeared";
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(helper.info().dwProcessId, owner);
    SendMessageA(window, WM_CLOSE, 0, 0);
    // SendMessageA returns when the window has handled WM_CLOSE, which can be before the process
    // ends, so the end is awaited separately.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper.info().hProcess, 10000));
    EXPECT_EQ(nullptr, FindWindowA(nullptr, title.c_str()));
    EXPECT_EQ(0u, GetProcessVersion(helper.info().dwProcessId));
}

}  // namespace
