// CFileFind over a scratch folder: every entry once, MFC's "FALSE on the last one" loop,
// dots, directories, attributes and paths.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScratchFolder.h"
#include "framework/CFileFind.h"

namespace {

// A copy of what the finder reports about one entry, taken while it stands there, since the next
// FindNextFile moves it on.
struct Entry {
    bool directory;
    bool dots;
    bool readOnly;
    std::string path;
};

class CFileFindTest : public testing::Test {
protected:
    // Every entry the pattern finds, by name; fails on an entry met twice.
    std::map<std::string, Entry> FindAll(const std::string& pattern) {
        std::map<std::string, Entry> found;
        CFileFind finder;
        // TRUE means that something matches, but the finder does not stand on an entry until
        // FindNextFile is called.
        BOOL bWorking = finder.FindFile(pattern.c_str());
        int guard = 0;
        // The guard limits the loop to 99 rounds, so a finder that never answers FALSE ends in a
        // failed check and not in a hang.
        while (bWorking && ++guard < 100) {
            // The result is tested only after the entry has been recorded. The last entry arrives
            // together with FALSE, so leaving the loop here would lose it.
            bWorking = finder.FindNextFile();
            const std::string name = static_cast<LPCTSTR>(finder.GetFileName());
            EXPECT_EQ(found.count(name), 0u) << name;
            // BOOL is an integer type; comparing with FALSE turns any nonzero answer into true.
            found[name] =
                Entry{finder.IsDirectory() != FALSE, finder.IsDots() != FALSE,
                      finder.IsReadOnly() != FALSE, static_cast<LPCTSTR>(finder.GetFilePath())};
        }
        return found;
    }

    // gtest builds a new fixture object for each test, so the tests do not share this folder
    // object.
    ScratchFolder scratch;
};

TEST_F(CFileFindTest, FindsEveryEntryWithDotsAndDirectoriesMarked) {
    scratch.write_file("a.txt", "1");
    scratch.write_file("b.dat", "22");
    scratch.make_directory("sub");
    scratch.write_file("sub\\inner.txt", "3");
    SetFileAttributesA((scratch / "b.dat").c_str(), FILE_ATTRIBUTE_READONLY);

    const std::map<std::string, Entry> found = FindAll(scratch / "*.*");
    ASSERT_EQ(found.size(), 5u);  // ., .., a.txt, b.dat, sub; not what is inside sub
    struct Want {
        const char* name;
        bool directory;
        bool dots;
        bool readOnly;
    };
    const Want wants[] = {
        {".", true, true, false},      {"..", true, true, false},   {"a.txt", false, false, false},
        {"b.dat", false, false, true}, {"sub", true, false, false},
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.name);
        // Has to stop the test on a miss, because at() below throws for a name that is not in the
        // map.
        ASSERT_EQ(found.count(want.name), 1u);
        const Entry& entry = found.at(want.name);
        EXPECT_EQ(entry.directory, want.directory);
        EXPECT_EQ(entry.dots, want.dots);
        EXPECT_EQ(entry.readOnly, want.readOnly);
        // The dot entries are held to this too: their paths end in "." and ".." and are not
        // resolved.
        EXPECT_EQ(entry.path, scratch / want.name);
    }
}

TEST_F(CFileFindTest, FindNextFileAnswersFalseOnTheLastEntryWhileStandingOnIt) {
    scratch.write_file("only.txt", "x");
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((scratch / "only.txt").c_str()));
    EXPECT_EQ(finder.GetFileName(), "");  // nothing until the first FindNextFile
    EXPECT_FALSE(finder.IsDirectory());
    // FALSE here does not mean failure: the finder has moved to only.txt and says that nothing
    // follows it.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), "only.txt");
    EXPECT_EQ(finder.GetFilePath(), (scratch / "only.txt").c_str());
    EXPECT_EQ(finder.GetLength(), 1u);
    EXPECT_FALSE(finder.FindNextFile());  // nothing after the last: stays FALSE
    finder.Close();
    // Close drops the current entry, so the name is empty again, as it was before the first
    // FindNextFile.
    EXPECT_EQ(finder.GetFileName(), "");
}

TEST_F(CFileFindTest, PatternsWithWildcardsAndMisses) {
    scratch.write_file("one.txt", "");
    scratch.write_file("two.txt", "");
    scratch.write_file("three.log", "");
    const std::map<std::string, Entry> txt = FindAll(scratch / "*.txt");
    EXPECT_EQ(txt.size(), 2u);
    EXPECT_EQ(txt.count("one.txt"), 1u);
    EXPECT_EQ(txt.count("two.txt"), 1u);
    // The two question marks stand for the "h" and the "r" of "three".
    EXPECT_EQ(FindAll(scratch / "t??ee.*").count("three.log"), 1u);

    CFileFind finder;
    // A value that the search would not produce, so the check below shows that FindFile set the
    // error itself.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(finder.FindFile((scratch / "*.none").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(finder.FindNextFile());
    // A missing folder is told apart from a folder without matches by its error code, though both
    // answer FALSE.
    EXPECT_FALSE(finder.FindFile((scratch / "missing\\*.*").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(CFileFindTest, AnEmptyDirectoryHoldsOnlyTheDots) {
    scratch.make_directory("empty");
    const std::map<std::string, Entry> found = FindAll(scratch / "empty\\*.*");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found.at(".").dots);
    EXPECT_TRUE(found.at("..").dots);
}

TEST_F(CFileFindTest, ASecondSearchWithTheSameObjectStartsAfresh) {
    scratch.write_file("x.txt", "");
    scratch.write_file("y.log", "");
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((scratch / "*.txt").c_str()));
    // Leaves the first search standing on x.txt without Close, so the next FindFile has to drop
    // it.
    finder.FindNextFile();
    ASSERT_TRUE(finder.FindFile((scratch / "*.log").c_str()));
    // y.log is the only match and so also the last one. TRUE would mean that something of the
    // first search was left over.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), "y.log");
}

}  // namespace
