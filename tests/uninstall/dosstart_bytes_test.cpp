// The DOSSTART.BAT stage on a machine of each build (the simulated one, and Wine's): the cases
// of dosstart_cases.h, written and read back with plain Win32 calls.
#include <gtest/gtest.h>

#include <string>

#include "dosstart_cases.h"
#include "install_dir_check_fixture.h"
#include "uninstall/CUninstallApp.h"

namespace {

std::string WindowsDir() {
    char szDir[MAX_PATH] = "";
    UINT nLength = GetWindowsDirectoryA(szDir, MAX_PATH);
    return std::string(szDir, nLength);
}

std::string DosStart() {
    return WindowsDir() + "\\DOSSTART.BAT";
}

void Remove(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

bool Write(const std::string& path, const std::string& contents, DWORD attributes) {
    Remove(path);
    HANDLE hFile =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD dwWritten = 0;
    BOOL bWritten =
        WriteFile(hFile, contents.data(), static_cast<DWORD>(contents.size()), &dwWritten, NULL);
    CloseHandle(hFile);
    return bWritten && dwWritten == contents.size() && SetFileAttributesA(path.c_str(), attributes);
}

std::string Read(const std::string& path) {
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        return "(missing)";
    }
    std::string contents;
    char buffer[512];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &dwRead, NULL) && dwRead > 0) {
        contents.append(buffer, dwRead);
    }
    CloseHandle(hFile);
    return contents;
}

class DosStartBytes : public ::testing::Test {
protected:
    void SetUp() override {
        install_dir_test::StartMachine();
        saved_ = Read(DosStart());
    }
    void TearDown() override {
        Remove(DosStart());
        if (saved_ != "(missing)") {
            Write(DosStart(), saved_, FILE_ATTRIBUTE_ARCHIVE);
        }
    }
    CUninstallApp app_;
    std::string saved_;
};

TEST_F(DosStartBytes, EveryByteButTheProductLinesStays) {
    for (const dosstart_test::Case& c : dosstart_test::ByteKeepingCases()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Write(DosStart(), c.before, c.attributes));
        const DWORD dwBefore = GetFileAttributesA(DosStart().c_str());

        EXPECT_TRUE(app_.CleanDosStartBatch());
        EXPECT_EQ(Read(DosStart()), c.after);
        EXPECT_EQ(GetFileAttributesA(DosStart().c_str()), dwBefore);
        for (const char* pszSpare : {"\\VLU1.TMP", "\\VLU2.TMP"}) {
            EXPECT_EQ(GetFileAttributesA((WindowsDir() + pszSpare).c_str()),
                      INVALID_FILE_ATTRIBUTES)
                << pszSpare;
        }
    }
}

}  // namespace
