// Shared pieces of the kernel conformance tests, which run natively against the simulated
// machine and in the Windows build under Wine against real Win32: a fresh machine per test, a
// scratch folder and a scratch registry key that clean up after themselves, and the helper
// program (the real win32_test_helper.exe under Wine, a simulated program of the same modes
// natively).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "win32/win32.h"

namespace conformance {

// What differs between the two machines, in sim/kernel_machine.cpp and wine/kernel_machine.cpp.
// True on the simulated machine.
bool simulated();
// The helper program's executable, as CreateProcessA takes it.
std::string helper_path();
// A new machine for each test. The simulated one is chosen to answer as the Wine prefix does
// (a Windows NT version), with the simulated counterpart of the helper program.
void fresh_machine();
// Copies the helper program to `path`, so that a test can run it from a place of its own.
bool copy_helper(const std::string& path);
// Before and after each test: on the simulated machine every fault a test added must strike.
void begin_test();
void end_test();

// The two systems the product runs on, which answer some calls differently.
enum class System { windows95, windows_nt };
// The systems a case is tried on: the simulated machine models both, so a case runs once as
// each (a fresh machine of that version); under Wine, the one its prefix's Version reports.
std::vector<System> systems_to_try();
// Makes the machine the given system before a case: a fresh simulated machine of that version;
// under Wine, nothing (it stays the system that systems_to_try named).
void become(System system);
inline const char* system_name(System system) {
    return system == System::windows95 ? "Windows 95" : "Windows NT";
}

// Runs `check(system)` once for each of systems_to_try(), the machine made that system first.
// What `check` makes (scratch folders and keys) it makes inside, as each system starts afresh.
template <typename Check>
void on_each_system(Check check) {
    for (System system : systems_to_try()) {
        SCOPED_TRACE(system_name(system));
        become(system);
        check(system);
    }
}

// A case's expected answer on each system. Where the two agree the case says so once
// (`Answer::on_both`); where they differ, each column holds what that system answers.
template <typename T>
struct Answer {
    T windows95;
    T windows_nt;
    static Answer on_both(T value) { return {value, value}; }
    const T& on(System system) const {
        return system == System::windows95 ? windows95 : windows_nt;
    }
};

#define SIMULATION_ONLY(reason)                            \
    do {                                                   \
        if (!::conformance::simulated())                   \
            GTEST_SKIP() << "simulation only: " << reason; \
    } while (0)

inline const char* const kSentinelText = "sentinel";
constexpr DWORD kSentinel = 0xdeadbeef;

// Compares without regard to the case of a to z.
inline bool same_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ascii_same_nocase(a.data(), b.data(), a.size());
}

// The command line that starts the helper in a mode.
inline std::string helper_command(const std::string& arguments) {
    return "\"" + helper_path() + "\" " + arguments;
}

// The name of the running test, for scratch names.
inline std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : name) {
        if (ch == '/' || ch == '\\' || ch == ':')
            ch = '_';
    }
    return name;
}

// Removes a directory tree (best effort: read-only attributes are cleared first).
inline void remove_tree(const std::string& dir) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = dir + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(dir.c_str());
}

// A folder of its own under the temporary directory, emptied and removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::string base = temp;
        if (!base.empty() && base.back() == '\\')
            base.pop_back();
        base += "\\VeldorKitTests";
        CreateDirectoryA(base.c_str(), nullptr);
        path_ = base + "\\" + test_name();
        remove_tree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchFolder() { remove_tree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    // Creates a file with these bytes; false when that fails.
    bool write(const std::string& name, const std::string& bytes = std::string()) const {
        HANDLE file = CreateFileA((*this / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const BOOL ok =
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return ok && written == bytes.size();
    }
    bool mkdir(const std::string& name) const {
        return CreateDirectoryA((*this / name).c_str(), nullptr) != FALSE;
    }

private:
    std::string path_;
};

// Deletes a registry key with everything below it.
inline void delete_key_tree(HKEY parent, const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    std::vector<std::string> children;
    char buffer[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof buffer;
        if (RegEnumKeyExA(key, i, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        children.push_back(buffer);
    }
    for (const std::string& child : children)
        delete_key_tree(key, child);
    RegCloseKey(key);
    RegDeleteKeyA(parent, name.c_str());
}

// HKEY_CURRENT_USER\Software\VeldorKitTests\<test>, made fresh, removed at the end.
class ScratchKey {
public:
    ScratchKey() {
        path_ = "Software\\VeldorKitTests\\" + test_name();
        delete_key_tree(HKEY_CURRENT_USER, path_);
        RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr);
    }
    ~ScratchKey() {
        RegCloseKey(key_);
        delete_key_tree(HKEY_CURRENT_USER, path_);
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    HKEY key() const { return key_; }
    const std::string& path() const { return path_; }  // below HKEY_CURRENT_USER

private:
    std::string path_;
    HKEY key_ = nullptr;
};

// A started helper program, ended and its handles closed at the end.
class HelperProcess {
public:
    explicit HelperProcess(const std::string& arguments, WORD show = SW_SHOWNORMAL)
        : HelperProcess(helper_path(), arguments, show) {}
    HelperProcess(const std::string& program, const std::string& arguments, WORD show) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        std::string line = "\"" + program + "\" " + arguments;
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        SetLastError(kSentinel);
        started_ = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != FALSE;
        error_ = GetLastError();
    }
    ~HelperProcess() {
        if (!started_)
            return;
        DWORD code = 0;
        if (GetExitCodeProcess(info_.hProcess, &code) && code == STILL_ACTIVE) {
            TerminateProcess(info_.hProcess, 0);
            WaitForSingleObject(info_.hProcess, 5000);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool started() const { return started_; }
    DWORD start_error() const { return error_; }
    const PROCESS_INFORMATION& info() const { return info_; }

private:
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
    DWORD error_ = 0;
};

// Waits (in steps of 20 ms, at most `limit_ms`) until `done` answers true.
template <typename Condition>
bool wait_for(Condition done, DWORD limit_ms = 5000) {
    for (DWORD waited = 0; !done(); waited += 20) {
        if (waited >= limit_ms)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace conformance

namespace conformance {
// The fixture of every kernel conformance test: a fresh machine before each test.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override { begin_test(); }
    void TearDown() override { end_test(); }
};
}  // namespace conformance
