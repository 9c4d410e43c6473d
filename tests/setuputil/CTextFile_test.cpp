// CTextFile against the file system itself: the bytes read, the bytes written back, and the
// records of the operations used without an open file.
#include <string>

#include <gtest/gtest.h>

#include "setuputil/CTextFile.h"
#include "support/TestMachine.h"
#include "support/Readback.h"

namespace {

using setuputil_test::ExpectRecord;
using setuputil_test::Str;

using setuputil_test::ScratchFolder;

std::string Bytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(setuputil_test::ReadFileBytes(path, bytes)) << path;
    return bytes;
}

class CTextFileTest : public testing::Test {
protected:
    void SetUp() override { setuputil_test::StartMachine(); }

    // Opens the file, removes every line that contains `item` and closes it.
    static BOOL RemoveLines(const std::string& path, const char* item) {
        CTextFile file;
        if (!file.Open(CString(path.c_str()))) {
            return FALSE;
        }
        file.ResetCursor();
        while (file.FindLine(CString(item), CString())) {
            file.RemoveLine();
        }
        return file.Close();
    }

    ScratchFolder folder{"CTextFile"};
};

struct RewriteCase {
    const char* name;
    std::string before;
    const char* item;  // lines containing it are removed
    std::string after;
};

TEST_F(CTextFileTest, RemovedLinesAreWrittenBackInTextFormat) {
    const RewriteCase cases[] = {
        {"middle line of three", "one\r\ntwo\r\nthree\r\n", "TWO", "one\r\nthree\r\n"},
        {"last line without a line end gets one", "a\r\nb\r\nlast", "b", "a\r\nlast\r\n"},
        {"bare line feeds and a lone carriage return", "x\ncr\rinside\nMURVEX.EXE\n", "murvex",
         "x\r\ncr\rinside\r\n"},
        {"everything from a Ctrl-Z on is lost",
         "keep\r\ncls\r\n\x1A"
         "after\r\n",
         "CLS", "keep\r\n"},
        {"every line removed leaves zero bytes", "cls\r\nCLS\r\n", "cls", ""},
        {"several matches in a row", "@ECHO OFF\r\nC:\\VELDOR\\MURVEX.EXE\r\nMURVEX /U\r\nwin\r\n",
         "Murvex", "@ECHO OFF\r\nwin\r\n"},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "DOSSTART.BAT";
        setuputil_test::WriteFileBytes(path, c.before);
        EXPECT_TRUE(RemoveLines(path, c.item));
        EXPECT_EQ(Bytes(path), c.after);
    }
}

TEST_F(CTextFileTest, AFileOnlyReadIsNotWrittenAtAll) {
    const std::string path = folder / "DOSSTART.BAT";
    const std::string bytes = "line\nno end\x1A junk \r";
    setuputil_test::WriteFileBytes(path, bytes);
    EXPECT_TRUE(RemoveLines(path, "absent"));
    EXPECT_EQ(Bytes(path), bytes);
}

TEST_F(CTextFileTest, LinesAreReadInFileOrderWithoutLineEnds) {
    const std::string path = folder / "LINES.TXT";
    const std::string longLine(300, 'L');
    setuputil_test::WriteFileBytes(path, "first\r\n\r\n" + longLine + "\nlast");
    CTextFile file;
    ASSERT_TRUE(file.Open(CString(path.c_str())));
    EXPECT_EQ(file.m_lstLines.GetCount(), 4);
    std::string joined;
    file.m_lstLines.ResetCursor();
    while (!file.m_lstLines.IsAtEnd()) {
        CString line;
        file.m_lstLines.GetNext(line);
        joined += Str(line) + "|";
    }
    EXPECT_EQ(joined, "first||" + longLine + "|last|");
    EXPECT_TRUE(file.Close());
}

TEST_F(CTextFileTest, FindLineThatFindsNothingRecords136WithTheItemAsPassed) {
    const std::string path = folder / "DOSSTART.BAT";
    setuputil_test::WriteFileBytes(path, "a\r\nb\r\nc\r\n");
    CTextFile file;
    ASSERT_TRUE(file.Open(CString(path.c_str())));
    file.ResetCursor();
    EXPECT_FALSE(file.FindLine(CString("Murvex"), CString()));
    ExpectRecord(file, 136, "Murvex");
    EXPECT_EQ(file.m_lstLines.m_errorInfo.m_nErrorCode, 107);
    // The cursor stands on the last line.
    EXPECT_TRUE(file.RemoveLine());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Bytes(path), "a\r\nb\r\n");
}

TEST_F(CTextFileTest, OperationsWithoutAnOpenFileRecord105) {
    const std::string missing = folder / "MISSING.BAT";
    CTextFile file;
    EXPECT_FALSE(file.FindLine(CString("x"), CString()));
    ExpectRecord(file, 105, "");
    EXPECT_FALSE(file.RemoveLine());
    ExpectRecord(file, 105, "");
    EXPECT_FALSE(file.Open(CString(missing.c_str())));
    ExpectRecord(file, 104, missing);
    EXPECT_FALSE(file.Close());
    ExpectRecord(file, 105, "");
    EXPECT_FALSE(setuputil_test::FileExists(missing));
}

TEST_F(CTextFileTest, TheFileStaysUnsharedWhileOpen) {
    const std::string path = folder / "DOSSTART.BAT";
    setuputil_test::WriteFileBytes(path, "x\r\n");
    CTextFile file;
    ASSERT_TRUE(file.Open(CString(path.c_str())));
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
    }
    EXPECT_TRUE(file.Close());
    other = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        NULL);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
}

TEST_F(CTextFileTest, OpeningAnotherFileOrDestroyingTheObjectWritesBackTheModifiedOne) {
    const std::string first = folder / "FIRST.BAT";
    const std::string second = folder / "SECOND.BAT";
    setuputil_test::WriteFileBytes(first, "cls\r\nkeep\r\n");
    setuputil_test::WriteFileBytes(second, "keep\r\ncls\r\n");
    {
        CTextFile file;
        ASSERT_TRUE(file.Open(CString(first.c_str())));
        file.ResetCursor();
        ASSERT_TRUE(file.FindLine(CString("CLS"), CString()));
        file.RemoveLine();
        ASSERT_TRUE(file.Open(CString(second.c_str())));
        EXPECT_EQ(Bytes(first), "keep\r\n");
        file.ResetCursor();
        ASSERT_TRUE(file.FindLine(CString("CLS"), CString()));
        file.RemoveLine();
    }
    EXPECT_EQ(Bytes(second), "keep\r\n");
}

}  // namespace
