// Whole runs of VL95UNST on the simulated machine, from the framework's entry to its end,
// compared by their transcripts in full: boxes with their texts and owners, status texts and
// repaints, pauses, the programs closed and started, the uninstaller's suspension and
// resumption, every deletion; and the machine left behind.
#include "uninstall_test_support.h"

#include <algorithm>

namespace {

using uninstall_test::index_of;
using uninstall_test::transcript_text;
using Lines = std::vector<std::string>;

const char kUninstaller[] = "C:\\WINDOWS\\Uninst.exe";

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One of the sequence's own error boxes, answered OK.
Lines ErrorBox(const std::string& text, bool owned_by_progress_window = true) {
    return {"MessageBoxA owner=" +
            std::string(owned_by_progress_window ? "\"  VELDOR Uninstall\"" : "none") +
            " caption=\"VELDOR Uninstall Error\" text=\"" + text + "\" style=0x10 -> IDOK"};
}
// The file stage's Retry/Cancel box, answered Cancel; the text as the transcript quotes it.
Lines PromptCancelled(const std::string& quoted_text) {
    return {"MessageBoxA owner=none caption=\"File Management Prompt Error!\" text=\"" +
            quoted_text + "\" style=0x40015 -> IDCANCEL"};
}

// The agent closes and frees its library two seconds after its window was told to close.
const Lines kAgentClosed = {
    "WM_CLOSE \"Tarnic\"",
    "window \"Tarnic\" destroyed",
    "SleepEx 1000",
    "SleepEx 1000",
};
// The uninstaller starts; its confirmation is answered three seconds later; the run notices
// at its next look, a second later at most.
const Lines kUninstallerAsks = {
    "CreateProcessA \"C:\\WINDOWS\\Uninst.exe -fC:\\VELDOR\\DEISL1.ISU\" show=1 dir=\"C:\\\\\"",
    "window \"Confirm File Deletion\" created",
    "Sleep 1000",
    "Sleep 1000",
    "Sleep 1000",
    "window \"Confirm File Deletion\" destroyed",
};
const Lines kUninstallerConfirmedAndHeld = {
    "window \"Remove Programs From Your Computer\" created",
    "SuspendThread \"C:\\WINDOWS\\Uninst.exe\" 0->1",
};
const Lines kProgressWindowWithFirstStatus = {
    "window \"  VELDOR Uninstall\" created",
    "SetWindowPos \"  VELDOR Uninstall\" topmost",
    "paint \"  VELDOR Uninstall\"",
    "paint \"  VELDOR Uninstall\" 1001 \"Closing down the VELDOR programs . . . \"",
    "Sleep 1000",
};
const Lines kMainProgramAndProtectionClosed = {
    "WM_CLOSE \"VELDOR Professional\"",
    "window \"VELDOR Professional\" destroyed",
    "SleepEx 1000",
    "SleepEx 1000",
    "WM_CLOSE \"ZAV for Windows 95\"",
    "window \"ZAV for Windows 95\" destroyed",
    "SleepEx 1000",
    "SleepEx 1000",
};
const Lines kRegistryStatus = {
    "paint \"  VELDOR Uninstall\" 1001 \"Removing registry items . . . \"",
    "Sleep 1000",
};
const Lines kCompanyKeysRemoved = {
    "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\"",
    "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Orvane\\VELDOR32\\Settings\"",
    "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Orvane\\VELDOR32\"",
    "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Orvane\"",
    "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Orvane Systems, Inc.\\VELDOR Professional for "
    "Windows 95\"",
    "RegDeleteKeyA \"HKEY_CURRENT_USER\\Software\\Orvane Systems, Inc.\"",
    "RegDeleteValueA "
    "\"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds\" "
    "\"ZAV\"",
    "RegDeleteValueA \"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" "
    "\"ZAV95\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\VELDOR.DOCUMENT\\DefaultIcon\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\VELDOR.DOCUMENT\"",
};
// Windows 95 refuses nothing: each key goes at the first attempt.
const Lines kFileTypeRemovedOn95 = {
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\"",
};
// Windows NT refuses a key with sub-keys: the tree is cleared from below, then removed.
const Lines kFileTypeRemovedOnNt = {
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\" error=5",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\\open\" error=5",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\\open\\command\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\\open\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\"",
};
const Lines kShellItemsRemoved = {
    "RegDeleteKeyA "
    "\"HKEY_CLASSES_ROOT\\CLSID\\{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}\\InprocServer32\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\CLSID\\{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\ZAV\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\VeldorMenu\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\Folder\\shellex\\ContextMenuHandlers\\VeldorMenu\"",
    "RegDeleteValueA \"HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\" \"\"",
    "RegDeleteValueA \"HKEY_CLASSES_ROOT\\Folder\\shellex\\ContextMenuHandlers\" \"\"",
    "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\.VLD\"",
};
// The new text is written beside DOSSTART.BAT and moved into its place, the old one aside.
// Through the handles of the old and the new file: moved aside, moved in, attributes kept,
// the old text deleted.
const Lines kDosStartReplaced = {
    "SetFileInformationByHandle \"C:\\WINDOWS\\DOSSTART.BAT\" rename to "
    "\"C:\\WINDOWS\\VLU2.TMP\"",
    "SetFileInformationByHandle \"C:\\WINDOWS\\VLU1.TMP\" rename to "
    "\"C:\\WINDOWS\\DOSSTART.BAT\"",
    "SetFileInformationByHandle \"C:\\WINDOWS\\DOSSTART.BAT\" attributes 0x20",
    "SetFileInformationByHandle \"C:\\WINDOWS\\VLU2.TMP\" delete",
};
const Lines kDosStartAndFileStatus = {
    "paint \"  VELDOR Uninstall\" 1001 \"Removing Murvex from DOSSTART.BAT . . . \"",
    "Sleep 1000",
    kDosStartReplaced[0],
    kDosStartReplaced[1],
    kDosStartReplaced[2],
    kDosStartReplaced[3],
    "paint \"  VELDOR Uninstall\" 1001 \"Removing VELDOR files . . .\"",
    "Sleep 1000",
};
const Lines kVeldorSysAndDataRemoved = {
    "SetFileAttributesA \"C:\\VELDOR.SYS\" 0x26",
    "DeleteFileA \"C:\\VELDOR.SYS\"",
    "DeleteFileA \"C:\\VELDOR\\DATA\\OLD\\SIGNATUR.BAK\"",
    "RemoveDirectoryA \"C:\\VELDOR\\DATA\\OLD\"",
    "DeleteFileA \"C:\\VELDOR\\DATA\\SIGNATUR.DAT\"",
    "RemoveDirectoryA \"C:\\VELDOR\\DATA\"",
};
// The same on a system that deletes through handles: each entry is opened as itself, checked
// and deleted through its handle (the opens are not recorded).
const Lines kVeldorSysAndDataRemovedByHandle = {
    "NtSetInformationFile \"C:\\VELDOR.SYS\" attributes 0x26",
    "NtSetInformationFile \"C:\\VELDOR.SYS\" delete",
    "NtSetInformationFile \"C:\\VELDOR\\DATA\\OLD\\SIGNATUR.BAK\" delete",
    "NtSetInformationFile \"C:\\VELDOR\\DATA\\OLD\" delete",
    "NtSetInformationFile \"C:\\VELDOR\\DATA\\SIGNATUR.DAT\" delete",
    "NtSetInformationFile \"C:\\VELDOR\\DATA\" delete",
};
// The files of the installation directory, in the reverse of the system's order; the log and
// VLUNINST.EXE are never tried.
const Lines kTopFilesRemoved = {
    "DeleteFileA \"C:\\VELDOR\\README.TXT\"",  "DeleteFileA \"C:\\VELDOR\\MURVEX.EXE\"",
    "DeleteFileA \"C:\\VELDOR\\ZAV.VXD\"",     "DeleteFileA \"C:\\VELDOR\\VLSHEXT.DLL\"",
    "DeleteFileA \"C:\\VELDOR\\NWCALLS.dll\"", "DeleteFileA \"C:\\VELDOR\\ZAVENG.DLL\"",
    "DeleteFileA \"C:\\VELDOR\\ZAV95.EXE\"",   "DeleteFileA \"C:\\VELDOR\\VELDOR32.EXE\"",
    "DeleteFileA \"C:\\VELDOR\\PELLAM.dll\"",  "DeleteFileA \"C:\\VELDOR\\TARNIC.EXE\"",
};
const Lines kHandedBack = {
    "SetCurrentDirectoryA \"C:\\\\\"",
    "ResumeThread \"C:\\WINDOWS\\Uninst.exe\" 1->0",
    "BringWindowToTop \"Remove Programs From Your Computer\"",
};
const Lines kProgressWindowGone = {"window \"  VELDOR Uninstall\" destroyed"};

class SequenceTest : public uninstall_test::UninstallTest {
protected:
    // Every box is answered: the sequence's own with OK, the file stage's prompts with Cancel.
    void SetUp() override {
        win32sim::set_message_box_handler([](const win32sim::MessageBoxSeen& box) {
            return box.caption == "File Management Prompt Error!" ? IDCANCEL : IDOK;
        });
    }
    // The whole product installed; the agent, the main program and the resident protection
    // running, each freeing its files two seconds after it was told to close.
    void InstallWithProgramsRunning() {
        product::install();
        testbed::run_product_program(product::kInstallDir, testbed::agent());
        testbed::run_product_program(product::kInstallDir, testbed::main_program());
        testbed::run_product_program(product::kInstallDir, testbed::resident_protection());
    }
    void RegisterUninstaller(testbed::Answer answer) {
        testbed::UninstallerScript script;
        script.answer = answer;
        testbed::register_uninstaller(product::kWindowsDir, script);
    }
    // Runs the program from a transcript that holds only what the run does.
    void Run() {
        win32sim::clear_transcript();
        EXPECT_EQ(RunProgram(), 0);
    }
    win32sim::Process* Uninstaller() {
        for (win32sim::Process* process : win32sim::processes()) {
            if (process->program_path() == kUninstaller) {
                return process;
            }
        }
        return nullptr;
    }
    void ExpectMachineClean() {
        EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir), product::kept_files());
        EXPECT_FALSE(win32sim::file_exists(product::kVeldorSys));
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), product::kDosStartCleaned);
        for (const product::RegistryItem& item : product::removed_items()) {
            SCOPED_TRACE(item.key);
            EXPECT_FALSE(product::exists(item));
        }
    }
    // Runs the program where the installation cannot be located: error box one is all it
    // shows, and the drive stays as it was.
    void RunAndExpectOnlyTheLocationError(const std::vector<std::string>& drive_before) {
        Run();
        EXPECT_EQ(win32sim::product_transcript(),
                  (ErrorBox("Unable to obtain the location of the VELDOR directory", false)))
            << transcript_text();
        EXPECT_EQ(uninstall_test::sorted_tree("C:\\"), drive_before);
    }

    // The drive as it was, but for the run's log, which names the installation and nothing
    // removed.
    void ExpectInstallationUntouched(const std::vector<std::string>& drive_before) {
        std::vector<std::string> with_log = drive_before;
        with_log.push_back("WINDOWS\\TEMP\\VL95UNST.LOG");
        std::sort(with_log.begin(), with_log.end());
        std::vector<std::string> drive_after = uninstall_test::sorted_tree("C:\\");
        std::sort(drive_after.begin(), drive_after.end());
        EXPECT_EQ(drive_after, with_log);
        EXPECT_EQ(win32sim::file_contents("C:\\WINDOWS\\TEMP\\VL95UNST.LOG").find("Removed"),
                  std::string::npos);
        EXPECT_EQ(win32sim::file_contents(product::kDosStartBat), product::kDosStartWithMurvex);
        for (const product::RegistryItem& item : product::removed_items()) {
            SCOPED_TRACE(item.key);
            EXPECT_TRUE(product::exists(item));
        }
    }
};

TEST_F(SequenceTest, AcceptedUninstallCleansUpWhileTheUninstallerIsHeldStill) {
    InstallWithProgramsRunning();
    RegisterUninstaller(testbed::Answer::yes);

    Run();

    EXPECT_EQ(
        win32sim::product_transcript(),
        (kAgentClosed + kUninstallerAsks + kUninstallerConfirmedAndHeld +
         kProgressWindowWithFirstStatus + kMainProgramAndProtectionClosed + kRegistryStatus +
         kCompanyKeysRemoved + kFileTypeRemovedOn95 + kShellItemsRemoved + kDosStartAndFileStatus +
         kVeldorSysAndDataRemoved + kTopFilesRemoved + kHandedBack + kProgressWindowGone))
        << transcript_text();
    ExpectMachineClean();
    // The run's log names the installation, then what went.
    const std::string log = win32sim::file_contents("C:\\WINDOWS\\TEMP\\VL95UNST.LOG");
    EXPECT_EQ(log.rfind("VL95UNST run of 1998-06-01 09:00:", 0), 0u) << log;
    for (const char* entry :
         {" for the installation in C:\\VELDOR\\\r\n",
          "\r\nRemoved registry key HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\r\n",
          "\r\nRemoved registry value HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\"
          "CurrentVersion\\Run\\ZAV95\r\n",
          "\r\nRemoved registry key HKEY_CLASSES_ROOT\\.VLD\r\n",
          "\r\nRemoved DOSSTART.BAT line: "}) {
        EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
    }
    EXPECT_EQ(log.find("\r\nLeft "), std::string::npos) << log;
    win32sim::Process* uninstaller = Uninstaller();
    ASSERT_NE(uninstaller, nullptr);
    EXPECT_EQ(uninstaller->suspend_count(), 0u);
    // Its window is in front of everything once the progress window has gone.
    std::vector<HWND> order = win32sim::z_order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(win32sim::window_title(order.front()), "Remove Programs From Your Computer");

    // Its removal work was held still: it happens once it runs again, and finds its log.
    win32sim::clear_transcript();
    win32sim::advance(5000);
    EXPECT_EQ(
        win32sim::transcript(),
        (Lines{"program \"C:\\WINDOWS\\Uninst.exe\" removal: log present, VELDOR.SYS missing"}));
}

TEST_F(SequenceTest, DeclinedUninstallOnlyRestartsTheAgentThatWasClosed) {
    product::install();
    testbed::run_product_program(product::kInstallDir, testbed::agent());
    RegisterUninstaller(testbed::Answer::no);
    std::vector<std::string> drive = uninstall_test::sorted_tree("C:\\");

    Run();

    EXPECT_EQ(win32sim::product_transcript(),
              (kAgentClosed + kUninstallerAsks +
               Lines{
                   // The uninstaller has ended: there is no thread left to suspend.
                   "SuspendThread \"C:\\WINDOWS\\Uninst.exe\" error=5",
                   "CreateProcessA \"C:\\VELDOR\\TARNIC.EXE\" show=7 dir=\"C:\\\\\"",
                   "window \"Tarnic\" created",
               }))
        << transcript_text();
    ExpectInstallationUntouched(drive);
}

TEST_F(SequenceTest, DeclinedUninstallWithoutARunningAgentStartsNothing) {
    product::install();
    testbed::register_product_program(product::kInstallDir, testbed::agent());
    RegisterUninstaller(testbed::Answer::no);

    Run();

    // The agent's library is free at once; nothing is closed and nothing started again.
    EXPECT_EQ(win32sim::product_transcript(),
              (kUninstallerAsks +
               Lines{
                   "SuspendThread \"C:\\WINDOWS\\Uninst.exe\" error=5",
               }))
        << transcript_text();
}

TEST_F(SequenceTest, UninstallerThatCannotBeStartedIsReportedAndTheAgentRestarted) {
    product::install();
    testbed::run_product_program(product::kInstallDir, testbed::agent());
    std::vector<std::string> drive = uninstall_test::sorted_tree("C:\\");

    Run();

    EXPECT_EQ(win32sim::product_transcript(),
              (kAgentClosed +
               Lines{
                   "CreateProcessA \"C:\\WINDOWS\\Uninst.exe "
                   "-fC:\\VELDOR\\DEISL1.ISU\" show=1 dir=\"C:\\\\\" error=2",
                   "MessageBoxA owner=none caption=\"Execute Error!\" text=\"The application "
                   "C:\\WINDOWS\\Uninst.exe -fC:\\VELDOR\\DEISL1.ISU failed to execute.\" "
                   "style=0x10 -> IDOK",
                   "CreateProcessA \"C:\\VELDOR\\TARNIC.EXE\" show=7 dir=\"C:\\\\\"",
                   "window \"Tarnic\" created",
               }))
        << transcript_text();
    ExpectInstallationUntouched(drive);
    EXPECT_NE(win32sim::file_contents("C:\\WINDOWS\\TEMP\\VL95UNST.LOG")
                  .find("\r\nLeft installation folder C:\\VELDOR\\: "),
              std::string::npos);
}

TEST_F(SequenceTest, WithoutAnInstallationOnlyErrorBoxOneAppears) {
    product::lay_out_files();
    testbed::register_uninstaller(product::kWindowsDir);
    testbed::run_product_program(product::kInstallDir, testbed::agent());
    std::vector<std::string> drive = uninstall_test::sorted_tree("C:\\");

    RunAndExpectOnlyTheLocationError(drive);
    EXPECT_NE(FindWindowA(NULL, "Tarnic"), static_cast<HWND>(NULL));
}

TEST_F(SequenceTest, ARegistryPlaceNamingTheDriveRootDoesNotEmptyTheDrive) {
    product::lay_out_files();
    win32sim::set_string(HKEY_LOCAL_MACHINE,
                         "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds", "ZAV",
                         "C:\\ZAV.VXD");
    testbed::register_uninstaller(product::kWindowsDir);
    std::vector<std::string> drive = uninstall_test::sorted_tree("C:\\");

    RunAndExpectOnlyTheLocationError(drive);
}

TEST_F(SequenceTest, ProgressWindowThatCannotBeCreatedLeavesTheStagesAndTheirPauses) {
    product::install();
    RegisterUninstaller(testbed::Answer::yes);
    win32sim::add_fault({"CreateDialogParamA", "#102", 0, true, ERROR_NOT_ENOUGH_MEMORY});

    Run();

    EXPECT_EQ(
        win32sim::product_transcript(),
        (kUninstallerAsks + kUninstallerConfirmedAndHeld + Lines{"CreateDialogParamA #102 failed"} +
         ErrorBox("Unable to create the VELDOR Uninstall dialog", false) +
         Lines{"Sleep 1000", "Sleep 1000"} + kCompanyKeysRemoved + kFileTypeRemovedOn95 +
         kShellItemsRemoved + Lines{"Sleep 1000"} + kDosStartReplaced + Lines{"Sleep 1000"} +
         kVeldorSysAndDataRemoved + kTopFilesRemoved + kHandedBack))
        << transcript_text();
    ExpectMachineClean();
}

TEST_F(SequenceTest, EveryStageFailingShowsItsBoxAndTheUninstallerStillGoesOn) {
    // A VELDOR32.EXE that is a folder (it never opens as a file, so it stays busy), no
    // product keys but the locations, no DOSSTART.BAT, and a data file that the user gives
    // up on.
    product::lay_out_files();
    product::register_location();
    ASSERT_TRUE(DeleteFileA("C:\\VELDOR\\VELDOR32.EXE"));
    win32sim::make_directory("C:\\VELDOR\\VELDOR32.EXE");
    ASSERT_TRUE(DeleteFileA(product::kDosStartBat));
    win32sim::hold_file("C:\\VELDOR\\DATA\\SIGNATUR.DAT");
    RegisterUninstaller(testbed::Answer::yes);

    Run();

    Lines allowance_used_up(31, "SleepEx 1000");
    EXPECT_EQ(
        win32sim::product_transcript(),
        (kUninstallerAsks + kUninstallerConfirmedAndHeld + kProgressWindowWithFirstStatus +
         allowance_used_up + ErrorBox("Unable to close the VELDOR programs") + kRegistryStatus +
         Lines{
             "RegDeleteValueA "
             "\"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\SessionManager\\"
             "KnownVxds\" \"ZAV\"",
             "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\\shell\"",
             "RegDeleteKeyA \"HKEY_CLASSES_ROOT\\vld_auto_file\"",
         } +
         ErrorBox("Unable to remove some of the registry items ") +
         Lines{"paint \"  VELDOR Uninstall\" 1001 \"Removing Murvex from DOSSTART.BAT . . . \"",
               "Sleep 1000"} +
         ErrorBox("Error trying to remove Murvex from DOSSTART.BAT ") +
         Lines{"paint \"  VELDOR Uninstall\" 1001 \"Removing VELDOR files . . .\"", "Sleep 1000",
               "SetFileAttributesA \"C:\\VELDOR.SYS\" 0x26", "DeleteFileA \"C:\\VELDOR.SYS\"",
               "RemoveDirectoryA \"C:\\VELDOR\\VELDOR32.EXE\"",
               "DeleteFileA \"C:\\VELDOR\\DATA\\OLD\\SIGNATUR.BAK\"",
               "RemoveDirectoryA \"C:\\VELDOR\\DATA\\OLD\"",
               "DeleteFileA \"C:\\VELDOR\\DATA\\SIGNATUR.DAT\" error=32"} +
         PromptCancelled("The file C:\\VELDOR\\DATA\\SIGNATUR.DAT failed to be deleted.") +
         Lines{"RemoveDirectoryA \"C:\\VELDOR\\DATA\" error=145"} +
         PromptCancelled("The directory C:\\VELDOR\\DATA failed to be removed.") +
         ErrorBox("Unable to remove some of the VELDOR files ") + kHandedBack +
         kProgressWindowGone))
        << transcript_text();
    EXPECT_EQ(Uninstaller()->suspend_count(), 0u);
}

TEST_F(SequenceTest, OnWindowsNtTheResidentProtectionIsLeftAlone) {
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    product::install();
    DWORD zav = testbed::run_product_program(product::kInstallDir, testbed::resident_protection());
    RegisterUninstaller(testbed::Answer::yes);

    Run();

    // Not asked to close and not waited for; its two files resist the file stage, the user
    // gives up on each, and everything else goes.
    EXPECT_EQ(win32sim::product_transcript(),
              (kUninstallerAsks + kUninstallerConfirmedAndHeld + kProgressWindowWithFirstStatus +
               kRegistryStatus + kCompanyKeysRemoved + kFileTypeRemovedOnNt + kShellItemsRemoved +
               kDosStartAndFileStatus + kVeldorSysAndDataRemovedByHandle +
               Lines{
                   "NtSetInformationFile \"C:\\VELDOR\\README.TXT\" delete",
                   "NtSetInformationFile \"C:\\VELDOR\\MURVEX.EXE\" delete",
                   "NtSetInformationFile \"C:\\VELDOR\\ZAV.VXD\" delete",
                   "NtSetInformationFile \"C:\\VELDOR\\VLSHEXT.DLL\" delete",
                   "NtSetInformationFile \"C:\\VELDOR\\NWCALLS.dll\" delete",
               } +
               // The two held files cannot even be opened for deletion.
               PromptCancelled("The file C:\\VELDOR\\ZAVENG.DLL failed to be deleted.") +
               PromptCancelled("The file C:\\VELDOR\\ZAV95.EXE failed to be deleted.") +
               Lines{
                   "NtSetInformationFile \"C:\\VELDOR\\VELDOR32.EXE\" delete",
                   "NtSetInformationFile \"C:\\VELDOR\\PELLAM.dll\" delete",
                   "NtSetInformationFile \"C:\\VELDOR\\TARNIC.EXE\" delete",
               } +
               ErrorBox("Unable to remove some of the VELDOR files ") + kHandedBack +
               kProgressWindowGone))
        << transcript_text();
    EXPECT_TRUE(win32sim::find_process(zav)->running());
    EXPECT_NE(FindWindowA(NULL, "ZAV for Windows 95"), static_cast<HWND>(NULL));
    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir),
              (std::vector<std::string>{"DEISL1.ISU", "VLUNINST.EXE", "ZAV95.EXE", "ZAVENG.DLL"}));
}

}  // namespace
