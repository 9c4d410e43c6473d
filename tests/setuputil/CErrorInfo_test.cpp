// CErrorInfo: the record, the titles every class loads, and the Retry/Cancel box.
#include <string>

#include <gtest/gtest.h>

#include "setuputil/CErrorInfo.h"
#include "setuputil/CExecute.h"
#include "setuputil/CFileManagement.h"
#include "setuputil/CRegistry.h"
#include "setuputil/CStringListEx.h"
#include "setuputil/CTextFile.h"
#include "support/TestMachine.h"
#include "tests/win32/testkit/message_box_answerer.h"
#include "support/Readback.h"

namespace {

using setuputil_test::Str;

// Drives CErrorInfo directly, then through the objects that own one. A record is a code plus an
// argument: SetError stores it, TakeError hands it out and resets it, and a title from LoadTitle
// stays apart from both. ShowErrorBox builds its text from its own parameters, shows it under the
// loaded title and touches the record only on Cancel. The box tests register their answer with a
// MessageBoxAnswerer before the call, because the call does not return until the box is answered.
class CErrorInfoTest : public testing::Test {
protected:
    void SetUp() override { setuputil_test::StartMachine(); }
};

TEST_F(CErrorInfoTest, TakeErrorHandsOutTheLastRecordOnceAndKeepsTheTitle) {
    CErrorInfo info;
    // Starts at -1 so that the 0 expected below has to come from TakeError. The "x" in the
    // argument serves the same purpose.
    int code = -1;
    CString arg("x");
    info.TakeError(code, arg);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Str(arg), "");

    info.LoadTitle(20);
    info.SetError(113, CString("C:\\a"));
    // Replaces the record for 113; nothing is queued, so the next TakeError gives 123 and the one
    // after it gives 0 with an empty argument.
    info.SetError(123, CString("C:\\b"));
    info.TakeError(code, arg);
    EXPECT_EQ(code, 123);
    EXPECT_EQ(Str(arg), "C:\\b");
    info.TakeError(code, arg);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Str(arg), "");
    EXPECT_EQ(Str(info.m_strTitle), "File Management Error!");
}

TEST_F(CErrorInfoTest, LoadTitleOfAnIdWithoutTextGivesAnEmptyTitle) {
    CErrorInfo info;
    info.LoadTitle(17);
    // Id 9 has no text. Loading it has to clear whatever the call for id 17 left, or the box would
    // carry the title of another class.
    info.LoadTitle(9);
    EXPECT_EQ(Str(info.m_strTitle), "");
}

TEST_F(CErrorInfoTest, EveryClassLoadsItsOwnTitle) {
    CExecute execute{CString(), CString()};
    CTextFile textFile;
    CFileManagement files;
    CFileManagementPrompt prompt;
    CRegistry registry;
    CStringListEx list;
    EXPECT_EQ(Str(execute.m_errorInfo.m_strTitle), "Execute Error!");
    EXPECT_EQ(Str(textFile.m_errorInfo.m_strTitle), "Text File Error!");
    // The list inside a CTextFile keeps a record and a title of its own, separate from those of
    // the text file around it.
    EXPECT_EQ(Str(textFile.m_lstLines.m_errorInfo.m_strTitle), "String List Error!");
    EXPECT_EQ(Str(files.m_errorInfo.m_strTitle), "File Management Error!");
    EXPECT_EQ(Str(prompt.m_errorInfo.m_strTitle), "File Management Prompt Error!");
    EXPECT_EQ(Str(registry.m_errorInfo.m_strTitle), "Registry Error!");
    EXPECT_EQ(Str(list.m_errorInfo.m_strTitle), "String List Error!");
}

struct BoxCase {
    const char* name;
    int code;
    const char* arg;
    int answer;
    const char* text;
    BOOL result;
    // Starts as 117. Retry leaves it so, while Cancel replaces it with 124 and an empty argument;
    // the code passed to ShowErrorBox is not what ends up here.
    int recorded;  // the code in the record afterwards
    const char* recordedArg;
};

TEST_F(CErrorInfoTest, ShowErrorBoxComposesTheTextAndRecordsCancel) {
    const BoxCase cases[] = {
        {"placeholder, Retry", 113, "C:\\VELDOR\\X.DLL", IDRETRY,
         "The file C:\\VELDOR\\X.DLL failed to be deleted.", TRUE, 117, "before"},
        {"placeholder, empty argument, Cancel", 123, "", IDCANCEL,
         "The directory  failed to be removed.", FALSE, 124, ""},
        {"placeholder between quotes", 106, "MURVEX", IDRETRY,
         "An ending delimeter was found before the item \"MURVEX\" could be found.", TRUE, 117,
         "before"},
        {"no placeholder: an empty line, then the argument", 122, "C:\\deep", IDCANCEL,
         "The maximum number of recurrsions has been reached.\n\nC:\\deep", FALSE, 124, ""},
        {"no placeholder, empty argument", 114, "", IDRETRY,
         "The time alotted for this operation has been exceeded.\n\n", TRUE, 117, "before"},
        {"an id without text", 99, "arg", IDCANCEL, "\n\narg", FALSE, 124, ""},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorInfo info;
        info.LoadTitle(23);
        // Seeds a record that differs from each case's code, so an untouched record can be told
        // from one that was overwritten.
        info.SetError(117, CString("before"));
        win32test::MessageBoxAnswerer answerer;
        answerer.expect("File Management Prompt Error!", c.answer);

        EXPECT_EQ(info.ShowErrorBox(c.code, CString(c.arg)), c.result);

        const std::vector<win32test::SeenBox> boxes = answerer.boxes();
        // Has to stop the test when no box was seen, since the lines below index boxes[0].
        ASSERT_EQ(boxes.size(), 1u) << answerer.report();
        EXPECT_TRUE(answerer.problems().empty()) << answerer.report();
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "File Management Prompt Error!");
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_EQ(boxes[0].style, 0x40015u);
        EXPECT_EQ(info.m_nErrorCode, c.recorded);
        EXPECT_EQ(Str(info.m_strErrorArg), c.recordedArg);
    }
}

TEST_F(CErrorInfoTest, TheBoxShowsTheOwnersTitleWhateverTheCode) {
    CErrorInfo info;
    // Title 21 belongs to the registry, yet code 113 is a file message. The caption follows the
    // title loaded last, not the code.
    info.LoadTitle(21);
    win32test::MessageBoxAnswerer answerer;
    answerer.expect("Registry Error!", IDCANCEL);
    EXPECT_FALSE(info.ShowErrorBox(113, CString("f")));
    ASSERT_EQ(answerer.boxes().size(), 1u) << answerer.report();
    EXPECT_EQ(answerer.boxes()[0].caption, "Registry Error!");
}

}  // namespace
