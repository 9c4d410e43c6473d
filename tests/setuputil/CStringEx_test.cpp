// CStringEx: trimming on construction and assignment from text, and the path operations.
#include <string>

#include <gtest/gtest.h>

#include "setuputil/CStringEx.h"
#include "support/Readback.h"

namespace {

using setuputil_test::Str;

TEST(CStringEx, TextIsTrimmedOnConstructionAndAssignment) {
    EXPECT_EQ(Str(CStringEx(" \t a b \r\n\v\f")), "a b");
    EXPECT_EQ(Str(CStringEx(static_cast<const char*>(NULL))), "");
    EXPECT_EQ(Str(CStringEx(CString("\tC:\\dir\\ "))), "C:\\dir\\");

    CStringEx value;
    EXPECT_EQ(Str(value), "");
    value = "  x  ";
    EXPECT_EQ(Str(value), "x");
    value = static_cast<const char*>(NULL);
    EXPECT_EQ(Str(value), "");
    value = CString("\ny\n");
    EXPECT_EQ(Str(value), "y");
}

TEST(CStringEx, CopiesFromCStringExAndAppendingDoNotTrim) {
    CStringEx value("x");
    value += " ";
    EXPECT_EQ(Str(value), "x ");
    CStringEx copy(value);
    EXPECT_EQ(Str(copy), "x ");
    CStringEx assigned;
    assigned = value;
    EXPECT_EQ(Str(assigned), "x ");
}

struct JoinCase {
    const char* value;
    const char* name;
    const char* joined;
};

TEST(CStringEx, JoinPutsExactlyOneBackslashAtTheSeam) {
    const JoinCase cases[] = {
        {"C:\\", "Uninst.exe", "C:\\Uninst.exe"},
        {"C:\\dir\\\\", "\\\\sub", "C:\\dir\\sub"},
        {"", "x", "\\x"},
        {"dir", "", "dir\\"},
        {"\\", "\\", "\\"},
        {"C:\\dir \\", "x", "C:\\dir\\x"},
        {"C:\\dir", " \\ sub ", "C:\\dir\\sub"},
        {"C:\\VELDOR\\", "*.*", "C:\\VELDOR\\*.*"},
        {"a", "b\\c\\", "a\\b\\c\\"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.value << "] + [" << c.name << "]");
        const CStringEx value(c.value);
        EXPECT_EQ(Str(value.Join(CString(c.name))), c.joined);
        EXPECT_EQ(Str(value), Str(CStringEx(c.value)));
    }
}

struct SplitCase {
    const char* path;
    const char* directory;
    const char* file;
};

TEST(CStringEx, GetDirectoryAndGetFileNameSplitAtTheLastBackslash) {
    const SplitCase cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir\\", "file.txt"},
        {"file.txt", "", "file.txt"},
        {"C:\\dir\\", "C:\\dir\\", ""},
        {"\\", "\\", ""},
        {"", "", ""},
        {"C:\\a\\b\\*.*", "C:\\a\\b\\", "*.*"},
        {"C:\\dir \\ file", "C:\\dir \\", "file"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        const CStringEx path(c.path);
        CStringEx directory("unchanged");
        CStringEx file("unchanged");
        path.GetDirectory(directory);
        path.GetFileName(file);
        EXPECT_EQ(Str(directory), c.directory);
        EXPECT_EQ(Str(file), c.file);
        EXPECT_EQ(Str(path), c.path);
    }
}

TEST(CStringEx, GetFileNameWithoutBackslashCopiesTheValueUntrimmed) {
    CStringEx value("name");
    value += " ";
    CStringEx file;
    value.GetFileName(file);
    EXPECT_EQ(Str(file), "name ");
}

TEST(CStringEx, StripTrailingBackslashesRemovesEveryOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\", "C:"}, {"a\\\\\\", "a"}, {"\\\\", ""},   {"a", "a"},
        {"", ""},       {"a \\", "a"},    {"\\a", "\\a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CStringEx value(c.first);
        value.StripTrailingBackslashes();
        EXPECT_EQ(Str(value), c.second);
    }
}

}  // namespace
