// CFileManagement and CFileManagementPrompt on the simulated machine: the waiting budget in
// virtual time, the version test, the Retry loops, and refusals that only faults produce.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/CFileManagement.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/user/user_control.h"
#include "support/Readback.h"
#include "tests/win32/fault_check.h"

namespace {

using setuputil_test::ExpectRecord;
using setuputil_test::Items;
using setuputil_test::Str;

constexpr char kPromptTitle[] = "File Management Prompt Error!";

class CFileManagementSimTest : public testing::Test {
protected:
    CFileManagementSimTest() { win32sim_test::ForgetEarlierFaults(); }
    void TearDown() override { win32sim_test::ExpectEveryFaultStruck(); }
    void SetUp() override { win32sim::reset(); }

    // Answers the boxes in turn; `during` runs while the box with that number (from 0) is open.
    void AnswerBoxes(std::vector<int> answers, int at = -1,
                     std::function<void()> during = std::function<void()>()) {
        auto count = std::make_shared<int>(0);
        win32sim::set_message_box_handler(
            [answers, at, during, count](const win32sim::MessageBoxSeen&) {
                int index = (*count)++;
                if (index == at && during) {
                    during();
                }
                return index < static_cast<int>(answers.size()) ? answers[index] : IDCANCEL;
            });
    }
};

TEST_F(CFileManagementSimTest, AMissingFileIsNotWaitedFor) {
    CFileManagement files;
    EXPECT_TRUE(files.IsFileBusy(CString("C:\\VELDOR\\TARNIC.EXE")));
    EXPECT_TRUE(files.WaitForFile(CString("C:\\VELDOR\\TARNIC.EXE"), 2));
    EXPECT_EQ(win32sim::now_ms(), 0u);
    ExpectRecord(files, 0, "");
}

TEST_F(CFileManagementSimTest, AFileThatGoesWhileWaitedForEndsTheWait) {
    win32sim::make_file("C:\\VELDOR\\TARNIC.EXE", "MZ");
    win32sim::hold_file("C:\\VELDOR\\TARNIC.EXE");
    win32sim::schedule(2500, [] {
        win32sim::release_file("C:\\VELDOR\\TARNIC.EXE");
        DeleteFileA("C:\\VELDOR\\TARNIC.EXE");
    });
    CFileManagement files;
    EXPECT_TRUE(files.WaitForFile(CString("C:\\VELDOR\\TARNIC.EXE"), 2));
    EXPECT_EQ(win32sim::now_ms(), 3000u);
}

TEST_F(CFileManagementSimTest, ABusyFileWithABudgetOfTwoFailsAfterThreeWaits) {
    win32sim::make_file("C:\\VELDOR\\TARNIC.EXE", "MZ");
    win32sim::hold_file("C:\\VELDOR\\TARNIC.EXE");
    CFileManagement files;
    EXPECT_FALSE(files.WaitForFile(CString("C:\\VELDOR\\TARNIC.EXE"), 2));
    EXPECT_EQ(win32sim::now_ms(), 3000u);
    ExpectRecord(files, 114, "");
}

TEST_F(CFileManagementSimTest, CallsWithZeroShareWhatIsLeftOfTheBudget) {
    win32sim::make_file("C:\\VELDOR\\TARNIC.EXE", "MZ");
    win32sim::make_file("C:\\VELDOR\\TARNIC.DLL", "MZ");
    win32sim::make_file("C:\\VELDOR\\VELDOR.EXE", "MZ");
    CFileManagement first;
    EXPECT_TRUE(first.WaitForFile(CString("C:\\VELDOR\\TARNIC.EXE"), 30));
    EXPECT_EQ(win32sim::now_ms(), 0u);

    win32sim::hold_file("C:\\VELDOR\\TARNIC.DLL");
    win32sim::schedule(12500, [] { win32sim::release_file("C:\\VELDOR\\TARNIC.DLL"); });
    CFileManagement second;
    EXPECT_TRUE(second.WaitForFile(CString("C:\\VELDOR\\TARNIC.DLL"), 0));
    EXPECT_EQ(win32sim::now_ms(), 13000u);

    // 13 of the 31 waits are spent; the rest go on the next busy file.
    win32sim::hold_file("C:\\VELDOR\\VELDOR.EXE");
    EXPECT_FALSE(second.WaitForFile(CString("C:\\VELDOR\\VELDOR.EXE"), 0));
    EXPECT_EQ(win32sim::now_ms(), 31000u);
    ExpectRecord(second, 114, "");

    // A new budget starts the count again.
    EXPECT_FALSE(second.WaitForFile(CString("C:\\VELDOR\\VELDOR.EXE"), 1));
    EXPECT_EQ(win32sim::now_ms(), 33000u);
}

TEST_F(CFileManagementSimTest, AFileHeldByAProgramIsBusyUntilTheProgramEnds) {
    win32sim::make_file("C:\\VELDOR\\VELDOR.EXE", "MZ");
    win32sim::register_program(
        "C:\\VELDOR\\VELDOR.EXE",
        win32sim::behaviour::all({win32sim::behaviour::holds({"C:\\VELDOR\\VELDOR.EXE"}),
                                  win32sim::behaviour::exits_after(4200)}));
    win32sim::start_program("C:\\VELDOR\\VELDOR.EXE");
    CFileManagement files;
    EXPECT_TRUE(files.IsFileBusy(CString("C:\\VELDOR\\VELDOR.EXE")));
    EXPECT_TRUE(files.WaitForFile(CString("C:\\VELDOR\\VELDOR.EXE"), 30));
    EXPECT_EQ(win32sim::now_ms(), 5000u);
}

TEST_F(CFileManagementSimTest, IsWindowsNTFollowsThePlatform) {
    win32sim::set_windows_version(win32sim::WindowsVersion::windows95);
    EXPECT_FALSE(CFileManagement::IsWindowsNT());
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    EXPECT_TRUE(CFileManagement::IsWindowsNT());
}

TEST_F(CFileManagementSimTest, GetFilesListsInTheReverseOfTheSystemOrder) {
    for (const char* name : {"b", "a", "c"}) {
        win32sim::make_file(std::string("C:\\VELDOR\\") + name, name);
    }
    CFileManagement files;
    CStringListEx names;
    files.GetFiles(CString("C:\\VELDOR\\*.*"), names);
    EXPECT_EQ(Items(names), (std::vector<std::string>{"c", "a", "b"}));
    files.AddExclusion(CString("A"));
    files.GetFiles(CString("C:\\VELDOR\\*.*"), names);
    EXPECT_EQ(Items(names), (std::vector<std::string>{"c", "b"}));
}

TEST_F(CFileManagementSimTest, RetryAfterTheFileIsFreedGoesOnWithTheNextFile) {
    for (const char* name : {"A.DLL", "B.DLL", "C.DLL"}) {
        win32sim::make_file(std::string("C:\\VELDOR\\") + name, "x");
    }
    // The deletion order is C, B, A: B is busy until the user has seen the box twice.
    win32sim::hold_file("C:\\VELDOR\\B.DLL");
    AnswerBoxes({IDRETRY, IDRETRY}, 1, [] { win32sim::release_file("C:\\VELDOR\\B.DLL"); });
    CFileManagementPrompt prompt;
    prompt.m_errorInfo.SetError(117, CString("before"));
    EXPECT_TRUE(prompt.DeleteFiles(CStringEx("C:\\VELDOR\\*.*")));
    ASSERT_EQ(win32sim::message_boxes().size(), 2u);
    for (const win32sim::MessageBoxSeen& box : win32sim::message_boxes()) {
        EXPECT_EQ(box.text, "The file C:\\VELDOR\\B.DLL failed to be deleted.");
        EXPECT_EQ(box.caption, kPromptTitle);
        EXPECT_EQ(box.style, 0x40015u);
    }
    EXPECT_TRUE(win32sim::directory_tree("C:\\VELDOR").empty());
    ExpectRecord(prompt, 117, "before");
}

TEST_F(CFileManagementSimTest, DeleteFilesClearsTheReadOnlyAttributeFirst) {
    win32sim::make_file("C:\\VELDOR\\VELDOR.SYS", "x",
                        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    win32sim::make_directory("C:\\VELDOR\\LOCKED");
    SetFileAttributesA("C:\\VELDOR\\LOCKED", FILE_ATTRIBUTE_READONLY);
    AnswerBoxes({IDCANCEL});
    CFileManagementPrompt prompt;
    EXPECT_TRUE(prompt.ClearDirectory(CStringEx("C:\\VELDOR")));
    EXPECT_TRUE(win32sim::message_boxes().empty());
    EXPECT_TRUE(win32sim::directory_tree("C:\\VELDOR").empty());
}

TEST_F(CFileManagementSimTest, ALinkInTheTreeIsRemovedAsALinkOrLeftAloneButNeverEntered) {
    struct Case {
        const char* what;
        const char* link;
        const char* target;
        bool directory;
        bool reported;     // shows as a reparse point
        bool final_paths;  // the system tells final paths (and deletes through handles)
        bool as_links;     // the system opens a link itself (Windows) rather than its target
        bool cleared;      // ClearDirectory's answer
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"junction to an empty folder, opened as itself",
         "C:\\VELDOR\\OUT",
         "D:\\EMPTY",
         true,
         true,
         true,
         true,
         true,
         {}},
        {"junction to a folder that holds something, opened as itself",
         "C:\\VELDOR\\OUT",
         "D:\\SAVES",
         true,
         true,
         true,
         true,
         true,
         {}},
        {"a link to a file, opened as itself",
         "C:\\VELDOR\\SAVE.LNK",
         "D:\\SAVES\\GAME.SAV",
         false,
         true,
         true,
         true,
         true,
         {}},
        {"junction to an empty folder that the system follows",
         "C:\\VELDOR\\OUT",
         "D:\\EMPTY",
         true,
         true,
         true,
         false,
         false,
         {"OUT\\"}},
        {"junction to a folder that holds something, followed",
         "C:\\VELDOR\\OUT",
         "D:\\SAVES",
         true,
         true,
         true,
         false,
         false,
         {"OUT\\"}},
        {"the same where final paths cannot be told",
         "C:\\VELDOR\\OUT",
         "D:\\SAVES",
         true,
         true,
         false,
         false,
         false,
         {"OUT\\"}},
        {"a link that looks like a plain folder",
         "C:\\VELDOR\\SUB\\OUT",
         "D:\\SAVES",
         true,
         false,
         true,
         false,
         false,
         {"SUB\\", "SUB\\OUT\\"}},
        {"a link that looks like a plain file",
         "C:\\VELDOR\\SAVE.LNK",
         "D:\\SAVES\\GAME.SAV",
         false,
         false,
         true,
         false,
         false,
         {"SAVE.LNK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32sim::reset();
        win32sim::set_export_available("GetFinalPathNameByHandleA", c.final_paths);
        win32sim::set_links_open_as_links(c.as_links);
        win32sim::make_directory("D:\\EMPTY");
        win32sim::make_file("D:\\SAVES\\GAME.SAV", "mine", FILE_ATTRIBUTE_READONLY);
        win32sim::make_file("D:\\SAVES\\DEEP\\MORE.SAV", "mine");
        win32sim::make_file("C:\\VELDOR\\SUB\\X.DLL", "x");
        win32sim::make_file("C:\\VELDOR\\Y.DLL", "y");
        win32sim::make_link(c.link, c.target, c.directory, c.reported);
        AnswerBoxes({});
        CFileManagementPrompt prompt;
        EXPECT_EQ(prompt.ClearDirectory(CStringEx("C:\\VELDOR")), c.cleared ? TRUE : FALSE);
        if (!c.cleared) {
            // Left alone, without asking: the rest of the tree still goes.
            ExpectRecord(prompt, 123, c.link);
        }
        EXPECT_TRUE(win32sim::message_boxes().empty());
        EXPECT_EQ(win32sim::directory_tree("C:\\VELDOR"), c.left);
        EXPECT_TRUE(win32sim::directory_exists("D:\\EMPTY"));
        EXPECT_EQ(win32sim::directory_tree("D:\\SAVES"),
                  (std::vector<std::string>{"GAME.SAV", "DEEP\\", "DEEP\\MORE.SAV"}));
        EXPECT_EQ(win32sim::file_attributes("D:\\SAVES\\GAME.SAV"),
                  static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    }
}

TEST_F(CFileManagementSimTest, RetryAfterTheDirectoryIsEmptiedRemovesIt) {
    win32sim::make_file("C:\\VELDOR\\SUB\\DEISL1.ISU", "log");
    AnswerBoxes({IDRETRY}, 0, [] { DeleteFileA("C:\\VELDOR\\SUB\\DEISL1.ISU"); });
    CFileManagementPrompt prompt;
    prompt.AddExclusion(CString("DEISL1.ISU"));
    EXPECT_TRUE(prompt.ClearDirectory(CStringEx("C:\\VELDOR")));
    ASSERT_EQ(win32sim::message_boxes().size(), 1u);
    EXPECT_EQ(win32sim::message_boxes()[0].text,
              "The directory C:\\VELDOR\\SUB failed to be removed.");
    EXPECT_FALSE(win32sim::directory_exists("C:\\VELDOR\\SUB"));
    EXPECT_TRUE(win32sim::directory_exists("C:\\VELDOR"));
    ExpectRecord(prompt, 0, "");
}

TEST_F(CFileManagementSimTest, AFailureDeepInTheTreeLeavesTheDepthAtZero) {
    win32sim::make_file("C:\\VELDOR\\A\\B\\C\\LOCKED.DLL", "x");
    win32sim::make_file("C:\\VELDOR\\TOP.TXT", "x");
    win32sim::hold_file("C:\\VELDOR\\A\\B\\C\\LOCKED.DLL");
    AnswerBoxes({IDCANCEL});
    CFileManagementPrompt prompt;
    EXPECT_FALSE(prompt.ClearDirectory(CStringEx("C:\\VELDOR\\")));
    ExpectRecord(prompt, 113, "C:\\VELDOR\\A\\B\\C\\LOCKED.DLL");
    EXPECT_EQ(CFileManagementPrompt::GetClearDepth(), 0);
    // Sub-directories come first: the top directory's files were not reached.
    EXPECT_TRUE(win32sim::file_exists("C:\\VELDOR\\TOP.TXT"));
}

TEST_F(CFileManagementSimTest, ABoxThatCannotBeShownCountsAsCancel) {
    win32sim::make_file("C:\\VELDOR\\X.DLL", "x");
    win32sim::hold_file("C:\\VELDOR\\X.DLL");
    win32sim::set_message_box_handler([](const win32sim::MessageBoxSeen&) { return 0; });
    CFileManagementPrompt prompt;
    EXPECT_FALSE(prompt.DeleteFiles(CStringEx("C:\\VELDOR\\*.*")));
    EXPECT_EQ(win32sim::message_boxes().size(), 1u);
    ExpectRecord(prompt, 113, "C:\\VELDOR\\X.DLL");

    CErrorInfo info;
    EXPECT_FALSE(info.ShowErrorBox(113, CString("C:\\VELDOR\\X.DLL")));
    EXPECT_EQ(info.m_nErrorCode, 124);
}

TEST_F(CFileManagementSimTest, RemoveFileReportsARefusedDeletion) {
    struct Case {
        const char* what;
        bool by_handle;         // the system deletes through handles
        const char* operation;  // the call that refuses
        int skip;               // calls of it that pass first (the attribute change by handle)
    };
    const Case cases[] = {
        {"through the handle", true, "NtSetInformationFile", 1},
        {"by path, on a system without links", false, "DeleteFileA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32sim::reset();
        win32sim::set_export_available("NtSetInformationFile", c.by_handle);
        win32sim::make_file("C:\\VELDOR.SYS", "x", FILE_ATTRIBUTE_READONLY);
        win32sim::Fault fault;
        fault.operation = c.operation;
        fault.target = "C:\\VELDOR.SYS";
        fault.skip = c.skip;
        fault.error = ERROR_ACCESS_DENIED;
        win32sim::add_fault(fault);
        CFileManagement files;
        EXPECT_FALSE(files.RemoveFile(CString("C:\\VELDOR.SYS")));
        ExpectRecord(files, 113, "C:\\VELDOR.SYS");
        EXPECT_EQ(win32sim::file_attributes("C:\\VELDOR.SYS") & FILE_ATTRIBUTE_READONLY, 0u);
        EXPECT_TRUE(files.RemoveFile(CString("C:\\VELDOR.SYS")));
        EXPECT_FALSE(win32sim::file_exists("C:\\VELDOR.SYS"));
    }
}

}  // namespace

namespace {

// An entry exchanged, between its folder's listing and its open, for another of the user's
// that lands at the very same place: the final path is the same, only its identity differs.
TEST_F(CFileManagementSimTest, AnEntryThatIsNotTheOneItsFolderListedIsLeftAlone) {
    struct Case {
        const char* what;
        const char* product;  // the entry of the product's at C:\VELDOR
        const char* users;    // the user's entry that takes its place
        const char* inside;   // what must stay at the product's place afterwards
    };
    const Case cases[] = {
        {"a folder", "DATA", "DOCS", "C:\\VELDOR\\DATA\\LETTER.DOC"},
        {"a file", "README.TXT", "NOTES.TXT", "C:\\VELDOR\\README.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32sim::reset();
        win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
        win32sim::make_file("C:\\VELDOR\\DEISL1.ISU", "log");
        win32sim::make_file("C:\\VELDOR\\DATA\\SIGNATUR.DAT", "product");
        win32sim::make_file("C:\\VELDOR\\README.TXT", "product");
        win32sim::make_file("C:\\USER\\DOCS\\LETTER.DOC", "the user's");
        win32sim::make_file("C:\\USER\\NOTES.TXT", "the user's");
        win32sim::make_directory("C:\\AWAY");
        const std::string product = std::string("C:\\VELDOR\\") + c.product;
        const std::string users = std::string("C:\\USER\\") + c.users;
        win32sim::after_next_listing("C:\\VELDOR", [product, users, &c] {
            ASSERT_TRUE(
                MoveFileA(product.c_str(), (std::string("C:\\AWAY\\") + c.product).c_str()));
            ASSERT_TRUE(MoveFileA(users.c_str(), product.c_str()));
        });
        CFileManagementPrompt prompt;
        prompt.AddExclusion(CString("DEISL1.ISU"));

        EXPECT_FALSE(prompt.ClearDirectory(CStringEx("C:\\VELDOR")));

        EXPECT_EQ(win32sim::file_contents(c.inside), "the user's");
        EXPECT_TRUE(prompt.LeftEntriesThatMayChange());
        // The product's entry went where nothing of the walk reaches it.
        EXPECT_TRUE(win32sim::file_attributes(std::string("C:\\AWAY\\") + c.product) !=
                    INVALID_FILE_ATTRIBUTES);
    }
}

// A folder exchanged with one of the user's right after its own listing: what its listing
// names is no longer at its path; the user's folder that is there now is not the listed one.
TEST_F(CFileManagementSimTest, AFolderExchangedAfterItsListingKeepsBothFoldersWhole) {
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    win32sim::make_file("C:\\VELDOR\\DEISL1.ISU", "log");
    win32sim::make_file("C:\\VELDOR\\DATA\\SIGNATUR.DAT", "product");
    win32sim::make_file("C:\\USER\\DATA\\LETTER.DOC", "the user's");
    // Each time the walk opens C:\VELDOR\DATA again, the two have changed places.
    auto exchange = [] {
        MoveFileA("C:\\VELDOR\\DATA", "C:\\VELDOR\\DATA.TMP");
        MoveFileA("C:\\USER\\DATA", "C:\\VELDOR\\DATA");
        MoveFileA("C:\\VELDOR\\DATA.TMP", "C:\\USER\\DATA");
    };
    win32sim::after_next_listing("C:\\VELDOR\\DATA", exchange);
    CFileManagementPrompt prompt;
    prompt.AddExclusion(CString("DEISL1.ISU"));

    EXPECT_FALSE(prompt.ClearDirectory(CStringEx("C:\\VELDOR")));

    EXPECT_TRUE(prompt.LeftEntriesThatMayChange());
    EXPECT_TRUE(win32sim::file_exists("C:\\USER\\DATA\\SIGNATUR.DAT") ||
                win32sim::file_exists("C:\\VELDOR\\DATA\\SIGNATUR.DAT"));
    EXPECT_TRUE(win32sim::file_exists("C:\\USER\\DATA\\LETTER.DOC") ||
                win32sim::file_exists("C:\\VELDOR\\DATA\\LETTER.DOC"));
}

}  // namespace

namespace {

// Counts what the walk names, path by path.
class CountingPrompt : public CFileManagementPrompt {
public:
    std::map<std::string, int> removed;
    std::map<std::string, int> left;
    std::vector<std::string> order;  // of the removed ones

protected:
    void OnRemoved(BOOL, const CString& strPath) override {
        ++removed[Str(strPath)];
        order.push_back(Str(strPath));
    }
    void OnLeft(BOOL, const CString& strPath, const CString&) override { ++left[Str(strPath)]; }
};

// A big folder costs a number of listings that grows at most linearly with its size: its
// deletions are confirmed in batches by listing it again, not one listing per deletion.
TEST_F(CFileManagementSimTest, AFolderOfManyFilesIsListedAFewTimesOnly) {
    const int kFiles = 1000;
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    win32sim::make_file("C:\\VELDOR\\DEISL1.ISU", "log");
    char szName[64];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(szName, sizeof(szName), "C:\\VELDOR\\BIG\\F%05d.DAT", i);
        win32sim::make_file(szName, "product");
    }
    CountingPrompt prompt;
    prompt.AddExclusion(CString("DEISL1.ISU"));

    EXPECT_TRUE(prompt.ClearDirectory(CStringEx("C:\\VELDOR")));

    EXPECT_LE(win32sim::listings_begun("C:\\VELDOR\\BIG"), static_cast<size_t>(kFiles / 100 + 4));
    EXPECT_LE(win32sim::listings_begun("C:\\VELDOR"), 4u);
    EXPECT_EQ(win32sim::file_attributes("C:\\VELDOR\\BIG"), INVALID_FILE_ATTRIBUTES);
    // Each deleted entry is named once, as removed, and nothing as left.
    EXPECT_EQ(prompt.removed.size(), static_cast<size_t>(kFiles + 1));
    for (const auto& entry : prompt.removed) {
        EXPECT_EQ(entry.second, 1) << entry.first;
    }
    EXPECT_EQ(prompt.removed.count("C:\\VELDOR\\BIG"), 1u);
    EXPECT_EQ(prompt.removed.count("C:\\VELDOR\\BIG\\F00999.DAT"), 1u);
    // The folder is named after what it held.
    EXPECT_EQ(prompt.order.back(), "C:\\VELDOR\\BIG");
    EXPECT_TRUE(prompt.left.empty());
    EXPECT_FALSE(prompt.LeftEntriesThatMayChange());
}

}  // namespace
