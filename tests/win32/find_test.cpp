// Directory search conformance: * and ? patterns, "." and "..", the end of a listing, errors.
#include <algorithm>
#include <cstring>

#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::KernelTest;
using conformance::kSentinel;
using conformance::ScratchFolder;

// Builds a small folder of known entries for each test, lists it through FindFirstFileA and
// FindNextFileA, and checks the names, attributes and sizes that come back. The fixture's SetUp
// fixes both the contents and the creation order that the expected lists rely on. search() runs
// one whole listing and copies it into Found records, so no test holds a search handle. Results
// keep the system's order, and sorted_names() removes it where a test must not depend on it.
struct Found {
    std::string name;
    DWORD attributes;
    DWORD size;
};

// Every entry a search returns, in the system's order; the error that ended it.
std::vector<Found> search(const std::string& pattern, DWORD* first_error = nullptr) {
    std::vector<Found> found;
    WIN32_FIND_DATAA data;
    // The garbage fill makes a field that the call leaves unwritten show up as a wrong value
    // instead of a plausible zero.
    std::memset(&data, 0xCC, sizeof data);
    SetLastError(kSentinel);
    HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) {
        if (first_error)
            *first_error = GetLastError();
        return found;
    }
    // FindFirstFileA has already delivered an entry, so the loop stores before it asks for the
    // next. The cap ends a runaway listing: once 100 entries are stored, one more is fetched and
    // dropped.
    do {
        found.push_back({data.cFileName, data.dwFileAttributes, data.nFileSizeLow});
    } while (FindNextFileA(handle, &data) && found.size() < 100);
    // Read before FindClose, which may change the last error.
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(handle));
    return found;
}

std::vector<std::string> sorted_names(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found)
        names.push_back(f.name);
    // Byte order: "Readme.TXT" comes before "a.txt" because capitals sort before small letters,
    // and "a.txt" before "ab" because a dot sorts before letters.
    std::sort(names.begin(), names.end());
    return names;
}

class FindTest : public KernelTest {
protected:
    // The base class goes first, so that the test has begun on its machine before the folder is
    // made there.
    void SetUp() override {
        KernelTest::SetUp();
        dir_.reset(new ScratchFolder);
        // Each file holds its own name as content, so its size is the length of its name: 2 bytes
        // for "ab".
        for (const char* name : {"b.txt", "a.txt", "c.dat", "ab", "Readme.TXT", "x.txt.bak"})
            ASSERT_TRUE(dir_->write(name, name));
        ASSERT_TRUE(dir_->mkdir("sub"));
    }
    void TearDown() override { dir_.reset(); }
    const ScratchFolder& dir() const { return *dir_; }

private:
    std::unique_ptr<ScratchFolder> dir_;
};

TEST_F(FindTest, PatternsMatchNamesWithoutRegardToCase) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        Names expected;  // sorted
    } cases[] = {
        {"*", {".", "..", "Readme.TXT", "a.txt", "ab", "b.txt", "c.dat", "sub", "x.txt.bak"}},
        {"*.*", {".", "..", "Readme.TXT", "a.txt", "ab", "b.txt", "c.dat", "sub", "x.txt.bak"}},
        {"*.txt", {"Readme.TXT", "a.txt", "b.txt"}},
        {"*.TXT", {"Readme.TXT", "a.txt", "b.txt"}},
        {"?.txt", {"a.txt", "b.txt"}},
        {"a*", {"a.txt", "ab"}},
        {"*b*", {"ab", "b.txt", "sub", "x.txt.bak"}},
        {"AB", {"ab"}},
        {"??", {"..", "ab"}},
        {"*.t?t", {"Readme.TXT", "a.txt", "b.txt"}},
        {"*.txt*", {"Readme.TXT", "a.txt", "b.txt", "x.txt.bak"}},
        {"s*", {"sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.expected, sorted_names(search(dir() / c.pattern)));
    }
}

TEST_F(FindTest, NoMatchAndMissingDirectoriesFailDifferently) {
    struct Case {
        std::string pattern;
        DWORD error;
    } cases[] = {
        {dir() / "*.none", ERROR_FILE_NOT_FOUND},
        {dir() / "missing", ERROR_FILE_NOT_FOUND},
        {dir() / "missing\\*", ERROR_PATH_NOT_FOUND},
        {dir() / "missing\\deeper\\*.*", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // search() writes the error only when it fails to start, so a search that succeeds leaves
        // 0, which no row expects.
        DWORD error = 0;
        EXPECT_TRUE(search(c.pattern, &error).empty());
        EXPECT_EQ(c.error, error);
    }
}

TEST_F(FindTest, AnEmptySubDirectoryListsOnlyDotAndDotDot) {
    const std::vector<Found> found = search(dir() / "sub\\*.*");
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(".", found[0].name);
    EXPECT_EQ("..", found[1].name);
    for (const Found& f : found)
        EXPECT_TRUE(f.attributes & FILE_ATTRIBUTE_DIRECTORY) << f.name;
}

TEST_F(FindTest, EntriesCarryAttributesAndSizes) {
    ASSERT_TRUE(SetFileAttributesA((dir() / "c.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));
    for (const Found& f : search(dir() / "*")) {
        SCOPED_TRACE(f.name);
        if (f.name == "sub") {
            EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), f.attributes);
        } else if (f.name == "c.dat") {
            // SetFileAttributesA was given the hidden bit alone, yet the archive bit is expected
            // in the listing too.
            EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
                      f.attributes);
            EXPECT_EQ(5u, f.size);
        } else if (f.name != "." && f.name != "..") {
            EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), f.attributes);
            EXPECT_EQ(f.name.size(), f.size);
        }
    }
}

TEST_F(FindTest, APlainPathFindsTheEntryWithItsStoredCase) {
    // The request differs from the stored name only in case, so the answer shows whether the name
    // comes from the directory or is echoed from the pattern.
    const std::vector<Found> found = search(dir() / "README.txt");
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("Readme.TXT", found[0].name);
    const std::vector<Found> sub = search(dir() / "SUB");
    ASSERT_EQ(1u, sub.size());
    EXPECT_EQ("sub", sub[0].name);
}

TEST_F(FindTest, ClosingAnUnknownSearchFails) {
    SetLastError(kSentinel);
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x7654320)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// The system order of a directory is the order in which its entries were made (as in a FAT
// directory), after "." and ".."; a real system's order depends on its file system.
TEST_F(FindTest, TheSimulatedSystemOrderIsTheOrderOfCreation) {
    SIMULATION_ONLY("the order of a real directory depends on the host's file system");
    std::vector<std::string> names;
    for (const Found& f : search(dir() / "*.*"))
        names.push_back(f.name);
    EXPECT_EQ((std::vector<std::string>{".", "..", "b.txt", "a.txt", "c.dat", "ab", "Readme.TXT",
                                        "x.txt.bak", "sub"}),
              names);
    // Making "a.txt" again must put it last: among the *.txt names the order goes from b, a,
    // Readme to b, Readme, a.
    ASSERT_TRUE(DeleteFileA((dir() / "a.txt").c_str()));
    ASSERT_TRUE(dir().write("a.txt"));
    names.clear();
    for (const Found& f : search(dir() / "*.txt"))
        names.push_back(f.name);
    EXPECT_EQ((std::vector<std::string>{"b.txt", "Readme.TXT", "a.txt"}), names);
}

}  // namespace
