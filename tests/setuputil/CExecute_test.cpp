// CExecute with a program of the tests' own (support/TestProgram.h): how it is started,
// its window found, raised and closed, its main thread suspended and resumed.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "setuputil/CExecute.h"
#include "support/TestMachine.h"
#include "support/TestProgram.h"
#include "support/Readback.h"

namespace {

using setuputil_test::ExpectRecord;
using setuputil_test::Str;

using setuputil_test::ScratchFolder;

// Polls for a condition, 50 ms at a time, for at most 10 seconds.
template <class Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) {
            return true;
        }
        Sleep(50);
    }
    // One last look after the final sleep, so a condition that comes true during the last 50 ms
    // still counts.
    return condition();
}

class CExecuteTest : public testing::Test {
protected:
    void SetUp() override {
        setuputil_test::StartMachine();
        setuputil_test::InstallTestProgram();
    }

    // Starts the test program with `run` and waits for its window; answers its report.
    template <class Runner>
    std::string Start(CExecute& execute, Runner run, const std::string& title) {
        // The title names both the window and the report file, so two programs started in one test
        // need different titles. With the same title the second wait could find the first window.
        const std::string report = folder / (title + ".txt");
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can be used only in a
        // function returning void, and this one returns the report.
        EXPECT_TRUE(
            run(execute, CString(setuputil_test::TestProgramCommand(report, title).c_str())));
        // The report is read once the window is found, so the test program must have written it by
        // the time its window exists.
        EXPECT_TRUE(Eventually([&] { return FindWindowA(NULL, title.c_str()) != NULL; })) << title;
        std::string bytes;
        setuputil_test::ReadFileBytes(report, bytes);
        return bytes;
    }

    ScratchFolder folder{"CExecute"};
};

// Three free functions of one shape, so that Start can take the way of starting as an argument.
BOOL RunPlain(CExecute& execute, const CString& command) {
    return execute.Run(command);
}
BOOL RunNormal(CExecute& execute, const CString& command) {
    return execute.RunNormal(command);
}
BOOL RunMinimized(CExecute& execute, const CString& command) {
    return execute.RunMinimized(command);
}

TEST_F(CExecuteTest, StartsInTheRootOfCWithTheShowCommandOfTheLastReset) {
    CExecute execute{CString(), CString()};
    // The report is the working directory, a bar and the show command: 7 is SW_SHOWMINNOACTIVE and
    // 1 is SW_SHOWNORMAL. The order of the three starts matters. Run does not reset the start-up
    // description, so after RunMinimized it still passes 7; RunNormal then resets it to 1.
    EXPECT_EQ(Start(execute, RunMinimized, "VeldorTestMinimized"), "C:\\|7");
    EXPECT_EQ(Str(execute.m_strWorkingDir), "C:\\");
    EXPECT_EQ(Start(execute, RunPlain, "VeldorTestPlain"), "C:\\|7");
    EXPECT_EQ(Start(execute, RunNormal, "VeldorTestNormal"), "C:\\|1");
    for (const char* title : {"VeldorTestMinimized", "VeldorTestPlain", "VeldorTestNormal"}) {
        SCOPED_TRACE(title);
        // The object was built with an empty default title, so each window has to be named here.
        EXPECT_TRUE(execute.CloseWindowByTitle(CString(title)));
        EXPECT_TRUE(Eventually([&] { return FindWindowA(NULL, title) == NULL; }));
    }
    ExpectRecord(execute, 0, "");
}

TEST_F(CExecuteTest, TheStartedProgramCanBeSuspendedResumedAndSeenToEnd) {
    CExecute execute{CString(), CString("VeldorTestAlive")};
    Start(execute, RunNormal, "VeldorTestAlive");
    EXPECT_TRUE(execute.IsProcessAlive());
    // Both calls answer the suspend count from before the call, as the Win32 functions do. Two
    // suspends give 0 and 1, two resumes give 2 and 1, and the count is back at 0. The thread has
    // to run again before the window can react to the close request below.
    EXPECT_EQ(execute.SuspendProcess(), 0u);
    EXPECT_EQ(execute.SuspendProcess(), 1u);
    EXPECT_EQ(execute.ResumeProcess(), 2u);
    EXPECT_EQ(execute.ResumeProcess(), 1u);
    // An empty title stands for the one given to the constructor, here and in the close that
    // follows.
    EXPECT_TRUE(execute.RaiseWindow(CString()));
    EXPECT_TRUE(execute.CloseWindowByTitle(CString()));
    EXPECT_TRUE(Eventually([&] { return !execute.IsProcessAlive(); }));
    // The ended program is still the one the object describes.
    EXPECT_NE(execute.m_pi.dwProcessId, 0u);
    ExpectRecord(execute, 0, "");
}

TEST_F(CExecuteTest, WithoutASuccessfulStartSuspendResumeAndAliveAreHarmless) {
    CExecute execute{CString(), CString()};
    // Before a start there is no thread to act on; both calls answer -1, the value the Win32
    // functions use for failure.
    EXPECT_EQ(execute.SuspendProcess(), static_cast<DWORD>(-1));
    EXPECT_EQ(execute.ResumeProcess(), static_cast<DWORD>(-1));
    EXPECT_FALSE(execute.IsProcessAlive());

    EXPECT_FALSE(execute.RunNormal(CString("C:\\VELDOR-MISSING\\Uninst.exe -fC:\\X\\DEISL1.ISU")));
    // A failed start records 103 with the whole command line, arguments included, and leaves the
    // object answering as if nothing had been started.
    ExpectRecord(execute, 103, "C:\\VELDOR-MISSING\\Uninst.exe -fC:\\X\\DEISL1.ISU");
    EXPECT_EQ(execute.SuspendProcess(), static_cast<DWORD>(-1));
    EXPECT_EQ(execute.ResumeProcess(), static_cast<DWORD>(-1));
    EXPECT_FALSE(execute.IsProcessAlive());
}

// Whatever the start-up description held before, a reset leaves the size, the show-window
// flag and the show command, and zero everywhere else; RunMinimized changes only the command.
TEST_F(CExecuteTest, TheStartUpDescriptionHoldsOnlyItsSizeAndTheShowCommand) {
    struct Step {
        const char* name;
        void (*run)(CExecute&);
        WORD show;
    };
    const Step steps[] = {
        {"ResetStartupInfo", [](CExecute& e) { e.ResetStartupInfo(); }, SW_SHOWNORMAL},
        {"RunMinimized", [](CExecute& e) { e.RunMinimized(CString("C:\\VELDOR-MISSING\\a.exe")); },
         SW_SHOWMINNOACTIVE},
        {"RunNormal", [](CExecute& e) { e.RunNormal(CString("C:\\VELDOR-MISSING\\a.exe")); },
         SW_SHOWNORMAL},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        CExecute execute{CString(), CString()};
        // Fills the structure with a non-zero pattern, so that a field the reset forgets shows up
        // in the comparison.
        std::memset(&execute.m_si, 0xA5, sizeof(execute.m_si));
        step.run(execute);
        STARTUPINFOA expected;
        // Cleared with memset rather than field by field, because memcmp also compares any padding
        // between the fields.
        std::memset(&expected, 0, sizeof(expected));
        expected.cb = sizeof(expected);
        expected.dwFlags = STARTF_USESHOWWINDOW;
        expected.wShowWindow = step.show;
        EXPECT_EQ(std::memcmp(&execute.m_si, &expected, sizeof(expected)), 0);
    }
}

TEST_F(CExecuteTest, EmptyArgumentsTakeTheDefaults) {
    CExecute empty{CString(), CString()};
    // Neither the call nor the constructor gives a command, so the start fails and the record
    // holds 103 with an empty argument.
    EXPECT_FALSE(empty.Run(CString()));
    ExpectRecord(empty, 103, "");

    const std::string report = folder / "VeldorTestDefault.txt";
    const std::string command = setuputil_test::TestProgramCommand(report, "VeldorTestDefault");
    CExecute execute{CString(command.c_str()), CString("VeldorTestDefault")};
    // The empty command is replaced by the one from the constructor. The window title asked for
    // below then proves that this command was run.
    EXPECT_TRUE(execute.RunNormal(CString()));
    EXPECT_TRUE(Eventually([] { return FindWindowA(NULL, "VeldorTestDefault") != NULL; }));
    EXPECT_TRUE(execute.CloseWindowByTitle(CString()));
    EXPECT_TRUE(Eventually([&] { return !execute.IsProcessAlive(); }));
}

TEST_F(CExecuteTest, MissingWindowsAreRecordedWithTheTitleSearchedFor) {
    CExecute execute{CString(), CString("Veldor Default Missing")};
    EXPECT_FALSE(execute.CloseWindowByTitle(CString("Veldor Missing Window")));
    // Closing records 101 and raising records 102, each with the title that was really searched
    // for. When the argument is empty that is the default title, not the empty text.
    ExpectRecord(execute, 101, "Veldor Missing Window");
    EXPECT_FALSE(execute.RaiseWindow(CString("Veldor Missing Window")));
    ExpectRecord(execute, 102, "Veldor Missing Window");
    EXPECT_FALSE(execute.RaiseWindow(CString()));
    ExpectRecord(execute, 102, "Veldor Default Missing");
    // No such window: the wait is over at once.
    execute.WaitWhileWindowExists(CString("Confirm File Deletion (none here)"));
}

TEST_F(CExecuteTest, HandlesOfTheLastProgramAreReleasedByTheNextStartAndAtTheEnd) {
    HANDLE firstProcess = NULL;
    HANDLE firstThread = NULL;
    HANDLE secondProcess = NULL;
    HANDLE secondThread = NULL;
    {
        // The inner scope ends the object's life before the second pair of handles is tested, so
        // its destructor has to be what released them.
        CExecute execute{CString(), CString()};
        Start(execute, RunNormal, "VeldorTestFirst");
        firstProcess = execute.m_pi.hProcess;
        firstThread = execute.m_pi.hThread;
        Start(execute, RunNormal, "VeldorTestSecond");
        secondProcess = execute.m_pi.hProcess;
        secondThread = execute.m_pi.hThread;
        // CloseHandle fails on a value that no longer names an open handle, so FALSE here means
        // the second start has already closed the first pair.
        EXPECT_FALSE(CloseHandle(firstThread));
        EXPECT_FALSE(CloseHandle(firstProcess));
        execute.CloseWindowByTitle(CString("VeldorTestFirst"));
        execute.CloseWindowByTitle(CString("VeldorTestSecond"));
        // m_pi describes only the program started last, so this waits for the second program and
        // says nothing about the first.
        EXPECT_TRUE(Eventually([&] { return !execute.IsProcessAlive(); }));
    }
    EXPECT_FALSE(CloseHandle(secondThread));
    EXPECT_FALSE(CloseHandle(secondProcess));
}

}  // namespace
