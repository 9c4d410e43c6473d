// The file stage's walk and the installation check on the real machine under Wine, with what
// Wine really does: Unix links that look like plain files or folders, links that the system
// follows even when asked to open the link itself, and Unix names that Win32 cannot address.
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

// Runs a Unix program through Wine (which starts Unix programs too) and waits for it; then
// waits until `done` holds, since the process may be seen as ended before its work is.
template <typename Done>
bool RunUnix(const std::string& command_line, Done done) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = command_line;
    if (!CreateProcessA(NULL, &line[0], NULL, NULL, FALSE, 0, NULL, "C:\\", &startup, &info)) {
        return false;
    }
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    for (int tries = 0; tries < 250; ++tries) {
        if (done()) {
            return true;
        }
        Sleep(20);
    }
    return false;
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

// The folder part and the name part of a Windows path.
std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('\\'));
}
std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('\\') + 1);
}

// Makes `windows_path` a Unix link to the Windows path `target` (ln -s).
bool MakeLink(const std::string& windows_path, const std::string& target) {
    const std::string link = e2e::unix_path_of(windows_path);
    const std::string unix_target = e2e::unix_path_of(target);
    return !link.empty() && !unix_target.empty() &&
           RunUnix("Z:\\bin\\ln -s \"" + unix_target + "\" \"" + link + "\"",
                   [&] { return IsListed(FolderOf(windows_path), NameOf(windows_path)); });
}

// Removes what stands at a name itself (rm), never what a link there points to.
void RemoveLink(const std::string& windows_path) {
    const std::string link = e2e::unix_path_of(windows_path);
    if (!link.empty() && IsListed(FolderOf(windows_path), NameOf(windows_path))) {
        RunUnix("Z:\\bin\\rm -f \"" + link + "\"",
                [&] { return !IsListed(FolderOf(windows_path), NameOf(windows_path)); });
    }
}

// Makes a file whose Unix name Win32 cannot address; it is listed as it stands.
bool MakeUnixNamedFile(const std::string& dir, const std::string& unix_name) {
    const std::string unix_dir = e2e::unix_path_of(dir);
    return !unix_dir.empty() && RunUnix("Z:\\bin\\touch \"" + unix_dir + "/" + unix_name + "\"",
                                        [&] { return IsListed(dir, unix_name); });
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

    // rm -rf removes links as links and the names Win32 cannot reach.
    static void RemoveAll() {
        const std::string unix_root = e2e::unix_path_of(kRoot);
        if (!unix_root.empty() && GetFileAttributesA(kRoot) != INVALID_FILE_ATTRIBUTES) {
            RunUnix("Z:\\bin\\rm -rf \"" + unix_root + "\"",
                    [] { return GetFileAttributesA(kRoot) == INVALID_FILE_ATTRIBUTES; });
        }
    }

    static void ExpectOutsideUntouched() {
        EXPECT_EQ(e2e::read_file(In(kOutside, "SENTINEL.TXT")), "someone else's");
        EXPECT_EQ(e2e::read_file(In(kOutside, "FULL\\INSIDE.TXT")), "someone else's");
        EXPECT_NE(GetFileAttributesA(In(kOutside, "EMPTY").c_str()), INVALID_FILE_ATTRIBUTES);
    }
};

TEST_F(FileSafetyUnderWine, LinksInTheTreeAreLeftAndWhatTheyReachSurvives) {
    ASSERT_TRUE(MakeLink(In(kTree, "FILE.LNK"), In(kOutside, "SENTINEL.TXT")));
    ASSERT_TRUE(MakeLink(In(kTree, "FULL.LNK"), In(kOutside, "FULL")));
    ASSERT_TRUE(MakeLink(In(kTree, "EMPTY.LNK"), In(kOutside, "EMPTY")));
    ASSERT_TRUE(MakeLink(In(kTree, "DATA\\DEEP.LNK"), In(kOutside, "FULL")));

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
    ASSERT_TRUE(MakeLink(In(kRoot, "SWAPPED"), In(kOutside, "FULL")));
    CFileManagementPrompt files;
    EXPECT_FALSE(files.ClearDirectory(CStringEx(In(kRoot, "SWAPPED").c_str())));
    ExpectOutsideUntouched();
    RemoveLink(In(kRoot, "SWAPPED"));
}

TEST_F(FileSafetyUnderWine, NamesWin32CannotAddressAreLeftAndTheWalkEnds) {
    // A backslash in the name, the log's name with a trailing dot (which Win32 reads as the
    // log itself), a kept name with a trailing blank, and a name holding a colon.
    const std::vector<std::string> names = {"back\\slash", "DEISL1.ISU.", "VLUNINST.EXE ", "a:b"};
    for (const std::string& name : names) {
        ASSERT_TRUE(MakeUnixNamedFile(kTree, name)) << name;
    }
    CFileManagementPrompt files;
    files.AddExclusion("VLUNINST.EXE");
    files.AddExclusion("DEISL1.ISU");
    EXPECT_FALSE(files.ClearDirectory(CStringEx(kTree)));

    EXPECT_EQ(e2e::read_file(In(kTree, "DEISL1.ISU")), "the log");
    EXPECT_EQ(e2e::read_file(In(kTree, "VLUNINST.EXE")), "kept");
    EXPECT_FALSE(e2e::file_exists(In(kTree, "VELDOR32.EXE")));
    EXPECT_FALSE(e2e::file_exists(In(kTree, "DATA\\SIGNATUR.DAT")));
    for (const std::string& name : names) {
        EXPECT_TRUE(IsListed(kTree, name)) << name;
    }
    ExpectOutsideUntouched();
}

TEST_F(FileSafetyUnderWine, ALinkAtTheSaveFileIsNeverFollowed) {
    const std::string save_file = In(kRoot, "VELDOR.SYS");
    ASSERT_TRUE(MakeLink(save_file, In(kOutside, "SENTINEL.TXT")));
    CFileManagement files;
    EXPECT_FALSE(files.RemoveFile(save_file.c_str()));
    ExpectOutsideUntouched();
    EXPECT_TRUE(IsListed(kRoot, "VELDOR.SYS"));

    // A plain save file goes, read-only as its maker leaves it.
    RemoveLink(save_file);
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
    RemoveLink(log);
    ASSERT_TRUE(MakeLink(log, In(kOutside, "SENTINEL.TXT")));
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
