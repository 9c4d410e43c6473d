// Directory checks that need the simulated machine's controls: links made to order, a system
// without final paths, short names.
#include <gtest/gtest.h>

#include "install_dir_check_fixture.h"
#include "win32/sim/kernel/kernel_control.h"

namespace {

using install_dir_test::ClassicLimits;
using install_dir_test::InstallDirCheck;

TEST_F(InstallDirCheck, AFolderReachedThroughALinkIsRefused) {
    struct Case {
        const char* what;
        bool reported;     // the link shows as a reparse point
        bool final_paths;  // the system tells final paths
        bool usable;
    };
    const Case cases[] = {
        {"junction", true, true, false},
        {"junction on a system without final paths", true, false, false},
        {"link shown as a plain directory", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32sim::reset();
        win32sim::make_directory("D:\\ELSEWHERE\\DATA");
        win32sim::make_link("C:\\VELDOR", "D:\\ELSEWHERE", true, c.reported);
        win32sim::set_export_available("GetFinalPathNameByHandleA", c.final_paths);
        CString strCanonical;
        EXPECT_EQ(IsUsableInstallDir("C:\\VELDOR\\", ClassicLimits(), strCanonical),
                  c.usable ? TRUE : FALSE);
        EXPECT_EQ(IsUsableInstallDir("C:\\VELDOR\\DATA\\", ClassicLimits(), strCanonical),
                  c.usable ? TRUE : FALSE);
    }
}

TEST_F(InstallDirCheck, ShortNamesAreTakenAsTheFoldersTheyName) {
    // A folder found by its name is used with its stored name and case.
    win32sim::make_directory("C:\\Veldor Anti-Virus");
    CString strCanonical;
    EXPECT_TRUE(IsUsableInstallDir("c:\\VELDOR ANTI-VIRUS. \\", ClassicLimits(), strCanonical));
    EXPECT_STREQ(static_cast<LPCSTR>(strCanonical), "C:\\Veldor Anti-Virus\\");
}

}  // namespace

namespace {

using install_dir_test::InstallDirCheck;

const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

void SetExpandable(HKEY root, const std::string& key, const std::string& name,
                   const std::string& text) {
    win32sim::set_value(root, key, name, REG_EXPAND_SZ, text + std::string(1, '\0'));
}

TEST_F(InstallDirCheck, NoFolderTheSystemNamesForItselfIsTheInstallation) {
    // The folders as a machine's registry names them: the current user's, all users', another
    // user's under HKEY_USERS, the profile list and the common files, some with variables.
    win32sim::set_environment_variable("USERPROFILE", "D:\\PROFILES\\ANNA");
    win32sim::set_string(HKEY_CURRENT_USER, kShellFolders, "Desktop",
                         "D:\\PROFILES\\ANNA\\Desktop");
    win32sim::set_string(HKEY_CURRENT_USER, kShellFolders, "AppData",
                         "D:\\PROFILES\\ANNA\\Application Data");
    SetExpandable(HKEY_CURRENT_USER, kUserShellFolders, "Personal", "%USERPROFILE%\\My Documents");
    win32sim::set_string(HKEY_LOCAL_MACHINE, kShellFolders, "Common AppData", "C:\\ProgramData");
    win32sim::set_string(HKEY_LOCAL_MACHINE, kShellFolders, "Common Start Menu",
                         "C:\\WINNT\\Start Menu");
    win32sim::set_string(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                         "CommonFilesDir", "C:\\Program Files\\Common Files");
    win32sim::set_string(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                         "ProgramFilesDir (x86)", "E:\\Program Files (x86)");
    win32sim::set_string(HKEY_USERS, std::string("S-1-5-21-7\\") + kShellFolders, "Fonts",
                         "F:\\FONTS");
    win32sim::set_string(HKEY_USERS, std::string("S-1-5-21-7\\") + kShellFolders, "Personal",
                         "F:\\BOB\\Documents");
    SetExpandable(HKEY_LOCAL_MACHINE, kProfileList, "ProfilesDirectory", "%SystemDrive%\\users");
    SetExpandable(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\S-1-5-21-7",
                  "ProfileImagePath", "%SystemDrive%\\users\\bob");
    const CInstallDirLimits limits = GetMachineInstallDirLimits();
    struct Case {
        const char* dir;
        bool usable;
    };
    const Case cases[] = {
        {"D:\\PROFILES\\ANNA\\Desktop\\", false},
        {"D:\\PROFILES\\ANNA\\Desktop\\VELDOR\\", false},  // inside it
        {"D:\\PROFILES\\ANNA\\", false},                   // holds it
        {"D:\\PROFILES\\", false},
        {"D:\\PROFILES\\ANNA\\My Documents\\", false},  // from the expanded value
        {"D:\\PROFILES\\ANNA\\My Documents\\VELDOR\\", false},
        {"D:\\PROFILES\\ANNA\\Application Data\\", false},
        {"D:\\PROFILES\\ANNA\\Application Data\\Orvane\\VELDOR\\", true},  // a product's home
        {"C:\\ProgramData\\", false},
        {"C:\\ProgramData\\Orvane\\", true},
        {"C:\\WINNT\\Start Menu\\Programs\\VELDOR\\", false},
        {"C:\\Program Files\\Common Files\\", false},
        {"C:\\Program Files\\Common Files\\Orvane\\", true},
        {"E:\\Program Files (x86)\\", false},
        {"E:\\", false},
        {"E:\\Program Files (x86)\\VELDOR\\", true},
        {"F:\\FONTS\\", false},
        {"F:\\FONTS\\VELDOR\\", false},
        {"F:\\BOB\\", false},
        {"C:\\users\\", false},
        {"C:\\users\\bob\\", false},
        {"C:\\users\\bob\\VELDOR\\", true},
        {"C:\\VELDOR\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        CString strCanonical;
        EXPECT_EQ(IsUsableInstallDir(c.dir, limits, strCanonical), c.usable ? TRUE : FALSE);
    }
}

TEST_F(InstallDirCheck, TheCommonFilesBesideTheWindowsDirectoryAreRefusedUnnamed) {
    // A registry that names no common files in this view (a 32-bit program on a 64-bit system
    // sees only the 32-bit ones): the folder beside the Windows directory's Program Files is
    // still no installation, while a product inside it is.
    const CInstallDirLimits limits = GetMachineInstallDirLimits();
    const CString strWindows = limits.m_strWindowsDir;
    ASSERT_GE(strWindows.GetLength(), 2);
    const CString strCommon = strWindows.Left(2) + "\\Program Files\\Common Files\\";
    CString strCanonical;
    EXPECT_FALSE(IsUsableInstallDir(strCommon, limits, strCanonical));
    EXPECT_TRUE(IsUsableInstallDir(strCommon + "Orvane\\", limits, strCanonical));
}

TEST_F(InstallDirCheck, TheLogMustBeAPlainFileOfItsOwnName) {
    struct Case {
        const char* what;
        void (*lay_out)();
        bool proven;
    };
    const Case cases[] = {
        {"a plain file", [] { win32sim::make_file("C:\\VELDOR\\DEISL1.ISU", "log"); }, true},
        {"in another case", [] { win32sim::make_file("C:\\VELDOR\\deisl1.isu", "log"); }, true},
        {"missing", [] { win32sim::make_file("C:\\VELDOR\\VELDOR32.EXE", "MZ"); }, false},
        {"a folder", [] { win32sim::make_directory("C:\\VELDOR\\DEISL1.ISU"); }, false},
        {"a link to someone's file",
         [] {
             win32sim::make_file("D:\\THEIRS.ISU", "theirs");
             win32sim::make_link("C:\\VELDOR\\DEISL1.ISU", "D:\\THEIRS.ISU", false, false);
         },
         false},
        {"a name that only reads as it",
         [] { win32sim::make_unaddressable_entry("C:\\VELDOR", "DEISL1.ISU.", false, "log"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32sim::reset();
        c.lay_out();
        CString strCanonical;
        EXPECT_EQ(
            IsProvenInstallDir("C:\\VELDOR\\", install_dir_test::ClassicLimits(), strCanonical),
            c.proven ? TRUE : FALSE);
    }
}

}  // namespace
