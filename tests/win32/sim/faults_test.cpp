// Injected faults of the simulated machine: one vocabulary (operation, target, countdown,
// duration, error) over the kernel's calls.
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>

#include "tests/win32/fault_check.h"
#include "tests/win32/kernel_conformance.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/user/user_control.h"

namespace {

using conformance::KernelTest;
using win32sim::Fault;

LONG open_key(const char* path, REGSAM access) {
    HKEY key;
    LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key);
    if (result == ERROR_SUCCESS)
        RegCloseKey(key);
    return result;
}

Fault fault(const char* operation, const char* target, DWORD error) {
    Fault f;
    f.operation = operation;
    f.target = target;
    f.error = error;
    return f;
}

using FaultsTest = KernelTest;

TEST_F(FaultsTest, AKeyCanRefuseFullAccessWhileReadingWorks) {
    win32sim::make_key(HKEY_CURRENT_USER, "Software\\Locked\\Sub");
    Fault f =
        fault("RegOpenKeyExA/write", "HKEY_CURRENT_USER\\software\\LOCKED", ERROR_ACCESS_DENIED);
    f.persistent = true;
    win32sim::add_fault(f);
    EXPECT_EQ(ERROR_SUCCESS, open_key("Software\\Locked", KEY_READ));
    EXPECT_EQ(ERROR_ACCESS_DENIED, open_key("Software\\Locked", KEY_ALL_ACCESS));
    EXPECT_EQ(ERROR_ACCESS_DENIED, open_key("Software\\Locked", KEY_SET_VALUE));
    EXPECT_EQ(ERROR_SUCCESS, open_key("Software\\Locked\\Sub", KEY_ALL_ACCESS))
        << "the fault names one key, not its tree";
    EXPECT_EQ(ERROR_ACCESS_DENIED, open_key("Software\\Locked", KEY_ALL_ACCESS)) << "persistent";
}

TEST_F(FaultsTest, AKeyCanSurviveItsReportedDeletion) {
    win32sim::make_key(HKEY_CURRENT_USER, "Software\\Stubborn");
    win32sim::add_fault(
        fault("RegDeleteKeyA/survives", "HKEY_CURRENT_USER\\Software\\Stubborn", 0));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Stubborn"));
    EXPECT_EQ(ERROR_SUCCESS, open_key("Software\\Stubborn", KEY_READ));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Stubborn"))
        << "the fault struck once";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, open_key("Software\\Stubborn", KEY_READ));
    EXPECT_EQ((std::vector<std::string>{
                  "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Stubborn\"",
                  "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Stubborn\"",
              }),
              win32sim::transcript());
}

TEST_F(FaultsTest, AListingCanFailAtAGivenIndex) {
    for (const char* name : {"a", "b", "c"})
        win32sim::make_key(HKEY_CURRENT_USER, std::string("Software\\List\\") + name);
    Fault f = fault("RegEnumKeyExA", "HKEY_CURRENT_USER\\Software\\List", ERROR_CANTREAD);
    f.index = 1;
    f.persistent = true;
    win32sim::add_fault(f);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\List", 0, KEY_READ, &key));
    char name[16];
    for (int pass = 0; pass < 2; ++pass) {
        DWORD size = sizeof name;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
        size = sizeof name;
        EXPECT_EQ(ERROR_CANTREAD,
                  RegEnumKeyExA(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr));
        size = sizeof name;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegEnumKeyExA(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr));
    }
    RegCloseKey(key);
}

TEST_F(FaultsTest, AFileRefusesDeletionForSomeAttemptsOrSomeTime) {
    struct Case {
        int times;
        uint64_t for_ms;
        int failures;  // attempts, one second apart, that fail before one succeeds
    } cases[] = {{1, 0, 1}, {3, 0, 3}, {1, 2500, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.times) + " times, " + std::to_string(c.for_ms) + " ms");
        conformance::fresh_machine();
        win32sim::make_file("C:\\APP\\LOCKED.DLL", "x");
        Fault f = fault("DeleteFileA", "c:\\app\\locked.dll", ERROR_ACCESS_DENIED);
        f.times = c.times;
        f.for_ms = c.for_ms;
        win32sim::add_fault(f);
        int failures = 0;
        while (!DeleteFileA("C:\\APP\\LOCKED.DLL") && failures < 10) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
            ++failures;
            Sleep(1000);
        }
        EXPECT_EQ(c.failures, failures);
        EXPECT_FALSE(win32sim::file_exists("C:\\APP\\LOCKED.DLL"));
    }
}

TEST_F(FaultsTest, SkipLetsMatchingCallsPassFirst) {
    win32sim::make_directory("C:\\APP\\ONE");
    win32sim::make_directory("C:\\APP\\TWO");
    Fault f = fault("RemoveDirectoryA", "", ERROR_SHARING_VIOLATION);
    f.skip = 1;
    win32sim::add_fault(f);
    EXPECT_TRUE(RemoveDirectoryA("C:\\APP\\ONE"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\APP\\TWO"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(RemoveDirectoryA("C:\\APP\\TWO"));
    EXPECT_EQ((std::vector<std::string>{
                  "RemoveDirectoryA \"C:\\APP\\ONE\"",
                  "RemoveDirectoryA \"C:\\APP\\TWO\" error=32",
                  "RemoveDirectoryA \"C:\\APP\\TWO\"",
              }),
              win32sim::transcript());
}

TEST_F(FaultsTest, AProgramsStartCanFail) {
    win32sim::register_program("C:\\WINDOWS\\UNINST.EXE");
    win32sim::add_fault(
        fault("CreateProcessA", "C:\\WINDOWS\\UNINST.EXE", ERROR_NOT_ENOUGH_MEMORY));
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION info = {};
    char line[] = "C:\\WINDOWS\\UNINST.EXE -f";
    EXPECT_FALSE(
        CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_TRUE(win32sim::processes().empty());
    EXPECT_TRUE(
        CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info));
}

TEST_F(FaultsTest, FilesHeldOrLoadedByOtherPrograms) {
    win32sim::make_file("C:\\APP\\OPEN.DAT", "x");
    win32sim::make_file("C:\\APP\\LOADED.DLL", "x");
    win32sim::hold_file("C:\\APP\\OPEN.DAT", win32sim::FileHold::open);
    win32sim::hold_file("C:\\app\\loaded.dll", win32sim::FileHold::loaded);
    struct Case {
        const char* path;
        DWORD access;
        DWORD open_error;  // 0: opens
    } cases[] = {
        {"C:\\APP\\OPEN.DAT", GENERIC_READ, ERROR_SHARING_VIOLATION},
        {"C:\\APP\\OPEN.DAT", GENERIC_WRITE, ERROR_SHARING_VIOLATION},
        {"C:\\APP\\LOADED.DLL", GENERIC_READ, 0},
        {"C:\\APP\\LOADED.DLL", GENERIC_WRITE, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.access));
        SetLastError(0);
        HANDLE file = CreateFileA(c.path, c.access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(c.open_error == 0, file != INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_EQ(c.open_error, GetLastError());
    }
    EXPECT_FALSE(DeleteFileA("C:\\APP\\OPEN.DAT"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(DeleteFileA("C:\\APP\\LOADED.DLL"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    win32sim::clear_transcript();
    win32sim::release_file("C:\\APP\\OPEN.DAT");
    win32sim::release_file("C:\\APP\\LOADED.DLL");
    win32sim::release_file("C:\\APP\\NEVER.DAT");
    EXPECT_TRUE(DeleteFileA("C:\\APP\\OPEN.DAT"));
    EXPECT_TRUE(DeleteFileA("C:\\APP\\LOADED.DLL"));
    EXPECT_EQ((std::vector<std::string>{
                  "released \"C:\\APP\\OPEN.DAT\"",
                  "released \"C:\\APP\\LOADED.DLL\"",
                  "DeleteFileA \"C:\\APP\\OPEN.DAT\"",
                  "DeleteFileA \"C:\\APP\\LOADED.DLL\"",
              }),
              win32sim::transcript());
}

TEST_F(FaultsTest, AFileCanBeBusyForSomeAttemptsOrSomeTime) {
    win32sim::make_file("C:\\APP\\AGENT.DLL", "x");
    win32sim::make_file("C:\\APP\\ENGINE.DLL", "x");
    Fault open = fault("hold/open", "C:\\APP\\AGENT.DLL", 0);
    open.times = 2;
    win32sim::add_fault(open);
    Fault loaded = fault("hold/loaded", "C:\\APP\\ENGINE.DLL", 0);
    loaded.for_ms = 2000;
    win32sim::add_fault(loaded);
    auto opens = [](const char* path, DWORD access) {
        HANDLE file = CreateFileA(path, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(file);
        return static_cast<DWORD>(0);
    };
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
              opens("C:\\APP\\AGENT.DLL", GENERIC_READ));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
              opens("C:\\APP\\AGENT.DLL", GENERIC_READ));
    EXPECT_EQ(0u, opens("C:\\APP\\AGENT.DLL", GENERIC_READ)) << "busy for two attempts";

    EXPECT_EQ(0u, opens("C:\\APP\\ENGINE.DLL", GENERIC_READ)) << "a loaded file is readable";
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
              opens("C:\\APP\\ENGINE.DLL", GENERIC_WRITE));
    EXPECT_FALSE(DeleteFileA("C:\\APP\\ENGINE.DLL"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    Sleep(2000);
    EXPECT_TRUE(DeleteFileA("C:\\APP\\ENGINE.DLL")) << "loaded for two seconds";
}

TEST_F(FaultsTest, FaultsNameTheirTargetsAsFullPaths) {
    win32sim::make_file("C:\\APP\\DATA.TXT", "x");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\APP"));
    win32sim::add_fault(fault("CreateFileA", "C:\\APP\\DATA.TXT", ERROR_CANTOPEN));
    win32sim::add_fault(fault("FindFirstFileA", "C:\\APP\\*.*", ERROR_ACCESS_DENIED));
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileA("data.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANTOPEN), GetLastError());
    WIN32_FIND_DATAA data;
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA("*.*", &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    HANDLE search = FindFirstFileA("*.*", &data);
    EXPECT_NE(INVALID_HANDLE_VALUE, search);
    FindClose(search);
}

TEST_F(FaultsTest, ResetForgetsFaults) {
    win32sim::make_file("C:\\APP\\X", "x");
    Fault f = fault("DeleteFileA", "", ERROR_ACCESS_DENIED);
    f.persistent = true;
    win32sim::add_fault(f);
    conformance::fresh_machine();
    win32sim::make_file("C:\\APP\\X", "x");
    EXPECT_TRUE(DeleteFileA("C:\\APP\\X"));
    // The fault never struck, and says so once.
    const std::vector<Fault> never = win32sim::take_faults_never_struck();
    ASSERT_EQ(never.size(), 1u);
    EXPECT_EQ(never[0].operation, "DeleteFileA");
    EXPECT_TRUE(win32sim::take_faults_never_struck().empty());
}

TEST_F(FaultsTest, AFaultThatNeverStrikesIsReported) {
    win32sim::make_file("C:\\APP\\X", "x");
    win32sim::add_fault(fault("DeleteFileA", "C:\\APP\\Y", ERROR_ACCESS_DENIED));  // no such call
    win32sim::add_fault(fault("DeleteFileA", "C:\\APP\\X", ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA("C:\\APP\\X"));
    const std::vector<Fault> never = win32sim::take_faults_never_struck();
    ASSERT_EQ(never.size(), 1u);
    EXPECT_EQ(never[0].target, "C:\\APP\\Y");
}

TEST_F(FaultsTest, AFaultOfNoKnownOperationIsRefusedAtOnce) {
    EXPECT_THROW(win32sim::add_fault(fault("DeleteFile", "C:\\APP\\X", ERROR_ACCESS_DENIED)),
                 std::invalid_argument);
    EXPECT_THROW(win32sim::add_fault(fault("hold/opened", "", 0)), std::invalid_argument);
}

// The operations named in the first column of a page's "| operation | target | effect |" table.
std::set<std::string> operations_documented_in(const std::string& page) {
    std::ifstream in(std::string(WIN32_SIM_DOCS) + "/" + page);
    EXPECT_TRUE(in.good()) << page;
    std::set<std::string> names;
    const std::regex quoted_name("`([^`]+)`");
    bool in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| operation | target |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0) {
            continue;
        }
        if (line.empty() || line[0] != '|') {
            in_table = false;
            continue;
        }
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator it(first.begin(), first.end(), quoted_name), end; it != end;
             ++it) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

TEST_F(FaultsTest, EveryDeclaredOperationIsAcceptedAndDocumented) {
    std::set<std::string> documented = operations_documented_in("win32-sim.md");
    const std::set<std::string> user_side = operations_documented_in("win32-sim-user.md");
    documented.insert(user_side.begin(), user_side.end());
    const std::vector<std::string> declared = win32sim::fault_operation_names();
    EXPECT_EQ(std::set<std::string>(declared.begin(), declared.end()), documented);
    EXPECT_TRUE(std::is_sorted(declared.begin(), declared.end()));
    for (const std::string& name : declared) {
        Fault once = fault(name.c_str(), "C:\\NO\\SUCH\\TARGET", ERROR_ACCESS_DENIED);
        EXPECT_NO_THROW(win32sim::add_fault(once)) << name;
    }
    EXPECT_EQ(win32sim::take_faults_never_struck().size(), declared.size());
}

TEST_F(FaultsTest, ACallLogListsEveryFaultableCallInOrder) {
    win32sim::make_file("C:\\APP\\X", "x");
    win32sim::set_call_log(true);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\APP\\X"));
    EXPECT_TRUE(DeleteFileA("c:\\app\\x"));
    const std::vector<win32sim::FaultableCall>& calls = win32sim::faultable_calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "GetFileAttributesA");
    EXPECT_EQ(calls[0].target, "C:\\APP\\X");
    EXPECT_EQ(calls[1].operation, "DeleteFileA");
    win32sim::reset();
    EXPECT_TRUE(win32sim::faultable_calls().empty()) << "a reset ends the log";
}

}  // namespace
