// The DOSSTART.BAT and registry stages and the run's log on the real machine under Wine, with
// links where Wine makes them (Unix links, registry links) and sentinels outside the product:
// nothing a link leads to is read, written, moved or deleted, and what is left is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbed/win/wine_installation.h"
#include "uninstall/CUninstallApp.h"
#include "uninstall/UninstallLog.h"

namespace {

const char kSentinelDir[] = "C:\\VL95SENT";
const char kSentinel[] = "C:\\VL95SENT\\OTHER.BAT";
const char kSentinelText[] = "C:\\VELDOR\\MURVEX.EXE\r\nOTHER PROGRAM\r\n";
// Keys outside the product's that registry links lead to (not under Software, which a 32-bit
// program on a 64-bit prefix sees redirected).
const char kSentinelKey[] = "System\\VL95Sentinel";

std::string DosStartPath() {
    return e2e::windows_directory() + "\\DOSSTART.BAT";
}

std::string LogPath() {
    char szTemp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, szTemp);
    std::string path(szTemp);
    if (!path.empty() && path.back() != '\\') {
        path += '\\';
    }
    return path + "VL95UNST.LOG";
}

// What stands at a name, a link included, goes by rm (never what a link leads to), and is
// waited for; nothing is started for a name where nothing stands, so no late rm can take a
// file made after it.
void RemoveName(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    FindClose(search);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    e2e::remove_unix_link(path);
}

class StagesUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        saved_dos_start_ = e2e::read_file(DosStartPath());
        had_dos_start_ = e2e::file_exists(DosStartPath());
        e2e::remove_tree(kSentinelDir);
        CreateDirectoryA(kSentinelDir, NULL);
        e2e::write_file(kSentinel, kSentinelText);
    }
    void TearDown() override {
        CloseUninstallLog();
        RemoveName(DosStartPath());
        for (int number = 1; number <= 4; ++number) {
            RemoveName(e2e::windows_directory() + "\\VLU" + std::to_string(number) + ".TMP");
        }
        RemoveName(LogPath());
        if (had_dos_start_) {
            e2e::write_file(DosStartPath(), saved_dos_start_);
        }
        e2e::remove_tree(kSentinelDir);
    }

    void ExpectSentinelIntact() {
        EXPECT_EQ(e2e::read_file(kSentinel), kSentinelText);
        EXPECT_EQ(GetFileAttributesA(kSentinel), DWORD{FILE_ATTRIBUTE_ARCHIVE});
    }

    CUninstallApp app_;
    std::string saved_dos_start_;
    bool had_dos_start_ = false;
};

// The line ends, Ctrl-Z and attributes of DOSSTART.BAT: dosstart_bytes_test.cpp, in both builds.

TEST_F(StagesUnderWine, DosStartThatIsNotTextOrReadOnlyIsLeftAndLogged) {
    std::string binary("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x1a\x00MURVEX.EXE\r\n", 24);
    struct Case {
        const char* what;
        std::string contents;
        DWORD attributes;
        const char* reason;
    };
    const Case cases[] = {
        {"binary", binary, FILE_ATTRIBUTE_ARCHIVE, "not a text file"},
        {"read-only", "MURVEX.EXE\r\n", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE,
         "it is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveName(DosStartPath());
        e2e::write_file(DosStartPath(), c.contents, c.attributes);
        ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
        EXPECT_FALSE(app_.CleanDosStartBatch());
        CloseUninstallLog();
        EXPECT_EQ(e2e::read_file(DosStartPath()), c.contents);
        EXPECT_NE(e2e::read_file(LogPath()).find(std::string("\r\nLeft DOSSTART.BAT: ") + c.reason +
                                                 "\r\n"),
                  std::string::npos);
    }
}

// Unix links at DOSSTART.BAT and at the rewrite's temporary names lead to the sentinel, which
// holds a product line of its own.
TEST_F(StagesUnderWine, DosStartLinksAreNeverFollowed) {
    const std::string sentinel_unix = e2e::unix_path_of(kSentinel);
    ASSERT_FALSE(sentinel_unix.empty());
    struct Case {
        const char* what;
        std::string link;
        bool stage_succeeds;
    };
    const Case cases[] = {
        {"DOSSTART.BAT itself", DosStartPath(), false},
        {"the new text's name", e2e::windows_directory() + "\\VLU1.TMP", true},
        {"the old text's name", e2e::windows_directory() + "\\VLU2.TMP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveName(DosStartPath());
        if (c.link != DosStartPath()) {
            e2e::write_file(DosStartPath(), "MURVEX.EXE\r\nREM\r\n");
        }
        ASSERT_TRUE(e2e::make_unix_link(c.link, sentinel_unix));

        EXPECT_EQ(app_.CleanDosStartBatch(), c.stage_succeeds ? TRUE : FALSE);
        ExpectSentinelIntact();
        if (c.stage_succeeds) {
            EXPECT_EQ(e2e::read_file(DosStartPath()), "REM\r\n");
        }
        RemoveName(c.link);
    }
}

TEST_F(StagesUnderWine, TheLogReplacesTheOldOneAndNeverWritesThroughALink) {
    e2e::write_file(LogPath(), "an older run\r\n");
    ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
    LogRemoved(kLogFile, "C:\\VELDOR\\X.EXE");
    CloseUninstallLog();
    const std::string log = e2e::read_file(LogPath());
    EXPECT_EQ(log.rfind("VL95UNST run of ", 0), 0u) << log;
    EXPECT_NE(
        log.find(" for the installation in C:\\VELDOR\\\r\nRemoved file C:\\VELDOR\\X.EXE\r\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("an older run"), std::string::npos);

    RemoveName(LogPath());
    ASSERT_TRUE(e2e::make_unix_link(LogPath(), e2e::unix_path_of(kSentinel)));
    EXPECT_FALSE(OpenUninstallLog("C:\\VELDOR\\"));
    LogRemoved(kLogFile, "C:\\VELDOR\\X.EXE");
    CloseUninstallLog();
    ExpectSentinelIntact();
}

// Makes a registry link (REG_OPTION_CREATE_LINK) to an NT path.
bool MakeRegistryLink(HKEY root, const std::string& path, const std::string& target) {
    HKEY hLink = NULL;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, path.c_str(), 0, NULL, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, NULL, &hLink,
                        &disposition) != ERROR_SUCCESS) {
        return false;
    }
    std::wstring wide(target.begin(), target.end());
    LONG result = RegSetValueExW(hLink, L"SymbolicLinkValue", 0, REG_LINK,
                                 reinterpret_cast<const BYTE*>(wide.data()),
                                 static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
    RegCloseKey(hLink);
    return result == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
}

// Deletes a link key itself (and is harmless on a plain key without sub-keys).
void DeleteRegistryLink(HKEY root, const std::string& path) {
    HKEY hLink = NULL;
    if (RegOpenKeyExA(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &hLink) ==
        ERROR_SUCCESS) {
        RegDeleteKeyA(hLink, "");
        RegCloseKey(hLink);
    }
}

TEST_F(StagesUnderWine, RegistryLinksAtTheProductsKeysAreNeverEntered) {
    const char* const kCompanyParts[] = {"Tarnic", "VELDOR32", "VELDOR32\\Settings",
                                         "VELDOR Professional for Windows 95"};
    struct Case {
        const char* what;
        const char* link;
    };
    const Case cases[] = {
        {"the maker's key", "Software\\Orvane"},
        {"the agent's key", "Software\\Orvane\\Tarnic"},
        {"the company key", "Software\\Orvane Systems, Inc."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::delete_tree(HKEY_LOCAL_MACHINE, kSentinelKey);
        for (const char* part : kCompanyParts) {
            e2e::set_string(HKEY_LOCAL_MACHINE, std::string(kSentinelKey) + "\\" + part, "sentinel",
                            "kept");
        }
        e2e::set_string(HKEY_LOCAL_MACHINE, kSentinelKey, "sentinel", "kept");
        DeleteRegistryLink(HKEY_CURRENT_USER, c.link);
        e2e::delete_tree(HKEY_CURRENT_USER, c.link);
        e2e::make_key(HKEY_CURRENT_USER, "Software\\Orvane\\VELDOR32");
        e2e::make_key(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc.");
        DeleteRegistryLink(HKEY_CURRENT_USER, c.link);
        e2e::delete_tree(HKEY_CURRENT_USER, c.link);
        ASSERT_TRUE(MakeRegistryLink(HKEY_CURRENT_USER, c.link,
                                     std::string("\\Registry\\Machine\\") + kSentinelKey));
        ASSERT_TRUE(
            e2e::value_exists(HKEY_CURRENT_USER, std::string(c.link) + "\\Tarnic", "sentinel"))
            << "the link leads to the sentinel";
        ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));

        app_.RemoveRegistryItems();
        CloseUninstallLog();

        EXPECT_TRUE(e2e::value_exists(HKEY_LOCAL_MACHINE, kSentinelKey, "sentinel"));
        for (const char* part : kCompanyParts) {
            EXPECT_TRUE(e2e::value_exists(HKEY_LOCAL_MACHINE,
                                          std::string(kSentinelKey) + "\\" + part, "sentinel"))
                << part;
        }
        EXPECT_FALSE(e2e::key_exists(HKEY_CURRENT_USER, c.link)) << "the link itself goes";
        const std::string log = e2e::read_file(LogPath());
        EXPECT_NE(
            log.find(std::string("\r\nRemoved registry key HKEY_CURRENT_USER\\") + c.link + "\r\n"),
            std::string::npos)
            << log;

        DeleteRegistryLink(HKEY_CURRENT_USER, c.link);
        e2e::delete_tree(HKEY_CURRENT_USER, "Software\\Orvane");
        e2e::delete_tree(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc.");
    }
    e2e::delete_tree(HKEY_LOCAL_MACHINE, kSentinelKey);
}

}  // namespace
