// The file stage's walk and the installation check on the real machine under Wine, with what
// Wine really does: Unix links that look like plain files or folders, links that the system
// follows even when asked to open the link itself.
// Everything outside the tree being cleared must survive, and every walk must end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setuputil/CFileManagement.h"
#include "testbed/win/wine_installation.h"
#include "uninstall/InstallDirCheck.h"

namespace {

const char kRoot[] = "C:\\VeldorFileSafety";
const char kTree[] = "C:\\VeldorFileSafety\\INST";
const char kOutside[] = "C:\\VeldorFileSafety\\OUTSIDE";

std::string In(const char* base, const std::string& name) {
    return std::string(base) + "\\" + name;
}

bool IsListed(const std::string& dir, const std::string& name) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool found = false;
    do {
        found = found || name == data.cFileName;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

class FileSafetyUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveAll();
        for (const std::string& dir :
             {std::string(kRoot), std::string(kOutside), In(kOutside, "FULL"), std::string(kTree),
              In(kTree, "DATA")}) {
            CreateDirectoryA(dir.c_str(), NULL);
        }
        e2e::write_file(In(kOutside, "SENTINEL.TXT"), "someone else's");
        e2e::write_file(In(kOutside, "FULL\\INSIDE.TXT"), "someone else's");
        CreateDirectoryA(In(kOutside, "EMPTY").c_str(), NULL);
        e2e::write_file(In(kTree, "DEISL1.ISU"), "the log");
        e2e::write_file(In(kTree, "VLUNINST.EXE"), "kept");
        e2e::write_file(In(kTree, "VELDOR32.EXE"), "MZ");
        e2e::write_file(In(kTree, "DATA\\SIGNATUR.DAT"), "data", FILE_ATTRIBUTE_READONLY);
    }
    void TearDown() override { RemoveAll(); }

    static void RemoveAll() {
        for (const char* link :
             {"INST\\FILE.LNK", "INST\\FULL.LNK", "INST\\EMPTY.LNK", "INST\\DATA\\DEEP.LNK",
              "INST\\DEISL1.ISU", "VELDOR.SYS", "SWAPPED"}) {
            e2e::remove_unix_link(In(kRoot, link));
        }
        // The links are gone: the rest is plain files and folders.
        e2e::remove_tree(kRoot);
    }

    static std::string UnixOf(const char* base, const std::string& name) {
        return e2e::unix_path_of(In(base, name));
    }

    static void ExpectOutsideUntouched() {
        EXPECT_EQ(e2e::read_file(In(kOutside, "SENTINEL.TXT")), "someone else's");
        EXPECT_EQ(e2e::read_file(In(kOutside, "FULL\\INSIDE.TXT")), "someone else's");
        EXPECT_NE(GetFileAttributesA(In(kOutside, "EMPTY").c_str()), INVALID_FILE_ATTRIBUTES);
    }
};

TEST_F(FileSafetyUnderWine, LinksInTheTreeAreLeftAndWhatTheyReachSurvives) {
    ASSERT_TRUE(e2e::make_unix_link(In(kTree, "FILE.LNK"), UnixOf(kOutside, "SENTINEL.TXT")));
    ASSERT_TRUE(e2e::make_unix_link(In(kTree, "FULL.LNK"), UnixOf(kOutside, "FULL")));
    ASSERT_TRUE(e2e::make_unix_link(In(kTree, "EMPTY.LNK"), UnixOf(kOutside, "EMPTY")));
    ASSERT_TRUE(e2e::make_unix_link(In(kTree, "DATA\\DEEP.LNK"), UnixOf(kOutside, "FULL")));

    CFileManagementPrompt files;
    files.AddExclusion("VLUNINST.EXE");
    files.AddExclusion("DEISL1.ISU");
    EXPECT_FALSE(files.ClearDirectory(CStringEx(kTree)));

    ExpectOutsideUntouched();
    EXPECT_EQ(e2e::read_file(In(kTree, "DEISL1.ISU")), "the log");
    EXPECT_FALSE(e2e::file_exists(In(kTree, "VELDOR32.EXE")));
    EXPECT_FALSE(e2e::file_exists(In(kTree, "DATA\\SIGNATUR.DAT")));
    // The links themselves stay: Wine cannot remove one without reaching what it points to.
    for (const char* link : {"FILE.LNK", "FULL.LNK", "EMPTY.LNK"}) {
        EXPECT_TRUE(IsListed(kTree, link)) << link;
    }
    EXPECT_TRUE(IsListed(In(kTree, "DATA"), "DEEP.LNK"));
}

TEST_F(FileSafetyUnderWine, TheTopReachedThroughALinkIsNeverEntered) {
    // The tree's own folder swapped for a link to a folder elsewhere.
    ASSERT_TRUE(e2e::make_unix_link(In(kRoot, "SWAPPED"), UnixOf(kOutside, "FULL")));
    CFileManagementPrompt files;
    EXPECT_FALSE(files.ClearDirectory(CStringEx(In(kRoot, "SWAPPED").c_str())));
    ExpectOutsideUntouched();
    e2e::remove_unix_link(In(kRoot, "SWAPPED"));
}

TEST_F(FileSafetyUnderWine, ALinkAtTheSaveFileIsNeverFollowed) {
    const std::string save_file = In(kRoot, "VELDOR.SYS");
    ASSERT_TRUE(e2e::make_unix_link(save_file, UnixOf(kOutside, "SENTINEL.TXT")));
    CFileManagement files;
    EXPECT_FALSE(files.RemoveFile(save_file.c_str()));
    ExpectOutsideUntouched();
    EXPECT_TRUE(IsListed(kRoot, "VELDOR.SYS"));

    // A plain save file goes, read-only as its maker leaves it.
    e2e::remove_unix_link(save_file);
    e2e::write_file(save_file, "saved", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(files.RemoveFile(save_file.c_str()));
    EXPECT_FALSE(e2e::file_exists(save_file));
}

TEST_F(FileSafetyUnderWine, OnlyAFolderWithItsOwnLogIsTheInstallation) {
    const CInstallDirLimits limits = GetMachineInstallDirLimits();
    CString strCanonical;
    EXPECT_TRUE(IsProvenInstallDir(kTree, limits, strCanonical));
    EXPECT_FALSE(IsProvenInstallDir(kOutside, limits, strCanonical));  // no log there

    // The log as a link to someone else's file.
    const std::string log = In(kTree, "DEISL1.ISU");
    e2e::remove_unix_link(log);
    ASSERT_TRUE(e2e::make_unix_link(log, UnixOf(kOutside, "SENTINEL.TXT")));
    EXPECT_FALSE(IsProvenInstallDir(kTree, limits, strCanonical));
}

// The folders the system names for itself, read from the registry as the locator reads them.
std::string ShellFolder(HKEY root, const char* name) {
    return e2e::read_string(
        root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name);
}

TEST_F(FileSafetyUnderWine, TheSystemsOwnFoldersAreNeverTheInstallation) {
    const CInstallDirLimits limits = GetMachineInstallDirLimits();
    const std::string desktop = ShellFolder(HKEY_CURRENT_USER, "Desktop");
    const std::string documents = ShellFolder(HKEY_CURRENT_USER, "Personal");
    const std::string app_data = ShellFolder(HKEY_CURRENT_USER, "AppData");
    const std::string program_data = ShellFolder(HKEY_LOCAL_MACHINE, "Common AppData");
    const std::string common_files = e2e::read_string(
        HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir");
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(app_data.empty());
    ASSERT_FALSE(program_data.empty());
    ASSERT_FALSE(common_files.empty());
    const std::string profile = app_data.substr(0, app_data.find('\\', 9));  // C:\users\<name>
    struct Case {
        std::string dir;
        bool usable;
    };
    const std::vector<Case> cases = {
        {desktop, false},
        {desktop + "\\VELDOR", false},
        {documents, false},
        {app_data, false},
        {app_data + "\\Orvane\\VELDOR", true},
        {program_data, false},
        {program_data + "\\VELDOR", true},
        {common_files, false},
        {common_files + "\\Orvane", true},
        {profile, false},
        {"C:\\users", false},
        {"C:\\PROG~BDQ", false},  // the short name of ProgramData
        {"C:\\PROG~FBU", false},  // of Program Files
        {"Z:\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        CString strCanonical;
        EXPECT_EQ(IsUsableInstallDir(c.dir.c_str(), limits, strCanonical), c.usable ? TRUE : FALSE);
    }
}

}  // namespace
