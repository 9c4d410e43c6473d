// Listing a directory through its own handle (NTDLL's NtQueryDirectoryFile with the file-id
// classes), which the uninstaller's walk relies on: each entry's file id is the one
// GetFileInformationByHandle gives for it, "." and ".." come too, the handle lists its own
// directory wherever that has moved, and the errors for what cannot be listed.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::KernelTest;
using conformance::ScratchFolder;

typedef LONG(WINAPI* QueryDirectory)(HANDLE, HANDLE, void*, void*, void*, void*, ULONG, int,
                                     BOOLEAN, void*, BOOLEAN);

constexpr int kIdBoth = 37;
constexpr int kIdFull = 38;
constexpr LONG kNoMoreFiles = static_cast<LONG>(0x80000006u);
constexpr LONG kInvalidInfoClass = static_cast<LONG>(0xC0000003u);
constexpr LONG kInvalidParameter = static_cast<LONG>(0xC000000Du);
constexpr LONG kAccessDenied = static_cast<LONG>(0xC0000022u);

QueryDirectory query_directory() {
    FARPROC proc = GetProcAddress(GetModuleHandleA("NTDLL.DLL"), "NtQueryDirectoryFile");
    return reinterpret_cast<QueryDirectory>(reinterpret_cast<void (*)()>(proc));
}

struct Listed {
    DWORD attributes = 0;
    uint64_t id = 0;
};

uint32_t read32(const unsigned char* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// One call: the entries it gave by name (ASCII names), or its status.
LONG list_once(HANDLE directory, int info_class, bool restart, std::map<std::string, Listed>& out) {
    alignas(8) static unsigned char buffer[16384];
    uintptr_t io_status[2] = {};
    LONG status = query_directory()(directory, nullptr, nullptr, nullptr, io_status, buffer,
                                    sizeof buffer, info_class, FALSE, nullptr, restart);
    if (status != 0)
        return status;
    const size_t id_offset = info_class == kIdBoth ? 96 : 72;
    for (size_t at = 0;;) {
        const unsigned char* entry = buffer + at;
        const uint32_t name_bytes = read32(entry + 60);
        std::string name;
        for (uint32_t i = 0; i < name_bytes; i += 2)
            name += static_cast<char>(entry[id_offset + 8 + i]);
        Listed listed;
        listed.attributes = read32(entry + 56);
        std::memcpy(&listed.id, entry + id_offset, sizeof listed.id);
        out[name] = listed;
        const uint32_t next = read32(entry);
        if (next == 0)
            break;
        at += next;
    }
    return status;
}

// Every entry, from the first, until the listing ends.
std::map<std::string, Listed> list_all(HANDLE directory, int info_class) {
    std::map<std::string, Listed> entries;
    bool restart = true;
    while (list_once(directory, info_class, restart, entries) == 0)
        restart = false;
    return entries;
}

HANDLE open_directory(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

uint64_t id_of(const std::string& path) {
    HANDLE entry = open_directory(path, FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info = {};
    EXPECT_NE(entry, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(GetFileInformationByHandle(entry, &info)) << path;
    CloseHandle(entry);
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

using DirectoryListingTest = KernelTest;

TEST_F(DirectoryListingTest, EachEntryCarriesTheIdItsHandleTells) {
    ASSERT_NE(query_directory(), nullptr);
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.write("a.txt", "a"));
    ASSERT_TRUE(scratch.mkdir("sub"));
    for (int info_class : {kIdBoth, kIdFull}) {
        SCOPED_TRACE(info_class);
        HANDLE directory = open_directory(scratch.path(), FILE_LIST_DIRECTORY);
        ASSERT_NE(directory, INVALID_HANDLE_VALUE);
        const std::map<std::string, Listed> entries = list_all(directory, info_class);
        ASSERT_EQ(entries.size(), 4u);
        ASSERT_EQ(entries.count("."), 1u);
        ASSERT_EQ(entries.count(".."), 1u);
        EXPECT_EQ(entries.at(".").id, id_of(scratch.path()));
        EXPECT_EQ(entries.at("a.txt").id, id_of(scratch / "a.txt"));
        EXPECT_EQ(entries.at("sub").id, id_of(scratch / "sub"));
        EXPECT_NE(entries.at("sub").attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        EXPECT_EQ(entries.at("a.txt").attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        // Listed to its end, it says so until it starts again from the top.
        std::map<std::string, Listed> more;
        EXPECT_EQ(list_once(directory, info_class, false, more), kNoMoreFiles);
        EXPECT_EQ(list_once(directory, info_class, true, more), 0);
        EXPECT_EQ(more.count("a.txt"), 1u);
        CloseHandle(directory);
    }
}

TEST_F(DirectoryListingTest, TheHandleListsItsOwnDirectoryWhereverItMoved) {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.mkdir("sub"));
    ASSERT_TRUE(scratch.write("sub\\inner.txt", "i"));
    HANDLE directory = open_directory(scratch / "sub", FILE_LIST_DIRECTORY | DELETE);
    ASSERT_NE(directory, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(MoveFileA((scratch / "sub").c_str(), (scratch / "moved").c_str()));
    ASSERT_TRUE(scratch.mkdir("sub"));
    ASSERT_TRUE(scratch.write("sub\\other.txt", "o"));
    const std::map<std::string, Listed> entries = list_all(directory, kIdFull);
    EXPECT_EQ(entries.count("inner.txt"), 1u);
    EXPECT_EQ(entries.count("other.txt"), 0u);
    CloseHandle(directory);
}

TEST_F(DirectoryListingTest, WhatCannotBeListedIsRefused) {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.write("a.txt", "a"));
    std::map<std::string, Listed> entries;
    HANDLE file = CreateFileA((scratch / "a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(list_once(file, kIdFull, true, entries), kInvalidParameter);
    CloseHandle(file);
    HANDLE directory = open_directory(scratch.path(), FILE_READ_ATTRIBUTES);
    ASSERT_NE(directory, INVALID_HANDLE_VALUE);
    EXPECT_EQ(list_once(directory, kIdFull, true, entries), kAccessDenied);
    CloseHandle(directory);
    directory = open_directory(scratch.path(), FILE_LIST_DIRECTORY);
    EXPECT_EQ(list_once(directory, 99, true, entries), kInvalidInfoClass);
    CloseHandle(directory);
    EXPECT_TRUE(entries.empty());
}

}  // namespace
