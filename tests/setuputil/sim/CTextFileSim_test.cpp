// CTextFile on the simulated machine: a rewrite that fails part-way gives the file its
// original bytes back, a file that cannot be created again is left as it was, and a file
// that cannot be read through is not opened for editing.
#include <string>

#include <gtest/gtest.h>

#include "setuputil/CTextFile.h"
#include "win32/sim/machine.h"
#include "support/Readback.h"

namespace {

using setuputil_test::ExpectRecord;
using setuputil_test::Str;

constexpr char kBatch[] = "C:\\WINDOWS\\DOSSTART.BAT";
const std::string kOriginal = "@ECHO OFF\r\nC:\\VELDOR\\MURVEX.EXE\r\nmscdex /d:cd\nlast\x1A\r\n";

win32sim::Fault FaultOn(const char* operation, int skip, DWORD error) {
    win32sim::Fault fault;
    fault.operation = operation;
    fault.target = kBatch;
    fault.skip = skip;
    fault.error = error;
    return fault;
}

class CTextFileSimTest : public testing::Test {
protected:
    void SetUp() override {
        win32sim::reset();
        win32sim::make_file(kBatch, kOriginal);
    }

    // Opens the batch file and removes the line that starts the virus stopper.
    void OpenAndRemove(CTextFile& file) {
        ASSERT_TRUE(file.Open(CString(kBatch)));
        file.ResetCursor();
        ASSERT_TRUE(file.FindLine(CString("murvex"), CString()));
        ASSERT_TRUE(file.RemoveLine());
    }
};

TEST_F(CTextFileSimTest, ARewriteThatFailsPartWayPutsTheOriginalBytesBack) {
    for (int failingWrite = 0; failingWrite < 3; ++failingWrite) {
        SCOPED_TRACE(testing::Message() << "write " << failingWrite << " fails");
        SetUp();
        CTextFile file;
        OpenAndRemove(file);
        win32sim::add_fault(FaultOn("WriteFile", failingWrite, ERROR_GEN_FAILURE));
        EXPECT_FALSE(file.Close());
        ExpectRecord(file, 104, kBatch);
        EXPECT_EQ(win32sim::file_contents(kBatch), kOriginal);
        EXPECT_FALSE(file.m_bOpen);
    }
}

TEST_F(CTextFileSimTest, AFileThatCannotBeCreatedAgainIsLeftAsItWas) {
    CTextFile file;
    OpenAndRemove(file);
    win32sim::add_fault(FaultOn("CreateFileA", 0, ERROR_ACCESS_DENIED));
    EXPECT_FALSE(file.Close());
    ExpectRecord(file, 104, kBatch);
    EXPECT_EQ(win32sim::file_contents(kBatch), kOriginal);
    // Nothing of the file stays open.
    HANDLE other = CreateFileA(kBatch, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
}

TEST_F(CTextFileSimTest, AFileThatCannotBeReadThroughIsNotOpened) {
    CTextFile file;
    win32sim::add_fault(FaultOn("ReadFile", 0, ERROR_GEN_FAILURE));
    EXPECT_FALSE(file.Open(CString(kBatch)));
    ExpectRecord(file, 104, kBatch);
    EXPECT_FALSE(file.m_bOpen);
    EXPECT_FALSE(file.Close());
    ExpectRecord(file, 105, "");
    HANDLE other = CreateFileA(kBatch, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
    EXPECT_EQ(win32sim::file_contents(kBatch), kOriginal);
}

TEST_F(CTextFileSimTest, ASuccessfulRewriteKeepsTheOtherLinesInTextFormat) {
    CTextFile file;
    OpenAndRemove(file);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(win32sim::file_contents(kBatch), "@ECHO OFF\r\nmscdex /d:cd\r\nlast\r\n");
}

}  // namespace
