// CFile: MFC's open modes as CreateFileA sees them (sharing, creation, truncation), byte
// transfers, seeking and length, and failures told apart without exceptions.
#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "framework/CFile.h"

namespace {

class CFileTest : public testing::Test {
protected:
    ScratchFolder scratch;
};

TEST_F(CFileTest, ExclusiveOpenFailsWhileAnotherHandleIsOpen) {
    // The file exists beforehand, so in the cases below only access and sharing decide whether an
    // open succeeds.
    scratch.write_file("held.txt", "data");
    const std::string path = scratch / "held.txt";
    struct Case {
        const char* what;
        UINT first;
        UINT second;
        bool secondOpens;
    };
    // Windows checks sharing in both directions: the first handle must allow the second one's
    // access, and the second must allow the access the first already has. That is why "deny none
    // then exclusive" fails although the first handle denies nothing. "compat is exclusive" gives
    // no share flag at all and must act like shareExclusive.
    const Case cases[] = {
        {"exclusive then read", CFile::modeRead | CFile::shareExclusive,
         CFile::modeRead | CFile::shareDenyNone, false},
        {"compat is exclusive", CFile::modeRead, CFile::modeRead | CFile::shareDenyNone, false},
        {"deny none then exclusive", CFile::modeRead | CFile::shareDenyNone,
         CFile::modeRead | CFile::shareExclusive, false},
        {"deny write lets readers in", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeRead | CFile::shareDenyNone, true},
        {"deny write keeps writers out", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeWrite | CFile::shareDenyNone, false},
        {"deny read keeps readers out", CFile::modeWrite | CFile::shareDenyRead,
         CFile::modeRead | CFile::shareDenyNone, false},
        {"deny read lets writers in", CFile::modeWrite | CFile::shareDenyRead,
         CFile::modeWrite | CFile::shareDenyNone, true},
        {"deny none both ways", CFile::modeReadWrite | CFile::shareDenyNone,
         CFile::modeReadWrite | CFile::shareDenyNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile first;
        ASSERT_TRUE(first.Open(path.c_str(), c.first));
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open(path.c_str(), c.second, &error) != FALSE, c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
            // A failed Open must leave no handle behind, so that the object counts as closed.
            EXPECT_EQ(second.m_hFile, CFile::hFileNull);
        }
        first.Close();
        EXPECT_EQ(first.m_hFile, CFile::hFileNull);
        // Once the first handle is gone, the second mode opens.
        CFile third;
        // This rules out that the mode itself was at fault. In the cases where the second open
        // succeeded, that handle is still open here; both then get along because those modes use
        // shareDenyNone.
        EXPECT_TRUE(third.Open(path.c_str(), c.second));
    }
}

TEST_F(CFileTest, CreationModesCreateTruncateOrKeep) {
    const std::string path = scratch / "made.bin";
    CFile file;
    CFileException error;
    // Without modeCreate a missing file is an error and is not made. The same CFile object can be
    // opened again after the failure.
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_strFileName, path.c_str());

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Write("0123456789", 10);
    file.Close();
    EXPECT_EQ(scratch.read_file("made.bin"), "0123456789");

    // modeNoTruncate keeps the ten bytes but does not move to the end, so the write that follows
    // replaces "01" with "ab".
    ASSERT_TRUE(
        file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 10u);
    file.Write("ab", 2);  // at the start: overwrites
    file.Close();
    EXPECT_EQ(scratch.read_file("made.bin"), "ab23456789");

    // modeCreate alone empties an existing file: the length drops from 10 to 0 on opening, before
    // anything is written.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 0u);
    file.Close();
    EXPECT_EQ(scratch.read_file("made.bin"), "");

    // modeNoTruncate with modeCreate makes a missing file.
    const std::string fresh = scratch / "fresh.bin";
    ASSERT_TRUE(
        file.Open(fresh.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(file.GetFilePath(), fresh.c_str());
}

TEST_F(CFileTest, ReadWriteSeekAndLength) {
    const std::string path = scratch / "rw.bin";
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    UINT nWritten = 0;
    // The overload with a count argument returns success separately from the number of bytes
    // moved.
    EXPECT_TRUE(file.Write("hello world", 11, nWritten));
    EXPECT_EQ(nWritten, 11u);
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.GetLength(), 11u);

    // Offset 6 is the "w" of "hello world". The read below asks for 32 bytes and gets the 5 that
    // remain, which is a success and not an error.
    EXPECT_EQ(file.Seek(6, CFile::begin), 6);
    char buffer[32] = {};
    UINT nRead = 0;
    EXPECT_TRUE(file.Read(buffer, sizeof(buffer), nRead));
    EXPECT_EQ(std::string(buffer, nRead), "world");
    EXPECT_TRUE(file.Read(buffer, sizeof(buffer), nRead));  // at the end: no failure
    EXPECT_EQ(nRead, 0u);

    // Counted from the end: 11 - 5 = 6. The next seek goes back from there, 6 - 2 = 4, and the
    // three bytes at offset 4 are "o w".
    EXPECT_EQ(file.Seek(-5, CFile::end), 6);
    EXPECT_EQ(file.Seek(-2, CFile::current), 4);
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "o w");
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.SeekToEnd(), 11u);
    // An offset before the start is refused with -1, so the result has to be checked before it is
    // used as a position.
    EXPECT_EQ(file.Seek(-20, CFile::begin), -1);  // before the start

    // Cuts off everything from offset 5 on, which leaves "hello".
    EXPECT_TRUE(file.SetLength(5));
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(scratch.read_file("rw.bin"), "hello");
}

TEST_F(CFileTest, TransfersAgainstTheWrongAccessFailVisibly) {
    scratch.write_file("ro.bin", "abc");
    const std::string path = scratch / "ro.bin";
    CFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
    // Starts at 99 so that the 0 found below must have been stored by the failing call. nRead is
    // prepared in the same way.
    UINT nWritten = 99;
    EXPECT_FALSE(reader.Write("x", 1, nWritten));
    EXPECT_EQ(nWritten, 0u);
    reader.Close();

    CFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), CFile::modeWrite | CFile::shareDenyNone));
    char buffer[4];
    UINT nRead = 99;
    EXPECT_FALSE(writer.Read(buffer, sizeof(buffer), nRead));
    EXPECT_EQ(nRead, 0u);
    // Without the count argument a failure answers 0, just as the end of the file does. Code that
    // has to tell the two apart needs the other overload.
    EXPECT_EQ(writer.Read(buffer, sizeof(buffer)), 0u);
    // Abort also releases the handle, so the file can be read back afterwards to show that neither
    // failed transfer changed it.
    writer.Abort();
    EXPECT_EQ(writer.m_hFile, CFile::hFileNull);
    EXPECT_EQ(scratch.read_file("ro.bin"), "abc");
}

TEST_F(CFileTest, TheDestructorClosesTheFile) {
    scratch.write_file("scoped.bin", "x");
    const std::string path = scratch / "scoped.bin";
    {
        CFile file;
        // Opened exclusively on purpose: if the destructor left the handle open, the second
        // exclusive open would fail.
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive));
    }
    CFile again;
    EXPECT_TRUE(again.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive));
}

}  // namespace
