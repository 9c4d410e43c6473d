// CFileManagement and CFileManagementPrompt against the file system itself, in a scratch
// folder under the temp directory. The boxes are answered by the test kit.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/CFileManagement.h"
#include "support/TestMachine.h"
#include "tests/win32/testkit/message_box_answerer.h"
#include "support/Readback.h"

namespace {

using setuputil_test::ExpectRecord;
using setuputil_test::Items;
using setuputil_test::Str;

using setuputil_test::ScratchFolder;

// Runs the file classes on real files and compares what is left on disk with what the calls
// answered. Expected orders come from the system's own listing, reversed, because the classes list
// and delete in that order. HeldFile provokes the failures by keeping a file open. CFileManagement
// only records a failure, while CFileManagementPrompt also asks the user, so a test that expects a
// box sets up a MessageBoxAnswerer before the call. Each test builds its tree in a ScratchFolder
// of its own.
constexpr char kPromptTitle[] = "File Management Prompt Error!";

// The names FindFirstFileA/FindNextFileA give for a pattern, in their order.
std::vector<std::string> SystemOrder(const std::string& pattern, bool directories) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    // A pattern without a match gives an empty list, and there is no search handle to close.
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so the body must run once before
    // FindNextFileA is asked for another.
    do {
        std::string name = data.cFileName;
        bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDirectory == directories && name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

std::vector<std::string> Reversed(std::vector<std::string> names) {
    return std::vector<std::string>(names.rbegin(), names.rend());
}

// Holds a file open with no sharing, as another program would.
class HeldFile {
public:
    // A share mode of 0 makes other attempts to open or delete the file fail while the handle is
    // open. The file must exist already, because OPEN_EXISTING creates nothing; callers check
    // held() before relying on the lock.
    explicit HeldFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL)) {}
    ~HeldFile() { Release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            // Marks the handle as gone, so the destructor does not close it a second time after an
            // explicit Release.
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE handle_;
};

class CFileManagementTest : public testing::Test {
protected:
    void SetUp() override { setuputil_test::StartMachine(); }

    static CStringEx Ex(const std::string& text) { return CStringEx(text.c_str()); }
};

TEST_F(CFileManagementTest, ExistsCountsNoEntryWhoseNameBeginsWithAFullStop) {
    ScratchFolder folder("Exists");
    CFileManagement files;
    // In an empty directory the pattern still matches "." and "..", so FALSE shows that a mere
    // match is not enough.
    EXPECT_FALSE(files.Exists(Ex(folder / "*.*")));
    setuputil_test::WriteFileBytes(folder / ".hidden", "x");
    EXPECT_FALSE(files.Exists(Ex(folder / "*.*")));
    setuputil_test::MakeDirectory(folder / "Sub");
    EXPECT_TRUE(files.Exists(Ex(folder / "*.*")));
    // Sub exists but is empty, which gives the same answer as the missing directory at the end.
    EXPECT_FALSE(files.Exists(Ex(folder / "Sub\\*.*")));
    setuputil_test::WriteFileBytes(folder / "Sub\\A.TXT", "x");
    EXPECT_TRUE(files.Exists(Ex(folder / "Sub\\*.*")));
    EXPECT_TRUE(files.Exists(Ex(folder / "Sub\\a.txt")));
    EXPECT_FALSE(files.Exists(Ex(folder / "Sub\\B.TXT")));
    EXPECT_FALSE(files.Exists(Ex(folder / "Missing\\*.*")));
}

TEST_F(CFileManagementTest, ListingsGiveBareNamesInReverseOrderWithoutExclusions) {
    ScratchFolder folder("Listings");
    for (const char* name : {"b", "a", "c"}) {
        setuputil_test::WriteFileBytes(folder / name, name);
    }
    setuputil_test::MakeDirectory(folder / "Dir1");
    setuputil_test::MakeDirectory(folder / "Dir2");
    const std::string pattern = folder / "*.*";
    CFileManagement files;
    CStringListEx names;
    // An entry left from earlier use; the listing has to replace the contents of the list, not add
    // to them.
    names.AddTail(CString("stale"));

    files.GetFiles(Ex(pattern), names);
    EXPECT_EQ(Items(names), Reversed(SystemOrder(pattern, false)));
    EXPECT_EQ(names.GetCount(), 3);

    // Exclusions match without regard to case, so "A" hides the file "a" and "DIR2" hides the
    // directory Dir2. The same exclusions serve GetFiles and GetSubdirectories.
    files.AddExclusion(CString("A"));
    files.AddExclusion(CString("DIR2"));
    files.GetFiles(Ex(pattern), names);
    std::vector<std::string> expected;
    for (const std::string& name : Reversed(SystemOrder(pattern, false))) {
        if (name != "a") {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(Items(names), expected);

    files.GetSubdirectories(Ex(pattern), names);
    EXPECT_EQ(Items(names), (std::vector<std::string>{"Dir1"}));
}

TEST_F(CFileManagementTest, IsExcludedFoldsOnlyAToZ) {
    CFileManagement files;
    files.AddExclusion(CString("VLUNINST.EXE"));
    files.AddExclusion(CString("\xC9T\xC9.TXT"));
    EXPECT_TRUE(files.IsExcluded(CString("vluninst.exe")));
    EXPECT_TRUE(files.IsExcluded(CString("\xC9t\xC9.txt")));
    // Only the letters A to Z are folded. The bytes C9 and E9 are the two cases of one letter in
    // the Western code page, yet they stay different here; the T between them does match t.
    EXPECT_FALSE(files.IsExcluded(CString("\xE9t\xE9.txt")));
    // The whole name has to match; a name without its extension is a different one.
    EXPECT_FALSE(files.IsExcluded(CString("VLUNINST")));
    // New exclusions go to the front, so the one added last comes first.
    EXPECT_EQ(Items(files.m_lstExclusions),
              (std::vector<std::string>{"\xC9T\xC9.TXT", "VLUNINST.EXE"}));
}

TEST_F(CFileManagementTest, IsFileBusyForMissingAndHeldFilesButNotForFreeOnes) {
    ScratchFolder folder("Busy");
    const std::string path = folder / "TARNIC.EXE";
    CFileManagement files;
    // A file that is not there counts as busy, so TRUE alone does not tell a caller that some
    // program holds the file.
    EXPECT_TRUE(files.IsFileBusy(Ex(path)));
    setuputil_test::WriteFileBytes(path, "MZ");
    EXPECT_FALSE(files.IsFileBusy(Ex(path)));
    {
        // The block limits the lock: its end closes the handle, and the same path is free again
        // for the checks below.
        HeldFile held(path);
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(files.IsFileBusy(Ex(path)));
    }
    EXPECT_FALSE(files.IsFileBusy(Ex(path)));
    EXPECT_TRUE(files.WaitForFile(Ex(path), 30));
    ExpectRecord(files, 0, "");
}

TEST_F(CFileManagementTest, RemoveFileClearsReadOnlyAndAcceptsMissingFiles) {
    ScratchFolder folder("RemoveFile");
    const std::string path = folder / "VELDOR.SYS";
    setuputil_test::WriteFileBytes(path, "saved");
    // Windows refuses to delete a read-only file, so RemoveFile has to clear the attribute first;
    // hidden and system must not get in its way either.
    SetFileAttributesA(path.c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    CFileManagement files;
    EXPECT_TRUE(files.RemoveFile(Ex(path)));
    EXPECT_FALSE(setuputil_test::FileExists(path));
    // The aim is that the file be gone, so an absent file is a success and records nothing.
    EXPECT_TRUE(files.RemoveFile(Ex(path)));

    setuputil_test::WriteFileBytes(path, "saved");
    HeldFile held(path);
    ASSERT_TRUE(held.held());
    EXPECT_FALSE(files.RemoveFile(Ex(path)));
    ExpectRecord(files, 113, path);
    held.Release();
}

TEST_F(CFileManagementTest, DeleteFilesStopsAtTheFileTheUserGivesUpOn) {
    ScratchFolder folder("DeleteFiles");
    for (const char* name : {"A.DLL", "B.DLL", "C.DLL"}) {
        setuputil_test::WriteFileBytes(folder / name, name);
    }
    const std::string pattern = folder / "*.*";
    // Taken before anything is deleted. It is the order in which DeleteFiles is expected to work
    // through the folder.
    const std::vector<std::string> order = Reversed(SystemOrder(pattern, false));
    ASSERT_EQ(order.size(), 3u);
    // The second file of the deletion order is locked.
    const std::string locked = folder / order[1];
    HeldFile held(locked);
    ASSERT_TRUE(held.held());

    CFileManagementPrompt prompt;
    win32test::MessageBoxAnswerer answerer;
    answerer.expect(kPromptTitle, IDCANCEL);
    EXPECT_FALSE(prompt.DeleteFiles(Ex(pattern)));
    ASSERT_EQ(answerer.boxes().size(), 1u) << answerer.report();
    EXPECT_EQ(answerer.boxes()[0].text, "The file " + locked + " failed to be deleted.");
    EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
    // The record keeps 113 and the path of the refused file, so the caller learns what failed and
    // not merely that the user cancelled.
    ExpectRecord(prompt, 113, locked);
    held.Release();

    std::vector<std::string> left{order[1], order[2]};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(setuputil_test::Tree(folder.path()), left)
        << "the first file goes, the ones after the refused one are not tried";
    // With the lock released the same prompt object finishes the work. The call after it finds no
    // files and succeeds as well.
    EXPECT_TRUE(prompt.DeleteFiles(Ex(folder / "*.*")));
    EXPECT_TRUE(setuputil_test::Tree(folder.path()).empty());
    EXPECT_TRUE(prompt.DeleteFiles(Ex(folder / "*.*")));
}

// Makes dir\L1\L2\...\Ln, with one file in the deepest directory.
std::string MakeNested(const std::string& top, int levels) {
    std::string path = top;
    // Adds one component per level: with top "T" and 3 levels the path becomes T\L1\L2\L3.
    // MakeDirectory receives only the finished path, so it has to create the parents too.
    for (int level = 1; level <= levels; ++level) {
        path += "\\L" + std::to_string(level);
    }
    setuputil_test::MakeDirectory(path);
    setuputil_test::WriteFileBytes(path + "\\deep.txt", "x");
    return path;
}

TEST_F(CFileManagementTest, ClearDirectoryReachesSixLevelsBelowTheTopAndNoFurther) {
    ScratchFolder folder("Depth");
    CFileManagementPrompt prompt;

    // L6 is the sixth level below the top and the last one that is still cleared. The top
    // directory itself stays, empty.
    MakeNested(folder / "Six", 6);
    setuputil_test::WriteFileBytes(folder / "Six\\top.txt", "x");
    EXPECT_TRUE(prompt.ClearDirectory(Ex(folder / "Six")));
    EXPECT_TRUE(setuputil_test::DirectoryExists(folder / "Six"));
    EXPECT_TRUE(setuputil_test::Tree(folder / "Six").empty());
    // The depth is kept for the class, not for one object, and must be back at 0 after a call. A
    // leftover count would use up levels of the next call.
    EXPECT_EQ(CFileManagementPrompt::GetClearDepth(), 0);

    const std::string deepest = MakeNested(folder / "Seven", 7);
    // One level more than allowed: L7 is not entered, so its file survives. The record holds 122,
    // and the depth has to return to 0 on this failing path too.
    EXPECT_FALSE(prompt.ClearDirectory(Ex(folder / "Seven")));
    ExpectRecord(prompt, 122, "");
    EXPECT_EQ(CFileManagementPrompt::GetClearDepth(), 0);
    EXPECT_TRUE(setuputil_test::FileExists(deepest + "\\deep.txt"));
}

TEST_F(CFileManagementTest, ClearDirectoryLeavesExactlyTheExcludedEntries) {
    ScratchFolder folder("Exclusions");
    setuputil_test::WriteFileBytes(folder / "DEISL1.ISU", "log");
    setuputil_test::WriteFileBytes(folder / "VELDOR.EXE", "x");
    // Sub is not created separately, so writing the file has to make its directory. The lower-case
    // name also tests the exclusion without regard to case.
    setuputil_test::WriteFileBytes(folder / "Sub\\deisl1.isu", "log");
    setuputil_test::WriteFileBytes(folder / "Sub\\Other.txt", "x");
    setuputil_test::WriteFileBytes(folder / "Keep\\Inside.txt", "x");
    setuputil_test::WriteFileBytes(folder / "Gone\\Inside.txt", "x");

    CFileManagementPrompt prompt;
    // Excluding a directory protects what is inside it: Keep is not entered, so Inside.txt
    // survives although its own name is not excluded.
    prompt.AddExclusion(CString("keep"));
    // Applies at each level the clearing reaches, not just the top, which is why Sub\deisl1.isu
    // stays and keeps Sub from being removed.
    prompt.AddExclusion(CString("DEISL1.ISU"));
    win32test::MessageBoxAnswerer answerer;
    answerer.expect(kPromptTitle, IDCANCEL);
    // Sub still holds an excluded file, so it cannot be removed: the user gives up on it.
    EXPECT_FALSE(prompt.ClearDirectory(Ex(folder.path())));
    ASSERT_EQ(answerer.boxes().size(), 1u) << answerer.report();
    EXPECT_EQ(answerer.boxes()[0].text,
              "The directory " + (folder / "Sub") + " failed to be removed.");
    ExpectRecord(prompt, 123, folder / "Sub");

    // Takes away the obstacle by other means, so that the second call can run to its end with the
    // same exclusions.
    setuputil_test::RemoveTree(folder / "Sub");
    EXPECT_TRUE(prompt.ClearDirectory(Ex(folder.path())));
    EXPECT_EQ(setuputil_test::Tree(folder.path()),
              (std::vector<std::string>{"DEISL1.ISU", "Keep\\", "Keep\\Inside.txt"}));
    EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
}

TEST_F(CFileManagementTest, RemoveDirectoryTreeRemovesTheDirectoryItself) {
    ScratchFolder folder("RemoveTree");
    MakeNested(folder / "Tree", 3);
    CFileManagementPrompt prompt;
    EXPECT_TRUE(prompt.RemoveDirectoryTree(Ex(folder / "Tree")));
    EXPECT_FALSE(setuputil_test::DirectoryExists(folder / "Tree"));
    // The scratch folder is empty once Tree is gone, which is what this call needs, as it removes
    // a directory without clearing it.
    EXPECT_TRUE(prompt.RemoveEmptyDirectory(Ex(folder.path())));
    EXPECT_FALSE(setuputil_test::DirectoryExists(folder.path()));
}

}  // namespace
