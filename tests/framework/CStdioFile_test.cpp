// CStdioFile's text mode: line ends on reading and writing, lone CRs, Ctrl-Z, last lines
// without a line end and long lines; binary mode leaves bytes alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "framework/CStdioFile.h"

namespace {

using Lines = std::vector<std::string>;

class CStdioFileTest : public testing::Test {
protected:
    // Writes the bytes to a file, opens it with modeRead plus the extra flags and collects lines
    // until ReadString answers FALSE. With no extra flags it exercises the default mode, which
    // must be text.
    Lines ReadLines(const std::string& bytes, UINT extraFlags = 0) {
        scratch.write_file("in.txt", bytes);
        CStdioFile file;
        EXPECT_TRUE(file.Open((scratch / "in.txt").c_str(), CFile::modeRead | extraFlags));
        Lines lines;
        CString line;
        while (file.ReadString(line)) {
            // Built with the explicit length, so a zero byte inside a line would not cut the copy
            // short.
            lines.emplace_back(static_cast<LPCTSTR>(line), line.GetLength());
            // Stops a ReadString that keeps answering TRUE; the longest list expected here has
            // four lines.
            if (lines.size() > 1000) {
                ADD_FAILURE() << "ReadString does not end";
                break;
            }
        }
        // The call that finds no more text must also clear the string, so the last line is not
        // left in it.
        EXPECT_TRUE(line.IsEmpty());
        return lines;
    }

    ScratchFolder scratch;
};

TEST_F(CStdioFileTest, ReadStringFollowsTheTextFormat) {
    const std::string line300(300, 'L');
    std::string line384;
    for (int i = 0; i < 384; ++i) {  // three whole pieces of 128
        // The letters repeat every 26 characters and 128 is not a multiple of 26, so a piece that
        // is lost, doubled or swapped changes the text. A run of one letter would hide a swap.
        line384 += static_cast<char>('a' + i % 26);
    }
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // Only a CR directly before an LF is dropped: "x\r\r\ny" gives "x\r" and "y". The literals are
    // split after \x1A because a hex escape takes in all hex digits that follow, and the "a" of
    // "after" is one.
    const Case cases[] = {
        {"CR LF ends lines", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF alone ends lines", "one\ntwo\n", {"one", "two"}},
        {"lone CR stays in the line", "a\rb\r\nc\r", {"a\rb", "c\r"}},
        {"CR CR LF keeps the first CR", "x\r\r\ny", {"x\r", "y"}},
        {"last line without line end", "first\r\nlast", {"first", "last"}},
        {"empty lines count", "\r\n\r\nz\n\n", {"", "", "z", ""}},
        {"Ctrl-Z ends the text",
         std::string("keep\r\nmore\x1A"
                     "after\r\n"),
         {"keep", "more"}},
        {"Ctrl-Z at the start",
         std::string("\x1A"
                     "text\r\n"),
         {}},
        {"CR before Ctrl-Z stays", std::string("end\r\x1A\n"), {"end\r"}},
        {"empty file", "", {}},
        {"300-character line", line300 + "\r\nnext", {line300, "next"}},
        {"line of whole pieces without line end", line384, {line384}},
        {"line of whole pieces with line end", line384 + "\r\n", {line384}},
        {"bytes above 7Fh pass", "\xE4\xF6\xFC\xFF\r\n", {"\xE4\xF6\xFC\xFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The default mode and an explicit typeText must give the same lines.
        EXPECT_EQ(ReadLines(c.bytes), c.lines);
        EXPECT_EQ(ReadLines(c.bytes, CFile::typeText), c.lines);
    }
}

TEST_F(CStdioFileTest, CRLFAcrossTheReadAheadBoundaryIsOneLineEnd) {
    // Line ends at every offset around the 4096-byte read-ahead.
    for (size_t length : {4094u, 4095u, 4096u, 8191u}) {
        SCOPED_TRACE(length);
        // With 4095 characters the CR is the last byte of the first 4096 and the LF the first byte
        // of the next block; 8191 does the same at the second boundary. With 4094 the pair ends
        // exactly at the boundary, and with 4096 it starts there.
        const std::string line(length, 'q');
        EXPECT_EQ(ReadLines(line + "\r\nz"), (Lines{line, "z"}));
    }
}

TEST_F(CStdioFileTest, BinaryModeReadsBytesUnchanged) {
    // In binary mode the LF still ends a line, but the CR before it is kept and Ctrl-Z is an
    // ordinary byte that does not end the text.
    EXPECT_EQ(ReadLines(std::string("a\r\nb\x1A"
                                    "c\n"),
                        CFile::typeBinary),
              (Lines{"a\r", std::string("b\x1A"
                                        "c")}));
}

TEST_F(CStdioFileTest, WriteStringWritesCRLFForEveryLineEnd) {
    const std::string path = scratch / "out.txt";
    {
        CStdioFile file;
        ASSERT_TRUE(
            file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeText));
        file.WriteString("first\n");
        file.WriteString("second\nthird\n");
        file.WriteString("\n");
        // Has no LF, so no line end is added and the lone CR goes out as it is. The next call
        // completes the line.
        file.WriteString("lone\rCR");
        UINT nWritten = 0;
        EXPECT_TRUE(file.WriteString("\n", nWritten));
        // Counts the characters passed in, not the bytes in the file: one LF counts as 1 although
        // CR and LF are written.
        EXPECT_EQ(nWritten, 1u);
    }
    // Read only after the block has ended, since the destructor closes the file and everything
    // written must have reached it.
    EXPECT_EQ(scratch.read_file("out.txt"), "first\r\nsecond\r\nthird\r\n\r\nlone\rCR\r\n");
}

TEST_F(CStdioFileTest, WrittenTextReadsBackAsTheSameLines) {
    const std::string path = scratch / "round.txt";
    const Lines lines = {"alpha", "", std::string(1000, 'w'), "omega"};
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    for (const std::string& line : lines) {
        file.WriteString((line + "\n").c_str());
    }
    // Reading goes on from the current position, which is the end of the file after the writes.
    file.SeekToBegin();
    Lines back;
    CString line;
    while (file.ReadString(line)) {
        back.emplace_back(static_cast<LPCTSTR>(line));
    }
    EXPECT_EQ(back, lines);
    // Characters plus two bytes of line end for the four lines: 7 + 2 + 1002 + 7 = 1018.
    EXPECT_EQ(file.GetLength(), 5u + 2 + 2 + 1000 + 2 + 5 + 2);
}

TEST_F(CStdioFileTest, ReadingThenWritingContinuesAtTheReadPosition) {
    scratch.write_file("mixed.txt", "one\r\ntwo\r\nthree\r\n");
    CStdioFile file;
    ASSERT_TRUE(file.Open((scratch / "mixed.txt").c_str(), CFile::modeReadWrite));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "one");
    // "one" and its CR LF take 5 bytes. The position must be the one the reader has reached, not
    // the end of what was read ahead, or the write below would land in the wrong place.
    EXPECT_EQ(file.GetPosition(), 5u);
    // Becomes five bytes, CR included, and so covers "two\r\n" exactly and leaves "three" alone.
    // Text of another length would run into the next line or leave part of the old one.
    file.WriteString("TWO\n");
    file.Close();
    EXPECT_EQ(scratch.read_file("mixed.txt"), "one\r\nTWO\r\nthree\r\n");
}

TEST_F(CStdioFileTest, WritingWithoutCreateOrWithNoTruncateAppends) {
    scratch.write_file("log.txt", "old\r\n");
    const std::string path = scratch / "log.txt";
    {
        CStdioFile file;
        // Without modeCreate a write-only text file is extended, so "old" survives.
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeWrite));
        file.WriteString("new\n");
    }
    {
        CStdioFile file;
        // Reading starts at the beginning of the file, yet the write after it goes to the end and
        // not to offset 10 / 2 = 5 where the reader stands. Opening with modeReadWrite alone
        // behaves differently: there a write continues at the read position.
        ASSERT_TRUE(file.Open(path.c_str(),
                              CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        CString line;
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, "old");
        file.WriteString("last\n");
    }
    EXPECT_EQ(scratch.read_file("log.txt"), "old\r\nnew\r\nlast\r\n");
}

TEST_F(CStdioFileTest, OpenFailureAnswersFalseWithTheReason) {
    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open((scratch / "missing.txt").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // Filled beforehand to show that ReadString clears the string even when no file is open.
    CString line = "untouched";
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
}

}  // namespace
