// The run's log: its first line and entries, its replacement each run, and what happens when
// something other than the last run's log stands at its name.
#include "uninstall/UninstallLog.h"

#include "uninstall_test_support.h"

namespace {

const char kLogPath[] = "C:\\WINDOWS\\TEMP\\VL95UNST.LOG";
const char kFirstLine[] =
    "VL95UNST run of 1998-06-01 09:00:00 for the installation in C:\\VELDOR\\\r\n";

class UninstallLogTest : public uninstall_test::UninstallTest {
protected:
    void TearDown() override {
        CloseUninstallLog();
        uninstall_test::UninstallTest::TearDown();
    }
};

TEST_F(UninstallLogTest, WritesTheFirstLineAndOneLineAnEntry) {
    win32sim::advance(3 * 3600 * 1000 + 62 * 1000);
    ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
    EXPECT_EQ(UninstallLogPath(), kLogPath);
    LogRemoved(kLogRegistryKey, RegistryKeyName(HKEY_CURRENT_USER, "\\Software\\Orvane\\Tarnic"));
    LogRemoved(kLogRegistryValue,
               RegistryValueName(HKEY_CLASSES_ROOT, "\\*\\shellex\\ContextMenuHandlers", ""));
    LogLeft(kLogFile, "C:\\VELDOR\\X.EXE", ErrorReason(ERROR_ACCESS_DENIED));
    LogRemovedDosStartLine("C:\\VELDOR\\MURVEX.EXE /Q");
    LogLeftDosStart("not a text file");
    LogLeft(kLogFolder, "C:\\VELDOR\\A\nB", ErrorReason(12345));
    CloseUninstallLog();
    LogRemoved(kLogFile, "after the end");

    EXPECT_EQ(win32sim::file_contents(kLogPath),
              "VL95UNST run of 1998-06-01 12:01:02 for the installation in C:\\VELDOR\\\r\n"
              "Removed registry key HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\r\n"
              "Removed registry value HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\"
              "(unnamed)\r\n"
              "Left file C:\\VELDOR\\X.EXE: access denied (error 5)\r\n"
              "Removed DOSSTART.BAT line: C:\\VELDOR\\MURVEX.EXE /Q\r\n"
              "Left DOSSTART.BAT: not a text file\r\n"
              "Left folder C:\\VELDOR\\A?B: the system refused (error 12345)\r\n");
}

TEST_F(UninstallLogTest, EachRunReplacesTheLogBefore) {
    for (auto version : {win32sim::WindowsVersion::windows95, win32sim::WindowsVersion::nt4}) {
        uninstall_test::ResetMachine();
        win32sim::set_windows_version(version);
        if (version == win32sim::WindowsVersion::windows95) {
            win32sim::set_export_available("GetFinalPathNameByHandleA", false);
            win32sim::set_export_available("SetFileInformationByHandle", false);
        }
        win32sim::make_file(kLogPath, "VL95UNST run of an older day\r\nRemoved file C:\\OLD\r\n");
        ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
        CloseUninstallLog();
        EXPECT_EQ(win32sim::file_contents(kLogPath), kFirstLine);
    }
}

// Whatever stands at the log's name is removed as itself or left, and nothing it leads to is
// written or deleted.
TEST_F(UninstallLogTest, AnotherObjectAtTheNameIsNeverWrittenThrough) {
    const char kSentinel[] = "C:\\OUTSIDE\\SENTINEL.TXT";
    const char kSentinelText[] = "someone else's";
    struct Case {
        const char* what;
        bool handle_calls;  // the system can delete through a handle (Vista and later, Wine)
        void (*lay_out)();
        bool log_written;
    };
    const Case cases[] = {
        {"a link to a file, removed as a link", true,
         [] { win32sim::make_link(kLogPath, "C:\\OUTSIDE\\SENTINEL.TXT", false, true); }, true},
        {"a Unix link that Wine shows as a plain file: left", true,
         [] { win32sim::make_link(kLogPath, "C:\\OUTSIDE\\SENTINEL.TXT", false, false); }, false},
        {"a link to a folder, removed as a link", true,
         [] { win32sim::make_link(kLogPath, "C:\\OUTSIDE", true, true); }, true},
        {"a link whose target is missing, removed as a link", true,
         [] { win32sim::make_link(kLogPath, "C:\\GONE\\X.TXT", false, true); }, true},
        {"a Unix link whose target is missing: left", true,
         [] { win32sim::make_link(kLogPath, "C:\\GONE\\X.TXT", false, false); }, false},
        {"a folder: left", true,
         [] { win32sim::make_file(std::string(kLogPath) + "\\INSIDE.TXT", "kept"); }, false},
        {"a folder on a system without handle calls: left", false,
         [] { win32sim::make_file(std::string(kLogPath) + "\\INSIDE.TXT", "kept"); }, false},
        {"a link on a system without handle calls: left", false,
         [] { win32sim::make_link(kLogPath, "C:\\OUTSIDE\\SENTINEL.TXT", false, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
        // Links open as themselves, as on Windows (Wine follows them: its cases are left).
        win32sim::set_links_open_as_links(true);
        if (!c.handle_calls) {
            win32sim::set_export_available("SetFileInformationByHandle", false);
        }
        win32sim::make_file(kSentinel, kSentinelText);
        c.lay_out();

        EXPECT_EQ(OpenUninstallLog("C:\\VELDOR\\"), c.log_written ? TRUE : FALSE);
        LogRemoved(kLogFile, "C:\\VELDOR\\X.EXE");
        CloseUninstallLog();

        EXPECT_EQ(win32sim::file_contents(kSentinel), kSentinelText);
        EXPECT_TRUE(win32sim::file_exists("C:\\OUTSIDE\\SENTINEL.TXT"));
        if (c.log_written) {
            EXPECT_EQ(win32sim::file_contents(kLogPath),
                      std::string(kFirstLine) + "Removed file C:\\VELDOR\\X.EXE\r\n");
        } else {
            EXPECT_EQ(win32sim::file_contents(kLogPath).find("VL95UNST run"), std::string::npos);
        }
        if (win32sim::directory_exists(kLogPath)) {
            EXPECT_EQ(win32sim::file_contents(std::string(kLogPath) + "\\INSIDE.TXT"), "kept");
        }
    }
}

TEST_F(UninstallLogTest, NoLogWhenTheNameCannotBeFreed) {
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    win32sim::make_file(kLogPath, "an old log held open by a viewer");
    win32sim::hold_file(kLogPath, win32sim::FileHold::open);
    EXPECT_FALSE(OpenUninstallLog("C:\\VELDOR\\"));
    EXPECT_FALSE(IsUninstallLogOpen());
    EXPECT_EQ(win32sim::file_contents(kLogPath), "an old log held open by a viewer");
}

}  // namespace
