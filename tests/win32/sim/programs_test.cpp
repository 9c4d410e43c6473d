// Simulated programs: scripted behaviour, running time that a suspension holds still, files
// they hold, their exit, and what CreateProcessA records.
#include "tests/win32/fault_check.h"
#include "tests/win32/kernel_conformance.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/user/user_control.h"

namespace {

using conformance::HelperProcess;
using conformance::KernelTest;
using win32sim::FileHold;
using win32sim::Process;
using Lines = std::vector<std::string>;

BOOL start(const std::string& command, DWORD flags, PROCESS_INFORMATION& info,
           const STARTUPINFOA* startup = nullptr, const char* directory = nullptr) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (startup)
        si = *startup;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, directory,
                          &si, &info);
}

bool opens_exclusively(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

class ProgramsTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        win32sim::set_windows_directory("C:\\WINDOWS");
        win32sim::make_directory("C:\\APP");
        win32sim::clear_transcript();
    }
};

TEST_F(ProgramsTest, CreateProcessRecordsTheCommandTheShowCommandAndTheDirectory) {
    Process* seen = nullptr;
    win32sim::register_program("C:\\WINDOWS\\Uninst.exe", [&](Process& p) { seen = &p; });
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start("C:\\WINDOWS\\UNINST.EXE -fC:\\APP\\DEISL1.ISU", 0, info, &si, "C:\\"));
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(info.dwProcessId, seen->process_id());
    EXPECT_EQ(info.dwThreadId, seen->thread_id());
    EXPECT_EQ("C:\\WINDOWS\\UNINST.EXE -fC:\\APP\\DEISL1.ISU", seen->command_line());
    EXPECT_EQ(SW_SHOWMINNOACTIVE, seen->show_command());
    EXPECT_EQ("C:\\", seen->current_directory());
    EXPECT_EQ("C:\\WINDOWS\\Uninst.exe", seen->program_path());
    ASSERT_TRUE(start("Uninst", 0, info));  // found in the Windows directory
    EXPECT_EQ(SW_SHOWDEFAULT, seen->show_command()) << "no STARTF_USESHOWWINDOW";
    EXPECT_FALSE(start("C:\\APP\\NONE.EXE arg", 0, info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ((Lines{
                  "CreateProcessA \"C:\\WINDOWS\\UNINST.EXE -fC:\\APP\\DEISL1.ISU\" show=7 "
                  "dir=\"C:\\\\\"",
                  "CreateProcessA \"Uninst\" show=10 dir=\"C:\\\\\"",
                  "CreateProcessA \"C:\\APP\\NONE.EXE arg\" show=10 dir=\"C:\\\\\" error=2",
              }),
              win32sim::transcript());
}

TEST_F(ProgramsTest, ACommandLineWithBlanksFindsTheLongestRegisteredPrefix) {
    win32sim::register_program("C:\\Program Files\\App\\app.exe");
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start("C:\\Program Files\\App\\app.exe -x y", 0, info));
    EXPECT_EQ("C:\\Program Files\\App\\app.exe",
              win32sim::find_process(info.dwProcessId)->program_path());
}

TEST_F(ProgramsTest, ASuspensionHoldsTheProgramsWorkStill) {
    win32sim::register_program("C:\\APP\\WORKER.EXE", win32sim::behaviour::exits_after(5000));
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start("C:\\APP\\WORKER.EXE", 0, info));
    Sleep(2000);
    EXPECT_EQ(0u, SuspendThread(info.hThread));
    EXPECT_EQ(1u, SuspendThread(info.hThread));
    Sleep(10000);
    EXPECT_NE(0u, GetProcessVersion(info.dwProcessId)) << "suspended work does not advance";
    EXPECT_EQ(2u, ResumeThread(info.hThread));
    Sleep(5000);
    EXPECT_NE(0u, GetProcessVersion(info.dwProcessId)) << "still suspended once";
    EXPECT_EQ(1u, ResumeThread(info.hThread));
    Sleep(2999);
    EXPECT_NE(0u, GetProcessVersion(info.dwProcessId));
    Sleep(1);
    EXPECT_EQ(0u, GetProcessVersion(info.dwProcessId));
    EXPECT_EQ(20000u, win32sim::now_ms());
    EXPECT_EQ((Lines{
                  "CreateProcessA \"C:\\APP\\WORKER.EXE\" show=10 dir=\"C:\\\\\"",
                  "Sleep 2000",
                  "SuspendThread \"C:\\APP\\WORKER.EXE\" 0->1",
                  "SuspendThread \"C:\\APP\\WORKER.EXE\" 1->2",
                  "Sleep 10000",
                  "ResumeThread \"C:\\APP\\WORKER.EXE\" 2->1",
                  "Sleep 5000",
                  "ResumeThread \"C:\\APP\\WORKER.EXE\" 1->0",
                  "Sleep 2999",
                  "Sleep 1",
                  "program \"C:\\APP\\WORKER.EXE\" exited 0",
              }),
              win32sim::transcript());
}

TEST_F(ProgramsTest, AProgramCreatedSuspendedStartsAtItsResumption) {
    int starts = 0;
    win32sim::register_program("C:\\APP\\LATE.EXE", [&](Process&) { ++starts; });
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start("C:\\APP\\LATE.EXE", CREATE_SUSPENDED, info));
    EXPECT_EQ(0, starts);
    EXPECT_EQ(1u, win32sim::find_process(info.dwProcessId)->suspend_count());
    EXPECT_EQ(1u, ResumeThread(info.hThread));
    EXPECT_EQ(1, starts);
}

TEST_F(ProgramsTest, HeldFilesAreReleasedAsScriptedAndAtExit) {
    win32sim::make_file("C:\\APP\\AGENT.DLL");
    win32sim::make_file("C:\\APP\\OTHER.DLL");
    win32sim::make_file("C:\\APP\\AGENT.EXE", "MZ");
    win32sim::register_program("C:\\APP\\AGENT.EXE", [](Process& p) {
        p.hold_file("C:\\APP\\AGENT.DLL");
        p.hold_file("C:\\APP\\OTHER.DLL");
        p.after(3000, [](Process& q) { q.release_file("C:\\APP\\AGENT.DLL"); });
        p.after(8000, [](Process& q) { q.exit(0); });
    });
    std::vector<DWORD> exited;
    win32sim::on_process_exit([&](DWORD pid) { exited.push_back(pid); });
    const DWORD pid = win32sim::start_program("C:\\APP\\AGENT.EXE");
    ASSERT_NE(0u, pid);
    EXPECT_FALSE(opens_exclusively("C:\\APP\\AGENT.DLL"));
    EXPECT_FALSE(DeleteFileA("C:\\APP\\AGENT.EXE")) << "a running program's file is loaded";
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    Sleep(3000);
    EXPECT_TRUE(opens_exclusively("C:\\APP\\AGENT.DLL"));
    EXPECT_FALSE(opens_exclusively("C:\\APP\\OTHER.DLL"));
    Sleep(5000);
    EXPECT_TRUE(opens_exclusively("C:\\APP\\OTHER.DLL"));
    EXPECT_EQ(std::vector<DWORD>{pid}, exited);
    EXPECT_EQ((Lines{
                  "DeleteFileA \"C:\\APP\\AGENT.EXE\" error=5",
                  "Sleep 3000",
                  "program \"C:\\APP\\AGENT.EXE\" released \"C:\\APP\\AGENT.DLL\"",
                  "Sleep 5000",
                  "program \"C:\\APP\\AGENT.EXE\" exited 0",
              }),
              win32sim::transcript());
}

TEST_F(ProgramsTest, ATestsExitListenerGoesWithItsMachine) {
    int calls = 0;
    win32sim::on_process_exit([&](DWORD) { ++calls; });
    win32sim::register_program("C:\\APP\\QUICK.EXE", win32sim::behaviour::exits_after(0));
    win32sim::start_program("C:\\APP\\QUICK.EXE");
    Sleep(0);
    EXPECT_EQ(1, calls);
    conformance::fresh_machine();
    win32sim::register_program("C:\\APP\\QUICK.EXE", win32sim::behaviour::exits_after(0));
    win32sim::start_program("C:\\APP\\QUICK.EXE");
    Sleep(0);
    EXPECT_EQ(1, calls);
}

TEST_F(ProgramsTest, TerminationEndsTheProgramAndItsScriptedWork) {
    bool worked = false;
    win32sim::register_program(
        "C:\\APP\\BUSY.EXE", [&](Process& p) { p.after(1000, [&](Process&) { worked = true; }); });
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start("C:\\APP\\BUSY.EXE", 0, info));
    ASSERT_TRUE(TerminateProcess(info.hProcess, 9));
    Sleep(2000);
    EXPECT_FALSE(worked);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(9u, code);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
    EXPECT_EQ(static_cast<DWORD>(-1), ResumeThread(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_FALSE(CloseHandle(info.hProcess));
}

TEST_F(ProgramsTest, ARunningProgramsCurrentDirectoryCannotBeRemoved) {
    win32sim::register_program("C:\\APP\\DOSBOX.EXE");
    win32sim::make_directory("C:\\APP\\WORK");
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start("C:\\APP\\DOSBOX.EXE", 0, info, nullptr, "C:\\APP\\WORK"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\APP\\WORK"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    TerminateProcess(info.hProcess, 0);
    EXPECT_TRUE(RemoveDirectoryA("C:\\APP\\WORK"));
}

}  // namespace
