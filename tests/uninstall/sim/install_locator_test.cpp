// Finding the installation in the registry, and the uninstaller's command line.
#include "uninstall_test_support.h"

namespace {

const char kKnownVxds[] = "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds";
const char kOpenCommand[] = "vld_auto_file\\shell\\open\\command";
const char kUninstallEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELDOR 95";

class InstallLocatorTest : public uninstall_test::UninstallTest {};

// The installation's log in each folder the cases name, the refused ones too: it is the
// evidence a folder needs, never a reason to take one that is no folder of its own.
void LayOutLogs() {
    for (const char* dir : {"C:\\VELDOR", "D:\\AV", "E:\\X", "E:\\VELDOR", "C:", "C:\\WINDOWS",
                            "C:\\WINDOWS\\SYSTEM"}) {
        win32sim::make_file(std::string(dir) + "\\DEISL1.ISU", "log");
    }
}

TEST_F(InstallLocatorTest, TheFirstReadablePlaceNamingAFolderOfItsOwnDecides) {
    struct Case {
        const char* what;
        const char* driver;        // probe 1, NULL: missing
        const char* open_command;  // probe 2
        const char* uninstall;     // probe 3
        const char* expected;      // NULL: not found
    };
    const Case cases[] = {
        {"driver", "C:\\VELDOR\\ZAV.VXD", NULL, NULL, "C:\\VELDOR\\"},
        {"driver first, though the others differ", "C:\\VELDOR\\ZAV.VXD", "D:\\AV\\VELDOR32.EXE %1",
         "E:\\X\\REMOVE.EXE", "C:\\VELDOR\\"},
        {"open command, cut at its last backslash", NULL, "C:\\VELDOR\\VELDOR32.EXE %1", NULL,
         "C:\\VELDOR\\"},
        // Cut at the later backslash, the directory would be a name that cannot exist.
        {"open command with a backslash among its arguments", NULL,
         "C:\\VELDOR\\VELDOR32.EXE /D:C:\\TEMP\\ %1", "D:\\AV\\REMOVE.EXE", "D:\\AV\\"},
        {"uninstall entry with arguments", NULL, NULL, "C:\\VELDOR\\REMOVE.EXE -X", "C:\\VELDOR\\"},
        {"uninstall entry alone", NULL, NULL, "C:\\VELDOR\\REMOVE.EXE", "C:\\VELDOR\\"},
        {"uninstall entry with blanks around", NULL, NULL, "C:\\VELDOR\\REMOVE.EXE\t -X",
         "C:\\VELDOR\\"},
        {"nothing", NULL, NULL, NULL, NULL},
        // Places that would make the stages work outside the product's own folder count as
        // unreadable, and the next one is tried.
        {"driver in the root", "C:\\ZAV.VXD", NULL, "C:\\VELDOR\\REMOVE.EXE -X", "C:\\VELDOR\\"},
        {"driver in the Windows directory", "C:\\WINDOWS\\ZAV.VXD", NULL, "C:\\VELDOR\\REMOVE.EXE",
         "C:\\VELDOR\\"},
        {"driver path that climbs", "C:\\VELDOR\\..\\ZAV.VXD", "C:\\VELDOR\\VELDOR32.EXE %1", NULL,
         "C:\\VELDOR\\"},
        {"driver without a directory", "ZAV.VXD", "C:\\VELDOR\\VELDOR32.EXE %1", NULL,
         "C:\\VELDOR\\"},
        {"open command in the Windows directory", NULL, "c:\\windows\\VELDOR32.EXE %1",
         "C:\\VELDOR\\REMOVE.EXE", "C:\\VELDOR\\"},
        // Values are trimmed before anything is taken from them.
        {"uninstall entry beginning with a blank", NULL, NULL, " C:\\VELDOR\\REMOVE.EXE",
         "C:\\VELDOR\\"},
        {"driver with trailing blanks", "C:\\VELDOR\\ZAV.VXD  ", NULL, NULL, "C:\\VELDOR\\"},
        {"driver with a tab and a line end", "\tC:\\VELDOR\\ZAV.VXD\r\n", NULL, NULL,
         "C:\\VELDOR\\"},
        // The directory is kept in its canonical form.
        {"driver spelt loosely", "C:/VELDOR.\\.\\ZAV.VXD", NULL, NULL, "C:\\VELDOR\\"},
        {"driver through a device path", "\\\\?\\C:\\VELDOR\\ZAV.VXD", NULL, NULL, "C:\\VELDOR\\"},
        {"driver inside the Windows directory", "C:\\WINDOWS\\SYSTEM\\ZAV.VXD",
         "C:\\VELDOR\\VELDOR32.EXE %1", NULL, "C:\\VELDOR\\"},
        {"driver in the root, spelt as the Windows directory", "C:\\windows \\ZAV.VXD", NULL, NULL,
         NULL},
        {"driver relative to wherever the program runs", "windows\\ZAV.VXD", NULL, NULL, NULL},
        {"driver in the root behind a tab", "C:\t\\ZAV.VXD", NULL, NULL, NULL},
        {"every place in the root", "C:\\ZAV.VXD", "C:\\VELDOR32.EXE %1", "C:\\REMOVE.EXE", NULL},
        // Only a folder that holds the installation's log, as a plain file, is the product's.
        {"driver in a folder without the log", "C:\\OTHER\\ZAV.VXD", NULL, "C:\\VELDOR\\REMOVE.EXE",
         "C:\\VELDOR\\"},
        {"driver in a folder whose log is a folder", "C:\\FOLDER\\ZAV.VXD", NULL,
         "C:\\VELDOR\\REMOVE.EXE", "C:\\VELDOR\\"},
        {"driver in a folder whose log is a link", "C:\\LINKED\\ZAV.VXD", NULL,
         "C:\\VELDOR\\REMOVE.EXE", "C:\\VELDOR\\"},
        {"driver in a folder with a log of another name", "C:\\DOTTED\\ZAV.VXD", NULL, NULL, NULL},
        {"no place with the log", "C:\\OTHER\\ZAV.VXD", "C:\\OTHER\\VELDOR32.EXE %1",
         "C:\\OTHER\\REMOVE.EXE", NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        LayOutLogs();
        win32sim::make_file("C:\\OTHER\\ZAV.VXD", "driver");
        win32sim::make_directory("C:\\FOLDER\\DEISL1.ISU");
        win32sim::make_file("C:\\ELSEWHERE\\DEISL1.ISU", "someone's");
        win32sim::make_link("C:\\LINKED\\DEISL1.ISU", "C:\\ELSEWHERE\\DEISL1.ISU", false, false);
        win32sim::make_file("C:\\DOTTED\\DEISL1.ISU.BAK", "log");
        if (c.driver) {
            win32sim::set_string(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV", c.driver);
        }
        if (c.open_command) {
            win32sim::set_string(HKEY_CLASSES_ROOT, kOpenCommand, "", c.open_command);
        }
        if (c.uninstall) {
            win32sim::set_string(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString",
                                 c.uninstall);
        }
        UseInstallDir("");
        EXPECT_EQ(app().LocateInstallDir(), c.expected ? TRUE : FALSE);
        EXPECT_STREQ(static_cast<LPCSTR>(app().m_strInstallDir), c.expected ? c.expected : "");
    }
}

TEST_F(InstallLocatorTest, UnreadableValuesCountAsMissing) {
    LayOutLogs();
    // A list of texts, and a text longer than the 500-byte buffer.
    win32sim::set_value(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV", REG_MULTI_SZ,
                        std::string("C:\\VELDOR\\ZAV.VXD\0D:\\X\0\0", 24));
    win32sim::set_string(HKEY_CLASSES_ROOT, kOpenCommand, "",
                         "D:\\" + std::string(600, 'A') + "\\VELDOR32.EXE");
    win32sim::set_string(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString",
                         "E:\\VELDOR\\REMOVE.EXE");
    EXPECT_TRUE(app().LocateInstallDir());
    EXPECT_STREQ(static_cast<LPCSTR>(app().m_strInstallDir), "E:\\VELDOR\\");
}

TEST_F(InstallLocatorTest, TheUninstallerIsGivenTheCanonicalDirectory) {
    win32sim::make_file("C:\\veldor\\DEISL1.ISU", "log");
    win32sim::set_string(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV", "  c:/veldor. /.\\ZAV.VXD ");
    ASSERT_TRUE(app().LocateInstallDir());
    EXPECT_STREQ(static_cast<LPCSTR>(app().m_strInstallDir), "C:\\veldor\\");
    EXPECT_STREQ(static_cast<LPCSTR>(app().BuildUninstallCommand()),
                 "C:\\WINDOWS\\Uninst.exe -fC:\\veldor\\DEISL1.ISU");
}

TEST_F(InstallLocatorTest, CommandJoinsTheWindowsDirectoryAndTheLog) {
    struct Case {
        const char* windows_dir;
        const char* install_dir;
        const char* command;
    };
    const Case cases[] = {
        {"C:\\WINDOWS", "C:\\VELDOR\\", "C:\\WINDOWS\\Uninst.exe -fC:\\VELDOR\\DEISL1.ISU"},
        {"C:\\WINDOWS\\", "C:\\VELDOR\\", "C:\\WINDOWS\\Uninst.exe -fC:\\VELDOR\\DEISL1.ISU"},
        {"D:\\WIN95", "E:\\Program Files\\VELDOR\\",
         "D:\\WIN95\\Uninst.exe -fE:\\Program Files\\VELDOR\\DEISL1.ISU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows_dir);
        uninstall_test::ResetMachine();
        win32sim::set_windows_directory(c.windows_dir);
        UseInstallDir(c.install_dir);
        EXPECT_STREQ(static_cast<LPCSTR>(app().BuildUninstallCommand()), c.command);
    }
}

}  // namespace
