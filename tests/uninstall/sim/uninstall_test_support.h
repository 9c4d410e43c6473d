// What the uninstall tests share: a fixture that gives each test a new simulated machine and
// a fresh application object, and small readers of the machine's transcript.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product_installation.h"
#include "uninstall/CUninstallApp.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/user/user_control.h"

namespace uninstall_test {

// A new simulated machine as the product knows it best: Windows 95, with its registry
// deleting key trees whole. Tests of Windows NT choose that after this.
void ResetMachine();

// Transcript lines that begin with the prefix.
std::vector<std::string> lines_starting(const std::string& prefix);
int count_lines(const std::string& line);
// Position of the first transcript line equal to `line`, or -1.
int index_of(const std::string& line);
// The transcript as one text, a line each, for failure messages.
std::string transcript_text();
// Every entry left below a directory of the simulated machine, sorted.
std::vector<std::string> sorted_tree(const std::string& dir);

// The run's log of a test: started for the product's installation directory, read back (it
// is ended first), and whether a line of it begins with the prefix (a to z folded).
void OpenTestLog();
std::string TestLogText();
bool TestLogHas(const std::string& prefix);

class UninstallTest : public ::testing::Test {
protected:
    UninstallTest();
    ~UninstallTest() override;
    // Every fault a test added must have struck.
    void TearDown() override;

    // The application object, built after the machine's reset.
    CUninstallApp& app() { return *app_; }
    // Runs the whole program as the framework does; answers its exit status.
    int RunProgram();
    // The application's installation directory as the locator finds it.
    void UseInstallDir(const char* dir) { app_->m_strInstallDir = dir; }

private:
    CUninstallApp* app_;
};

}  // namespace uninstall_test
