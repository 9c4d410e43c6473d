// Whole runs of VL95UNST on the simulated machine, from the framework's entry to its end,
// compared by what the machine saw: boxes with their texts and owners, status texts, pauses,
// the uninstaller's suspension and resumption, and the machine left behind.
#include "uninstall_test_support.h"

#include <algorithm>

namespace {

using uninstall_test::index_of;
using uninstall_test::lines_starting;
using uninstall_test::transcript_text;

const char kUninstaller[] = "C:\\WINDOWS\\Uninst.exe";
const char kCaption[] = "VELDOR Uninstall Error";

std::vector<std::string> Tree(const std::string& dir) {
    std::vector<std::string> entries = win32sim::directory_tree(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

struct Box {
    std::string owner_title;  // empty: no owner
    std::string text;
    std::string caption;
    UINT style;
    bool operator==(const Box& other) const {
        return owner_title == other.owner_title && text == other.text && caption == other.caption &&
               style == other.style;
    }
};
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "[" << box.caption << "] \"" << box.text << "\" owner \"" << box.owner_title
               << "\" style " << box.style;
}
std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const win32sim::MessageBoxSeen& seen : win32sim::message_boxes()) {
        boxes.push_back({seen.owner_title, seen.text, seen.caption, seen.style});
    }
    return boxes;
}
Box SequenceBox(const std::string& text, bool owned = true) {
    return {owned ? "  VELDOR Uninstall" : "", text, kCaption, MB_OK | MB_ICONSTOP};
}

class SequenceTest : public uninstall_test::UninstallTest {
protected:
    // A machine with the whole product installed and its three programs running, each freeing
    // its files two seconds after it was told to close.
    void InstallAndRun() {
        product::install();
        testbed::run_product_program(product::kInstallDir, testbed::agent());
        testbed::run_product_program(product::kInstallDir, testbed::main_program());
        testbed::run_product_program(product::kInstallDir, testbed::resident_protection());
    }
    win32sim::Process* Uninstaller() {
        for (win32sim::Process* process : win32sim::processes()) {
            if (process->program_path() == kUninstaller) {
                return process;
            }
        }
        return nullptr;
    }
    void ExpectMachineClean() {
        EXPECT_EQ(Tree(product::kInstallDir), product::kept_files());
        EXPECT_FALSE(win32sim::file_exists(product::kVeldorSys));
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), product::kDosStartCleaned);
        for (const product::RegistryItem& item : product::removed_items()) {
            SCOPED_TRACE(item.key);
            EXPECT_FALSE(product::exists(item));
        }
    }
};

TEST_F(SequenceTest, AcceptedUninstallCleansUpWhileTheUninstallerIsHeldStill) {
    InstallAndRun();
    testbed::register_uninstaller(product::kWindowsDir);

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(Boxes(), std::vector<Box>{}) << transcript_text();
    ExpectMachineClean();
    win32sim::Process* uninstaller = Uninstaller();
    ASSERT_NE(uninstaller, nullptr);
    EXPECT_EQ(uninstaller->suspend_count(), 0u);
    EXPECT_EQ(uninstaller->current_directory(), "C:\\");
    EXPECT_EQ(uninstaller->command_line(), "C:\\WINDOWS\\Uninst.exe -fC:\\VELDOR\\DEISL1.ISU");
    EXPECT_EQ(uninstaller->show_command(), SW_SHOWNORMAL);
    // Raised to the front, above everything but topmost windows (the progress window is gone).
    std::vector<HWND> order = win32sim::z_order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(win32sim::window_title(order.front()), "Remove Programs From Your Computer");
    EXPECT_EQ(FindWindowA(NULL, "  VELDOR Uninstall"), static_cast<HWND>(NULL));

    // It was held still from the moment its confirmation had gone until the stages were over:
    // its removal work comes after the resumption and finds the log and no VELDOR.SYS.
    win32sim::advance(5000);
    int suspended = index_of("SuspendThread \"C:\\WINDOWS\\Uninst.exe\" 0->1");
    int resumed = index_of("ResumeThread \"C:\\WINDOWS\\Uninst.exe\" 1->0");
    int work =
        index_of("program \"C:\\WINDOWS\\Uninst.exe\" removal: log present, VELDOR.SYS missing");
    EXPECT_LT(0, suspended) << transcript_text();
    EXPECT_LT(suspended, resumed) << transcript_text();
    EXPECT_LT(resumed, work) << transcript_text();
}

TEST_F(SequenceTest, WithoutAnInstallationOnlyErrorBoxOneAppears) {
    product::lay_out_files();
    testbed::register_uninstaller(product::kWindowsDir);
    testbed::run_product_program(product::kInstallDir, testbed::agent());
    std::vector<std::string> before = Tree("C:\\");
    win32sim::clear_transcript();

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(Boxes(), std::vector<Box>{SequenceBox(
                           "Unable to obtain the location of the VELDOR directory", false)});
    // Nothing else happened: no program closed or started, no file or key touched, no pause.
    EXPECT_EQ(win32sim::transcript(), std::vector<std::string>{}) << transcript_text();
    EXPECT_EQ(Tree("C:\\"), before);
    EXPECT_NE(FindWindowA(NULL, "Tarnic"), static_cast<HWND>(NULL));
}

TEST_F(SequenceTest, ARegistryPlaceNamingTheDriveRootDoesNotEmptyTheDrive) {
    product::lay_out_files();
    win32sim::set_string(HKEY_LOCAL_MACHINE,
                         "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds", "ZAV",
                         "C:\\ZAV.VXD");
    testbed::register_uninstaller(product::kWindowsDir);
    std::vector<std::string> before = Tree("C:\\");

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(Boxes(), std::vector<Box>{SequenceBox(
                           "Unable to obtain the location of the VELDOR directory", false)});
    EXPECT_EQ(Tree("C:\\"), before);
    EXPECT_EQ(Uninstaller(), nullptr);
}

}  // namespace
