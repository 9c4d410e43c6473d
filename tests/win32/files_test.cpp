// File conformance: creation dispositions, share modes, read-only files, attributes, reading
// and writing, directories, the current and Windows directories.
#include <cstdint>
#include <cstring>

#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::KernelTest;
using conformance::kSentinel;
using conformance::ScratchFolder;

HANDLE open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
}

std::string read_all(const std::string& path) {
    HANDLE file = open(path, GENERIC_READ, FILE_SHARE_READ);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string text;
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

using FilesTest = KernelTest;

TEST_F(FilesTest, CreationDispositionsOnNewAndExistingFiles) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;  // last error afterwards
        const char* contents_after;
    } cases[] = {
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, 0, ""},
    };
    ScratchFolder dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "case" + std::to_string(n++);
        SCOPED_TRACE(name + " disposition " + std::to_string(c.disposition) +
                     (c.exists ? " existing" : " new"));
        if (c.exists) {
            ASSERT_TRUE(dir.write(name, "old"));
        }
        SetLastError(kSentinel);
        HANDLE file = open(dir / name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(c.opens, file != INVALID_HANDLE_VALUE);
        EXPECT_EQ(c.error, GetLastError());
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (c.contents_after) {
            EXPECT_EQ(c.contents_after, read_all(dir / name));
        } else {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir / name).c_str()));
        }
    }
}

TEST_F(FilesTest, ShareModesOfOpenHandlesDecideLaterOpens) {
    struct Case {
        DWORD first_access, first_share, second_access, second_share;
        bool second_opens;
    } cases[] = {
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, false},
        {GENERIC_READ, 0, 0, 0, true},  // no data access: no conflict
        {0, 0, GENERIC_READ, 0, true},
        {GENERIC_READ | GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    };
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("shared", "data"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        HANDLE first = open(dir / "shared", c.first_access, c.first_share);
        ASSERT_NE(INVALID_HANDLE_VALUE, first);
        SetLastError(kSentinel);
        HANDLE second = open(dir / "shared", c.second_access, c.second_share);
        EXPECT_EQ(c.second_opens, second != INVALID_HANDLE_VALUE);
        if (second != INVALID_HANDLE_VALUE) {
            CloseHandle(second);
        } else {
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        }
        CloseHandle(first);
    }
    HANDLE again = open(dir / "shared", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(INVALID_HANDLE_VALUE, again) << "closing gives the file free";
    CloseHandle(again);
}

TEST_F(FilesTest, AFileOpenWithoutSharingCannotBeDeleted) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("busy", "x"));
    HANDLE file = open(dir / "busy", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SetLastError(kSentinel);
    EXPECT_FALSE(DeleteFileA((dir / "busy").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(file);
    EXPECT_TRUE(DeleteFileA((dir / "busy").c_str()));
}

TEST_F(FilesTest, AReadOnlyFileCanBeReadButNotDeleted) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("locked", "keep"));
    const std::string path = dir / "locked";
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
              GetFileAttributesA(path.c_str()));
    EXPECT_EQ("keep", read_all(path));
    SetLastError(kSentinel);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ("keep", read_all(path));
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(FilesTest, AReadOnlyFileRefusesWriteAccess) {
    // Wine keeps the read-only attribute in the Unix permissions, which a test run as root
    // passes by; Windows refuses write access to a read-only file whoever asks.
    SIMULATION_ONLY("Wine run as root opens read-only files for writing");
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("locked", "keep"));
    const std::string path = dir / "locked";
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    struct Case {
        DWORD access, disposition;
    } cases[] = {
        {GENERIC_WRITE, OPEN_EXISTING},
        {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {GENERIC_READ, CREATE_ALWAYS},
        {GENERIC_WRITE, TRUNCATE_EXISTING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.access) + " " + std::to_string(c.disposition));
        SetLastError(kSentinel);
        HANDLE file = open(path, c.access, 0, c.disposition);
        EXPECT_EQ(INVALID_HANDLE_VALUE, file);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    }
    EXPECT_EQ("keep", read_all(path));
}

TEST_F(FilesTest, AttributesAreKept) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("file"));
    ASSERT_TRUE(dir.mkdir("sub"));
    // Wine reports every file as ready for archiving, whatever was set.
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE),
              GetFileAttributesA((dir / "file").c_str()));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
              GetFileAttributesA((dir / "sub").c_str()));
    struct Case {
        DWORD set, expected;
    } cases[] = {
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY |
             FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(SetFileAttributesA((dir / "file").c_str(), c.set));
        EXPECT_EQ(c.expected, GetFileAttributesA((dir / "file").c_str()));
    }
    EXPECT_TRUE(SetFileAttributesA((dir / "sub").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN),
              GetFileAttributesA((dir / "sub").c_str()));
    SetFileAttributesA((dir / "file").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FilesTest, MissingEntriesAndMissingParents) {
    struct Case {
        const char* name;  // in the scratch folder
        DWORD error;       // the same on Windows 95 and NT
    };
    const Case cases[] = {
        {"none", ERROR_FILE_NOT_FOUND},
        {"none\\deeper", ERROR_PATH_NOT_FOUND},
        {"none\\deeper\\still", ERROR_PATH_NOT_FOUND},
    };
    conformance::on_each_system([&cases](conformance::System) {
        ScratchFolder dir;
        for (const Case& c : cases) {
            const std::string path = dir / c.name;
            SCOPED_TRACE(path);
            SetLastError(kSentinel);
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
            EXPECT_EQ(c.error, GetLastError());
            SetLastError(kSentinel);
            EXPECT_FALSE(DeleteFileA(path.c_str()));
            EXPECT_EQ(c.error, GetLastError());
            SetLastError(kSentinel);
            EXPECT_EQ(INVALID_HANDLE_VALUE, open(path, GENERIC_READ, 0));
            EXPECT_EQ(c.error, GetLastError());
        }
    });
}

TEST_F(FilesTest, ReadWriteSeekAndTruncate) {
    ScratchFolder dir;
    HANDLE file = open(dir / "data", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD done = kSentinel;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(10u, done);
    EXPECT_EQ(10u, GetFileSize(file, nullptr));
    EXPECT_EQ(4u, SetFilePointer(file, 4, nullptr, FILE_BEGIN));
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(file, buffer, 3, &done, nullptr));
    EXPECT_EQ(3u, done);
    EXPECT_STREQ("456", buffer);
    EXPECT_EQ(9u, SetFilePointer(file, 2, nullptr, FILE_CURRENT));
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(1u, done);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(0u, done) << "reading at the end gives nothing and succeeds";
    EXPECT_EQ(8u, SetFilePointer(file, -2, nullptr, FILE_END));
    SetLastError(kSentinel);
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -20, nullptr, FILE_CURRENT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
    EXPECT_EQ(5u, SetFilePointer(file, 5, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(5u, GetFileSize(file, nullptr));
    EXPECT_EQ(8u, SetFilePointer(file, 8, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(file, "x", 1, &done, nullptr));
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    EXPECT_EQ(std::string("01234\0\0\0x", 9), read_all(dir / "data"));
}

TEST_F(FilesTest, AHandleDoesOnlyWhatItsAccessAllows) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("data", "abc"));
    HANDLE reading = open(dir / "data", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE writing = open(dir / "data", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(INVALID_HANDLE_VALUE, reading);
    ASSERT_NE(INVALID_HANDLE_VALUE, writing);
    char buffer[4];
    DWORD done = kSentinel;
    SetLastError(kSentinel);
    EXPECT_FALSE(WriteFile(reading, "x", 1, &done, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(ReadFile(writing, buffer, 1, &done, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(SetEndOfFile(reading));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << "as Wine answers";
    SetLastError(kSentinel);
    const BOOL flushed = FlushFileBuffers(reading);
    const DWORD flush_error = GetLastError();
    EXPECT_FALSE(flushed);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), flush_error);
    CloseHandle(reading);
    CloseHandle(writing);
    SetLastError(kSentinel);
    EXPECT_FALSE(CloseHandle(reading));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(FilesTest, DirectoriesAreCreatedAndRemovedOnlyWhenEmpty) {
    ScratchFolder dir;
    const std::string sub = dir / "sub";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    SetLastError(kSentinel);
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(CreateDirectoryA((dir / "none\\sub").c_str(), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    ASSERT_TRUE(dir.write("sub\\file"));
    SetLastError(kSentinel);
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(RemoveDirectoryA((dir / "sub\\file").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(DeleteFileA((dir / "sub\\file").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
    SetLastError(kSentinel);
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FilesTest, TheCurrentDirectoryFollowsSetCurrentDirectory) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.mkdir("Here"));
    ASSERT_TRUE(dir.write("file"));
    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA((dir / "Here").c_str()));
    char now[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_EQ(dir / "Here", std::string(now));
    EXPECT_EQ(std::strlen(now), length);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(length + 1, GetCurrentDirectoryA(sizeof small, small));
    // Relative names now start here.
    ASSERT_TRUE(CreateDirectoryA("Inner", nullptr));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
              GetFileAttributesA((dir / "Here\\Inner").c_str()));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA("..\\Here"));
    SetLastError(kSentinel);
    EXPECT_FALSE(SetCurrentDirectoryA((dir / "missing").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(SetCurrentDirectoryA((dir / "file").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
    EXPECT_EQ(0, _chdir(saved));
    EXPECT_EQ(-1, _chdir((dir / "missing").c_str()));
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(saved, now);
}

TEST_F(FilesTest, TheWindowsDirectory) {
    char path[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_TRUE(conformance::same_text(path, "C:\\WINDOWS")) << path;
    char small[4];
    EXPECT_EQ(length + 1, GetWindowsDirectoryA(small, sizeof small));
}

}  // namespace

namespace {

using conformance::KernelTest;
using conformance::kSentinel;
using conformance::ScratchFolder;

using FileEdgesTest = KernelTest;

TEST_F(FileEdgesTest, NamesThatAreNotFilesOrNotNames) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.mkdir("sub"));
    ASSERT_TRUE(dir.write("file", "x"));
    SetLastError(kSentinel);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA((dir / "sub").c_str(), GENERIC_READ, 0, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SetLastError(kSentinel);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir / "f*").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
    SetLastError(kSentinel);
    EXPECT_FALSE(CreateDirectoryA((dir / "file").c_str(), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
              GetFileAttributesA((dir / "sub\\").c_str()));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
              GetFileAttributesA((dir / "sub\\.").c_str()));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE),
              GetFileAttributesA((dir / "sub\\..\\FILE").c_str()));
}

TEST_F(FileEdgesTest, TheCurrentDirectoryIsKeptWithoutATrailingBackslash) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.mkdir("sub"));
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA((dir / "sub\\").c_str()));
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_EQ(dir / "sub", std::string(now));
    SetLastError(kSentinel);
    EXPECT_FALSE(RemoveDirectoryA((dir / "sub").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
    EXPECT_TRUE(RemoveDirectoryA((dir / "sub").c_str()));
}

TEST_F(FileEdgesTest, CopyAndMove) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("a", "alpha"));
    ASSERT_TRUE(dir.write("b", "beta"));
    SetLastError(kSentinel);
    EXPECT_FALSE(CopyFileA((dir / "a").c_str(), (dir / "b").c_str(), TRUE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
    EXPECT_TRUE(CopyFileA((dir / "a").c_str(), (dir / "b").c_str(), FALSE));
    SetLastError(kSentinel);
    EXPECT_FALSE(MoveFileA((dir / "a").c_str(), (dir / "b").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_TRUE(MoveFileA((dir / "a").c_str(), (dir / "c").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir / "a").c_str()));
    HANDLE file = CreateFileA((dir / "c").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_STREQ("alpha", buffer);
    CloseHandle(file);
    SetLastError(kSentinel);
    EXPECT_FALSE(CopyFileA((dir / "none").c_str(), (dir / "d").c_str(), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FileEdgesTest, ADeletionWhileSharedForDeletionWaitsForTheLastHandle) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("pending", "x"));
    const std::string path = dir / "pending";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    char buffer[4];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(1u, got);
    CloseHandle(file);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

}  // namespace

namespace {

typedef BOOL(WINAPI* SetInformationFunction)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

SetInformationFunction set_information() {
    return reinterpret_cast<SetInformationFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "SetFileInformationByHandle")));
}

BOOL mark_for_deletion(HANDLE file) {
    FILE_DISPOSITION_INFO info;
    std::memset(&info, 0, sizeof info);
    reinterpret_cast<BYTE*>(&info)[0] = 1;
    return set_information()(file, FileDispositionInfo, &info, sizeof info);
}

TEST_F(FileEdgesTest, ADispositionSetThroughAHandleDeletesWhenItCloses) {
    ASSERT_NE(set_information(), nullptr);
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("marked", "x"));
    const std::string path = dir / "marked";

    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_FALSE(mark_for_deletion(reader)) << "no DELETE access";
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(reader);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));

    HANDLE file =
        CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(mark_for_deletion(file));
    CloseHandle(file);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}

// FileRenameInfo as the system lays it out, with the name in UTF-16 code units.
struct RenameRecord {
    DWORD replace_if_exists;
    HANDLE root_directory;
    DWORD name_bytes;
    uint16_t name[MAX_PATH + 8];
};

BOOL rename_through(HANDLE file, const std::string& path) {
    RenameRecord record;
    std::memset(&record, 0, sizeof record);
    const std::string name = "\\??\\" + path;
    for (size_t i = 0; i < name.size(); ++i)
        record.name[i] = static_cast<unsigned char>(name[i]);
    record.name_bytes = static_cast<DWORD>(name.size() * 2);
    return set_information()(file, FileRenameInfo, &record, sizeof record);
}

TEST_F(FileEdgesTest, ARenameThroughAHandleMovesThatFileAndNeverReplaces) {
    ASSERT_NE(set_information(), nullptr);
    ScratchFolder dir;
    ASSERT_TRUE(dir.write("old", "mine"));
    ASSERT_TRUE(dir.write("taken", "someone else's"));
    HANDLE file = CreateFileA((dir / "old").c_str(), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);

    EXPECT_FALSE(rename_through(file, dir / "taken"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_TRUE(rename_through(file, dir / "new"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir / "old").c_str()));

    // The handle goes with the file: its attributes are set where it now is.
    struct {
        LONGLONG times[4];
        DWORD attributes;
    } basic;
    std::memset(&basic, 0, sizeof basic);
    basic.attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_TRUE(set_information()(file, FileBasicInfo, &basic, sizeof basic));
    CloseHandle(file);
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              GetFileAttributesA((dir / "new").c_str()));
    SetFileAttributesA((dir / "new").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
