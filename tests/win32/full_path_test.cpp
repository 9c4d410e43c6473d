// Path conformance: GetFullPathNameA's absolute and collapsed forms (text only, nothing is
// looked up), the replace-in-place calls (MoveFileA, GetTempFileNameA) and the final path of
// a directory handle where the system has GetFinalPathNameByHandleA.
#include <cstring>

#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::KernelTest;
using conformance::kSentinel;
using conformance::ScratchFolder;

// Replaces "{cwd}" by the current directory (without its trailing backslash).
std::string with_cwd(const std::string& text, const std::string& cwd) {
    std::string out = text;
    const size_t at = out.find("{cwd}");
    // Only the first "{cwd}" is replaced, and 5 is its length. With C:\T as the directory,
    // "{cwd}\windows" becomes "C:\T\windows"; a text without the mark comes back unchanged.
    if (at != std::string::npos)
        out.replace(at, 5, cwd);
    return out;
}

// Changes the current directory for the life of the object and puts the former one back at the
// end. The setting belongs to the whole process, so without the restore it would leak into later
// tests.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& dir) {
        char old[MAX_PATH] = "";
        GetCurrentDirectoryA(MAX_PATH, old);
        old_ = old;
        SetCurrentDirectoryA(dir.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryA(old_.c_str()); }

private:
    std::string old_;
};

using FullPathTest = KernelTest;

TEST_F(FullPathTest, PathsAreMadeAbsoluteAndCollapsedByTheirTextAlone) {
    struct Case {
        const char* path;
        const char* full;       // NULL: the call answers 0
        const char* file_part;  // NULL: none (the path ends with a backslash)
    };
    // Rules the rows pin: an inner element loses one trailing dot and no more, so "windows.."
    // becomes "windows." and an inner "..." becomes a literal ".." that is not collapsed again.
    // Trailing spaces go only from the last element. A drive followed by anything but a slash is
    // relative, even "C: \". Climbing stops at the root, which for a network path includes the
    // share. After "\\?\", ".." is still collapsed, but "windows. " keeps its ending.
    const Case cases[] = {
        {"C:\\windows \\ZAV.VXD", "C:\\windows \\ZAV.VXD", "ZAV.VXD"},
        {"C:\\windows.\\ZAV.VXD", "C:\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"C:/windows\\ZAV.VXD", "C:\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"c:\\windows\\ZAV.VXD", "C:\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"\\windows\\ZAV.VXD", "C:\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"C:windows\\ZAV.VXD", "{cwd}\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"windows\\ZAV.VXD", "{cwd}\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"\\\\?\\C:\\windows\\ZAV.VXD", "\\\\?\\C:\\windows\\ZAV.VXD", "ZAV.VXD"},
        {"C: \\ZAV.VXD", "{cwd}\\ \\ZAV.VXD", "ZAV.VXD"},
        {"C:/\\ZAV.VXD", "C:\\ZAV.VXD", "ZAV.VXD"},
        {"C:\\VELDOR/..\\ZAV.VXD", "C:\\ZAV.VXD", "ZAV.VXD"},
        {"C:\t\\ZAV.VXD", "{cwd}\\\t\\ZAV.VXD", "ZAV.VXD"},
        {"C:\\windows \\", "C:\\windows \\", NULL},
        {"C:\\windows. .\\", "C:\\windows. \\", NULL},
        {"C:\\windows..\\x", "C:\\windows.\\x", "x"},
        {"C:\\windows...\\x", "C:\\windows..\\x", "x"},
        {"C:\\a. . .\\b", "C:\\a. . \\b", "b"},
        {"C:\\a ...\\b", "C:\\a ..\\b", "b"},
        {"C:\\a\\ \\b", "C:\\a\\ \\b", "b"},
        {"C:\\a\\...\\b", "C:\\a\\..\\b", "b"},
        {"C:\\a\\.\\..\\..\\..\\b", "C:\\b", "b"},
        {"C:\\a\\\\b", "C:\\a\\b", "b"},
        {"C:\\VELDOR\\ ", "C:\\VELDOR\\", NULL},
        {"C:\\VELDOR\\.", "C:\\VELDOR", "VELDOR"},
        {"C:\\VELDOR\\..", "C:\\", NULL},
        {"C:", "{cwd}\\", NULL},
        {"D:x", "D:\\x", "x"},
        {"\\\\server\\share\\x\\..\\..\\y", "\\\\server\\share\\y", "y"},
        {"//server/share/x", "\\\\server\\share\\x", "x"},
        {"\\\\server", "\\\\server", NULL},
        {"\\\\server\\share", "\\\\server\\share", "share"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\b", "b"},
        {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x", "x"},
        {"\\\\?\\c:\\windows. \\x", "\\\\?\\c:\\windows. \\x", "x"},
        {"\\\\.\\C:\\x", "\\\\.\\C:\\x", "x"},
        {"", NULL, NULL},
        {"   ", NULL, NULL},
    };
    ScratchFolder dir;
    // Declared after the folder, so it is destroyed first: the process leaves the directory before
    // ScratchFolder removes it, as Windows does not remove a directory that is in use as the
    // current one.
    CurrentDirectory in(dir.path());
    char cwd[MAX_PATH] = "";
    ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, cwd));
    std::string here = cwd;
    // The expected texts bring their own backslash after "{cwd}", so one kept here would be
    // doubled.
    if (!here.empty() && here.back() == '\\')
        here.pop_back();
    // Clearing bit 0x20 turns a small letter into its capital, so 'c' and 'C' both pass.
    ASSERT_EQ('C', here[0] & ~0x20) << "the drive-relative cases need the scratch folder on C:";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.path + "]");
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        // Starts out non-null, so the rows without a file part pass only if the call itself stores
        // a null.
        LPSTR file_part = buffer;
        SetLastError(kSentinel);
        const DWORD length = GetFullPathNameA(c.path, MAX_PATH, buffer, &file_part);
        // For a path that is refused only the zero answer is checked, not the buffer, the file
        // part or the last error.
        if (!c.full) {
            EXPECT_EQ(0u, length);
            continue;
        }
        const std::string expected = with_cwd(c.full, here);
        // On success the length leaves out the terminating zero.
        EXPECT_EQ(expected.size(), length);
        // Case is ignored here, so the row that starts with "c:" accepts either case of the drive
        // letter; the file part below must match exactly.
        EXPECT_TRUE(conformance::same_text(expected, buffer)) << buffer;
        // A successful call must leave the last error as it was.
        EXPECT_EQ(kSentinel, GetLastError());
        if (c.file_part) {
            ASSERT_NE(static_cast<LPSTR>(nullptr), file_part);
            // The pointer leads into the full path, so the text from there to the terminating zero
            // is the last element.
            EXPECT_STREQ(c.file_part, file_part);
        } else {
            EXPECT_EQ(static_cast<LPSTR>(nullptr), file_part);
        }
    }
}

TEST_F(FullPathTest, AShortBufferIsToldTheSizeNeededAndLeftAlone) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    const char path[] = "C:\\VELDOR\\ZAV.VXD";
    // The two answers count differently: the path has 17 characters, so the short buffer is told
    // 18, with the terminating zero, while the call that fits answers 17.
    EXPECT_EQ(sizeof path, GetFullPathNameA(path, sizeof buffer, buffer, nullptr));
    EXPECT_EQ('x', buffer[0]);
    // Exactly 18 bytes, the smallest buffer that holds the path and its zero.
    char fits[sizeof path];
    EXPECT_EQ(sizeof path - 1, GetFullPathNameA(path, sizeof fits, fits, nullptr));
    EXPECT_STREQ(path, fits);
}

TEST_F(FullPathTest, MovingAFileRefusesWhatWouldLoseData) {
    conformance::on_each_system([](conformance::System) {
        ScratchFolder dir;
        ASSERT_TRUE(dir.write("a", "A"));
        ASSERT_TRUE(dir.write("b", "B"));
        struct Case {
            const char* what;
            std::string from, to;
            DWORD error;  // the same on Windows 95 and NT
        };
        // Each of these moves must fail and leave both files in place, because the steps after the
        // loop still use "a" and "b".
        const Case cases[] = {
            {"onto an existing file", dir / "a", dir / "b", ERROR_ALREADY_EXISTS},
            {"a missing file", dir / "missing", dir / "c", ERROR_FILE_NOT_FOUND},
            {"into a missing folder", dir / "a", dir / "nowhere\\c", ERROR_PATH_NOT_FOUND},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SetLastError(kSentinel);
            EXPECT_FALSE(MoveFileA(c.from.c_str(), c.to.c_str()));
            EXPECT_EQ(c.error, GetLastError());
        }
        // A file held open without shared deletion stays where it is.
        HANDLE held = CreateFileA((dir / "b").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        SetLastError(kSentinel);
        EXPECT_FALSE(MoveFileA((dir / "b").c_str(), (dir / "d").c_str()));
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        // Closed before the folder goes out of scope, since a file held without shared deletion
        // could not be deleted in the cleanup.
        CloseHandle(held);
        // A read-only file moves, and stays read-only.
        ASSERT_TRUE(SetFileAttributesA((dir / "a").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_TRUE(MoveFileA((dir / "a").c_str(), (dir / "c").c_str()));
        EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
                  GetFileAttributesA((dir / "c").c_str()));
        // The old name must be gone, which tells a move from a copy.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir / "a").c_str()));
    });
}

TEST_F(FullPathTest, TemporaryNamesAreMadeAsNewFiles) {
    ScratchFolder dir;
    char first[MAX_PATH] = "", second[MAX_PATH] = "";
    // With 0 as the number the system picks one itself and creates the file, so the first name is
    // already taken when the second call looks for a free one.
    ASSERT_NE(0u, GetTempFileNameA(dir.path().c_str(), "VLU", 0, first));
    ASSERT_NE(0u, GetTempFileNameA(dir.path().c_str(), "VLU", 0, second));
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        SCOPED_TRACE(name);
        const std::string text = name;
        // The 4 extra characters are the backslash and the three-letter prefix.
        EXPECT_TRUE(
            conformance::same_text(dir.path() + "\\VLU", text.substr(0, dir.path().size() + 4)));
        EXPECT_TRUE(conformance::same_text(".TMP", text.substr(text.size() - 4)));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name)) << "made";
    }
}

TEST_F(FullPathTest, ADirectoryHandleTellsItsFinalPath) {
    typedef DWORD(WINAPI * FinalPath)(HANDLE, LPSTR, DWORD, DWORD);
    FARPROC proc = GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "GetFinalPathNameByHandleA");
    ASSERT_NE(static_cast<FARPROC>(nullptr), proc);
    // The step through void (*)() keeps GCC's -Wcast-function-type from warning about a cast
    // between unlike function types.
    FinalPath final_path = reinterpret_cast<FinalPath>(reinterpret_cast<void (*)()>(proc));
    ScratchFolder dir;
    ASSERT_TRUE(dir.mkdir("sub"));
    SetLastError(kSentinel);
    HANDLE plain = CreateFileA((dir / "sub").c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, plain) << "a directory opens only with backup semantics";
    // If the open succeeds against expectation, the handle must not stay open, or it would get in
    // the way of removing "sub" at the end.
    if (plain != INVALID_HANDLE_VALUE)
        CloseHandle(plain);
    HANDLE handle = CreateFileA((dir / "sub").c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    // The extra bytes leave room for the "\\?\" that the call puts before the path.
    char buffer[MAX_PATH + 8] = "";
    const DWORD length = final_path(handle, buffer, sizeof buffer, 0);
    const std::string expected = "\\\\?\\" + dir.path() + "\\sub";
    EXPECT_EQ(expected.size(), length);
    EXPECT_TRUE(conformance::same_text(expected, buffer)) << buffer;
    // A short buffer is told the size needed: Windows counts the terminating zero, Wine 8
    // does not; callers take any answer that does not fit as a failure.
    const DWORD needed = final_path(handle, buffer, 4, 0);
    // For an expected path of 40 characters, both 40 and 41 pass.
    EXPECT_GE(needed, expected.size());
    EXPECT_LE(needed, expected.size() + 1);
    // The handle is closed first because a directory does not disappear while a handle to it is
    // open.
    CloseHandle(handle);
    EXPECT_TRUE(RemoveDirectoryA((dir / "sub").c_str()));
    // An unknown name must give null, otherwise the non-null check on the lookup above would prove
    // nothing.
    EXPECT_EQ(static_cast<FARPROC>(nullptr),
              GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "NoSuchFunctionAnywhere"));
}

}  // namespace
