// The DOSSTART.BAT stage: which lines go, and when the file is written at all.
#include "dosstart_cases.h"
#include "uninstall/UninstallLog.h"
#include "uninstall_test_support.h"

namespace {

// Runs app().CleanDosStartBatch() on a simulated Windows machine and compares the file afterwards
// byte for byte with the text expected. A test lays out DOSSTART.BAT, adds whatever stands in the
// way (a hold, a fault, a link, hidden exports), runs the stage, then checks its result and what
// is left on disk or in the log. Machine state is shared through win32sim, so the table-driven
// tests call ResetMachine() before each case; otherwise files and faults of one case would reach
// the next.
class DosStartCleanupTest : public uninstall_test::UninstallTest {};

// A line naming the product's program goes wherever the name stands in it, even after REM. CLS
// goes only when it is the whole command, apart from case, blanks and a leading @.
TEST_F(DosStartCleanupTest, RemovesTheVirusStopperAndTheScreenClearingCommand) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
    };
    // In the first row lines two and three go, and lines one and four close up with their own line
    // ends. The rows with CLSX, CLS.EXE and ECHO CLS guard against matching CLS as a mere part of
    // a line.
    const Case cases[] = {
        {"the usual file", "ECHO OFF\r\nC:\\VELDOR\\MURVEX.EXE /Q\r\nCLS\r\nMSCDEX /D:CD001\r\n",
         "ECHO OFF\r\nMSCDEX /D:CD001\r\n"},
        {"any case, anywhere in the line, two in a row",
         "LOADHIGH C:\\VELDOR\\MURVEX.EXE\r\nc:\\veldor\\murvex.exe /q\r\nREM "
         "Murvex.Exe\r\nEND\r\n",
         "END\r\n"},
        {"the command in any case, with @ and blanks", "cls\r\n  @CLS  \r\n\tCls\r\n@ cls\r\nX\r\n",
         "X\r\n"},
        {"CLS only inside a longer line stays",
         "CALL CLSETUP.BAT\r\nECHO CLS\r\nCLS.EXE\r\nCLSX\r\nECHO CLOSE\r\n",
         "CALL CLSETUP.BAT\r\nECHO CLS\r\nCLS.EXE\r\nCLSX\r\nECHO CLOSE\r\n"},
        {"the last line keeps having no line end", "CLS\r\nMSCDEX", "MSCDEX"},
        {"a CLS on the last line", "MSCDEX\r\nCALL CLSETUP.BAT\r\nCLS",
         "MSCDEX\r\nCALL CLSETUP.BAT\r\n"},
        {"everything goes: an empty file", "MURVEX.EXE\r\nCLS\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        win32sim::make_file(product::kDosStartBat, c.before);

        EXPECT_TRUE(app().CleanDosStartBatch());
        // The comparison covers line ends too: "CLS\r\nMSCDEX" must become "MSCDEX" with no line
        // end added.
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), c.after);
    }
}

// Having nothing to remove counts as success, for an empty file as well. The second text has bare
// LF line ends and bytes after a Ctrl-Z, which a rewrite that tidied line ends or stopped at the
// Ctrl-Z would change.
TEST_F(DosStartCleanupTest, FileWithoutSuchLinesIsLeftUnwritten) {
    for (const char* contents : {"", "ECHO OFF\nMSCDEX /D:CD001\x1a junk after the end"}) {
        SCOPED_TRACE(contents);
        uninstall_test::ResetMachine();
        win32sim::make_file(product::kDosStartBat, contents, FILE_ATTRIBUTE_ARCHIVE);

        EXPECT_TRUE(app().CleanDosStartBatch());
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), contents);
    }
}

TEST_F(DosStartCleanupTest, MissingOrLockedFileFailsTheStage) {
    // The test has made no DOSSTART.BAT yet, so this call meets the missing file.
    EXPECT_FALSE(app().CleanDosStartBatch());

    win32sim::make_file(product::kDosStartBat, "C:\\VELDOR\\MURVEX.EXE\r\n");
    // The text has a line to remove, so success without a change would be wrong here; the hold has
    // to turn into a failure.
    win32sim::hold_file(product::kDosStartBat, win32sim::FileHold::open);
    EXPECT_FALSE(app().CleanDosStartBatch());
    EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), "C:\\VELDOR\\MURVEX.EXE\r\n");
}

// Whichever step of the rewrite fails, the old text and attributes must be back in place and no
// temporary file may remain.
TEST_F(DosStartCleanupTest, ARewriteThatDoesNotHappenFailsTheStage) {
    const char kBefore[] = "ECHO OFF\r\nC:\\VELDOR\\MURVEX.EXE\r\n";
    struct Case {
        const char* what;
        bool handle_calls;  // replaced through handles (the NT family), else by path calls
        DWORD attributes;
        const char* operation;  // NULL: no fault
        // How many matching calls pass before one fails. The rewrite moves the old text aside
        // first and the new text in second, so 0 hits the first move and 1 the second.
        int skip;
    };
    const Case cases[] = {
        {"read-only", true, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, NULL, 0},
        {"read-only, by path", false, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, NULL, 0},
        {"the new text cannot be written", true, FILE_ATTRIBUTE_ARCHIVE, "WriteFile", 0},
        {"the new text cannot be written, by path", false, FILE_ATTRIBUTE_ARCHIVE, "WriteFile", 0},
        {"the old text cannot be moved aside", true, FILE_ATTRIBUTE_ARCHIVE,
         "SetFileInformationByHandle", 0},
        {"the new text cannot be moved in", true, FILE_ATTRIBUTE_ARCHIVE,
         "SetFileInformationByHandle", 1},
        {"the old text cannot be moved aside, by path", false, FILE_ATTRIBUTE_ARCHIVE, "MoveFileA",
         0},
        {"the new text cannot be moved in, by path", false, FILE_ATTRIBUTE_ARCHIVE, "MoveFileA", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        // With these two exports hidden the rewrite falls back to path calls. The MoveFileA rows
        // depend on that, since their fault would otherwise never strike.
        if (!c.handle_calls) {
            win32sim::set_export_available("GetFinalPathNameByHandleA", false);
            win32sim::set_export_available("SetFileInformationByHandle", false);
        }
        win32sim::make_file(product::kDosStartBat, kBefore, c.attributes);
        // The read-only rows have no operation: there the attribute alone must make the stage
        // fail.
        if (c.operation) {
            win32sim::Fault fault;
            fault.operation = c.operation;
            fault.skip = c.skip;
            fault.error = ERROR_ACCESS_DENIED;
            win32sim::add_fault(fault);
        }
        EXPECT_FALSE(app().CleanDosStartBatch());
        // A fault that never struck would mean the rewrite went another way, and the failure above
        // would say nothing about the call named in the row.
        EXPECT_TRUE(win32sim::take_faults_never_struck().empty());
        // In the rows with skip 1 the old text has already been moved aside when the second move
        // fails, so finding it here shows that it was put back.
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), kBefore);
        EXPECT_EQ(win32sim::file_attributes(product::kDosStartBat), c.attributes);
        // The full listing catches a temporary file left beside DOSSTART.BAT.
        EXPECT_EQ(win32sim::directory_tree(product::kWindowsDir),
                  (std::vector<std::string>{"SYSTEM\\", "TEMP\\", "DOSSTART.BAT"}));
    }
}

TEST_F(DosStartCleanupTest, TheFileIsFoundInTheWindowsDirectory) {
    win32sim::set_windows_directory("D:\\WIN95");
    win32sim::make_file("D:\\WIN95\\DOSSTART.BAT", "MURVEX.EXE\r\nREM\r\n");
    // A decoy at the usual path, with a line that would be removed. It must stay as it is once the
    // Windows directory is elsewhere.
    win32sim::make_file(product::kDosStartBat, "MURVEX.EXE\r\n");

    EXPECT_TRUE(app().CleanDosStartBatch());
    EXPECT_EQ(win32sim::file_contents("D:\\WIN95\\DOSSTART.BAT"), "REM\r\n");
    EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), "MURVEX.EXE\r\n");
}

}  // namespace

namespace {

// Every byte that is not a product line stays: line ends of every kind, what follows a
// Ctrl-Z, other programs' lines; and the file keeps its attributes.
TEST_F(DosStartCleanupTest, KeepsEveryByteButTheProductLines) {
    for (const dosstart_test::Case& c : dosstart_test::ByteKeepingCases()) {
        SCOPED_TRACE(c.what);
        // Each case runs once per way of rewriting: by path on Windows 95, through handles on NT.
        // Both must give the same bytes.
        for (auto version : {win32sim::WindowsVersion::windows95, win32sim::WindowsVersion::nt4}) {
            uninstall_test::ResetMachine();
            win32sim::set_windows_version(version);
            if (version == win32sim::WindowsVersion::windows95) {
                // A system without links has no handle calls either: the path calls serve.
                win32sim::set_export_available("GetFinalPathNameByHandleA", false);
                win32sim::set_export_available("SetFileInformationByHandle", false);
            }
            win32sim::make_file(product::kDosStartBat, c.before, c.attributes);
            // Read back from the file as made, so the later check compares like with like,
            // whatever the system reports for the case's attributes.
            const DWORD attributes_before = GetFileAttributesA(product::kDosStartBat);

            EXPECT_TRUE(app().CleanDosStartBatch());
            EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), c.after);
            EXPECT_EQ(GetFileAttributesA(product::kDosStartBat), attributes_before);
            EXPECT_EQ(win32sim::directory_tree(product::kWindowsDir),
                      (std::vector<std::string>{"SYSTEM\\", "TEMP\\", "DOSSTART.BAT"}));
        }
    }
}

// The log names each line removed, and why a file was left.
TEST_F(DosStartCleanupTest, TheLogNamesEachLineRemovedOrWhyTheFileWasLeft) {
    const char kLog[] = "C:\\WINDOWS\\TEMP\\VL95UNST.LOG";
    // The lines end in a lone CR, so this also checks that such lines are told apart and logged
    // one by one.
    win32sim::make_file(product::kDosStartBat, "ECHO OFF\rC:\\VELDOR\\MURVEX.EXE /Q\r@CLS\r");
    ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
    EXPECT_TRUE(app().CleanDosStartBatch());
    // The log is closed before it is read.
    CloseUninstallLog();
    const std::string log = win32sim::file_contents(kLog);
    // The CRLF on both sides makes the search match a whole log line, not a part of one.
    EXPECT_NE(log.find("\r\nRemoved DOSSTART.BAT line: C:\\VELDOR\\MURVEX.EXE /Q\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\r\nRemoved DOSSTART.BAT line: @CLS\r\n"), std::string::npos) << log;

    win32sim::make_file(product::kDosStartBat, "MURVEX.EXE\r\n", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
    EXPECT_FALSE(app().CleanDosStartBatch());
    CloseUninstallLog();
    EXPECT_NE(win32sim::file_contents(kLog).find("\r\nLeft DOSSTART.BAT: it is read-only\r\n"),
              std::string::npos);
}

// What is not text is not touched: the stage fails (its box) and the log says why.
TEST_F(DosStartCleanupTest, AFileThatIsNotTextIsLeftAlone) {
    // The explicit lengths here and for the binary text count every byte. Without one, the binary
    // string would end at its first NUL, after three bytes.
    std::string nul_heavy("MURVEX.EXE\r\n", 12);
    nul_heavy += std::string(40, '\0') + "\x1a" + "MURVEX.EXE\r\n";
    // 70 * 1024 gives 71680 characters without a line end, so this text is refused for its line
    // length although it holds no NUL.
    std::string one_long_line(70 * 1024, 'x');
    one_long_line += "\r\nMURVEX.EXE\r\n";
    std::string binary("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x1a\x00MURVEX.EXE\r\n", 24);
    for (const std::string& contents : {nul_heavy, one_long_line, binary}) {
        uninstall_test::ResetMachine();
        win32sim::make_file(product::kDosStartBat, contents);
        ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));
        EXPECT_FALSE(app().CleanDosStartBatch());
        CloseUninstallLog();
        // Each text holds a MURVEX.EXE line that would go from an ordinary batch file, so
        // unchanged bytes show that the refusal came first.
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), contents);
        EXPECT_NE(win32sim::file_contents("C:\\WINDOWS\\TEMP\\VL95UNST.LOG")
                      .find("\r\nLeft DOSSTART.BAT: not a text file\r\n"),
                  std::string::npos);
    }
}

// DOSSTART.BAT, or the rewrite's temporary name, standing as a link: nothing it leads to is
// read, written, moved or deleted.
TEST_F(DosStartCleanupTest, LinksAreNeverFollowed) {
    const char kSentinel[] = "C:\\OUTSIDE\\OTHER.BAT";
    // The text behind the link has a removable line too, so following the link would show as a
    // changed file.
    const std::string kSentinelText = "MURVEX.EXE\r\nOTHER\r\n";
    struct Case {
        const char* what;
        const char* link;
        // False makes the link look like a plain file, so its attributes do not give it away.
        bool reported;
        // A link in place of DOSSTART.BAT fails the stage. A link on a temporary name is only
        // passed over, and the cleaning still succeeds.
        bool stage_succeeds;
    };
    const Case cases[] = {
        {"DOSSTART.BAT a link", product::kDosStartBat, true, false},
        {"DOSSTART.BAT a Unix link shown as a file", product::kDosStartBat, false, false},
        {"the first temporary name taken by a link", "C:\\WINDOWS\\VLU1.TMP", true, true},
        {"the first temporary name taken by a Unix link", "C:\\WINDOWS\\VLU1.TMP", false, true},
        {"the aside name taken by a Unix link", "C:\\WINDOWS\\VLU2.TMP", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
        win32sim::make_file(kSentinel, kSentinelText, FILE_ATTRIBUTE_ARCHIVE);
        // Compared as std::string because == on two char pointers would compare addresses. When
        // the link itself stands for DOSSTART.BAT, no plain file is made there.
        if (std::string(c.link) != product::kDosStartBat) {
            win32sim::make_file(product::kDosStartBat, "MURVEX.EXE\r\nREM\r\n");
        }
        win32sim::make_link(c.link, kSentinel, false, c.reported);

        EXPECT_EQ(app().CleanDosStartBatch(), c.stage_succeeds ? TRUE : FALSE);
        EXPECT_EQ(win32sim::file_contents(kSentinel), kSentinelText);
        // DWORD{} gives the constant the unsigned type of the attributes, so the comparison does
        // not mix signed and unsigned.
        EXPECT_EQ(win32sim::file_attributes(kSentinel), DWORD{FILE_ATTRIBUTE_ARCHIVE});
        if (c.stage_succeeds) {
            EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), "REM\r\n");
        }
    }
}

}  // namespace
