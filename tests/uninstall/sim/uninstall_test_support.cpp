#include "uninstall_test_support.h"

#include <algorithm>

#include "uninstall/UninstallLog.h"

#include "tests/win32/fault_check.h"
#include "win32/sim/sim_core.h"

namespace uninstall_test {

void ResetMachine() {
    win32sim::reset();
    win32sim::set_windows_version(win32sim::WindowsVersion::windows95);
}

std::vector<std::string> lines_starting(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : win32sim::transcript()) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

int count_lines(const std::string& line) {
    int count = 0;
    for (const std::string& each : win32sim::transcript()) {
        count += each == line ? 1 : 0;
    }
    return count;
}

int index_of(const std::string& line) {
    const std::vector<std::string>& lines = win32sim::transcript();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<std::string> sorted_tree(const std::string& dir) {
    std::vector<std::string> entries = win32sim::directory_tree(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string transcript_text() {
    std::string text;
    for (const std::string& line : win32sim::transcript()) {
        text += line + "\n";
    }
    return text;
}

UninstallTest::UninstallTest() {
    win32sim_test::ForgetEarlierFaults();
    ResetMachine();
    app_ = new CUninstallApp;
}

void UninstallTest::TearDown() {
    win32sim_test::ExpectEveryFaultStruck();
}

UninstallTest::~UninstallTest() {
    CloseUninstallLog();
    delete app_;
}

void OpenTestLog() {
    CloseUninstallLog();
    OpenUninstallLog(product::kInstallDir);
}

std::string TestLogText() {
    CloseUninstallLog();
    return win32sim::file_contents(static_cast<LPCSTR>(UninstallLogPath()));
}

bool TestLogHas(const std::string& prefix) {
    const std::string text = TestLogText();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.size() >= prefix.size() &&
            CString(line.substr(0, prefix.size()).c_str()).CompareNoCase(prefix.c_str()) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

int UninstallTest::RunProgram() {
    static char szCmdLine[] = "";
    return AfxWinMain(GetModuleHandleA(NULL), NULL, szCmdLine, SW_SHOWNORMAL);
}

}  // namespace uninstall_test
