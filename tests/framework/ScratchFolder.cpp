#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <vector>

#include "win32/win32.h"

namespace {

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((path + "\\*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        std::vector<std::string> names;
        do {
            const std::string name = data.cFileName;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        } while (FindNextFileA(hFind, &data));
        FindClose(hFind);
        for (const std::string& name : names) {
            const std::string child = path + "\\" + name;
            const DWORD attributes = GetFileAttributesA(child.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        }
    }
    RemoveDirectoryA(path.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof(temp), temp);
    std::string base(temp, length);
    if (!base.empty() && base.back() == '\\') {
        base.pop_back();
    }
    CreateDirectoryA(base.c_str(), NULL);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "veldor_fw";
    if (test != NULL) {
        name += std::string("_") + test->test_suite_name() + "_" + test->name();
    }
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?') {
            c = '_';
        }
    }
    m_path = base + "\\" + name;
    RemoveTree(m_path);
    EXPECT_TRUE(CreateDirectoryA(m_path.c_str(), NULL)) << m_path << " " << GetLastError();
}

ScratchFolder::~ScratchFolder() {
    RemoveTree(m_path);
}

void ScratchFolder::write_file(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL));
    EXPECT_EQ(written, bytes.size());
    CloseHandle(hFile);
}

std::string ScratchFolder::read_file(const std::string& name) const {
    const std::string path = *this / name;
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << path;
        return std::string();
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &got, NULL) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(hFile);
    return bytes;
}

void ScratchFolder::make_directory(const std::string& name) const {
    EXPECT_TRUE(CreateDirectoryA((*this / name).c_str(), NULL)) << name;
}
