// VL95UNST.EXE end to end under Wine: a VELDOR installation is laid out on the Wine machine
// with stand-ins for the installer's uninstaller and the product's programs, the program runs
// while the driver answers the windows it meets, and the machine is read back afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "testbed/win/sample_installation.h"
#include "testbed/win/wine_installation.h"

namespace {

using e2e::Box;

using e2e::kInstallDir;
using sample::kClsid;
using sample::kCompanyKey;
using sample::kDosStart;
using sample::kDosStartCleaned;
using sample::kKnownVxds;
using sample::kRunKey;

// Kept outside kInstallDir, so the program under test, its working folder and the report are not
// among the files an uninstall run is expected to delete.
const std::string kTestbedDir = "C:\\veldor-testbed";
const std::string kReport = kTestbedDir + "\\report.txt";
const std::string kProgram = kTestbedDir + "\\VL95UNST.EXE";
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\VL95UNST.EXE";

// Answer callbacks map a box to the button to press. A box that was not foreseen gets OK, so the
// run goes on, and the tests then notice it through the contents of boxes_.
int answer_yes(const Box& box) {
    return box.caption == "Confirm File Deletion" ? IDYES : IDOK;
}
int answer_no(const Box& box) {
    return box.caption == "Confirm File Deletion" ? IDNO : IDOK;
}
// Yes to the uninstaller; Cancel to every file the program cannot delete.
int answer_yes_then_cancel(const Box& box) {
    if (box.caption == "Confirm File Deletion") {
        return IDYES;
    }
    // The closing "VELDOR Uninstall Error" box falls through to OK here, because only the per-file
    // prompt is cancelled.
    return box.caption == "File Management Prompt Error!" ? IDCANCEL : IDOK;
}

// Compares whole lines, so a caller must give the program prefix and the exact text; part of a
// line does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& each : lines) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

// Fixture that puts the machine into a known state before each test and restores it afterwards. A
// test usually picks a Windows version, lays out the installation, starts programs, calls
// RunVl95unst once and then checks boxes_, the report, the files and the registry. The version and
// the running programs must be in place before RunVl95unst.
class Vl95unstUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        // Programs left from an interrupted run are ended first, since Windows refuses to delete
        // the file of a running executable and RemoveEverything would leave it behind.
        e2e::end_programs(
            {"VL95UNST.EXE", "Uninst.exe", "TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"});
        RemoveEverything();
        // The batch file is saved before LayOutInstallation puts its own text there.
        // had_dos_start_ tells a missing file from an empty one, which the saved text alone could
        // not.
        dos_start_ = e2e::dos_start_path();
        had_dos_start_ = e2e::file_exists(dos_start_);
        saved_dos_start_ = e2e::read_file(dos_start_);
        CreateDirectoryA(kTestbedDir.c_str(), NULL);
        // FALSE lets the copy replace an existing file. If this assertion fails, GoogleTest skips
        // the test body but still calls TearDown.
        ASSERT_TRUE(CopyFileA(e2e::from_host_path(VL95UNST_EXE).c_str(), kProgram.c_str(), FALSE));
        // Child processes inherit this environment by default, so the variable has to be set
        // before the first program is started.
        SetEnvironmentVariableA("VELDOR_TESTBED_REPORT", kReport.c_str());
    }

    void TearDown() override {
        // Windows are asked to close first, so that programs can end by themselves; the loop below
        // terminates only those still running after five seconds.
        for (const char* title : {"Tarnic", "VELDOR Professional", "ZAV for Windows 95",
                                  "Remove Programs From Your Computer"}) {
            e2e::close_windows(title);
        }
        for (e2e::Started& program : started_) {
            if (!e2e::wait_for_exit(program, 5000)) {
                TerminateProcess(program.process, 1);
            }
            // The fixture owns the process handles in started_, and this is where they are
            // released.
            CloseHandle(program.process);
        }
        // Whatever is still running (a restarted agent, a program that would not close) goes.
        EXPECT_TRUE(e2e::end_programs_until_none_run(
            {"VL95UNST.EXE", "Uninst.exe", "TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"}, 10000));
        // Must follow the ending of the programs, whose files could not be deleted while they run.
        RemoveEverything();
        if (had_dos_start_) {
            e2e::write_file(dos_start_, saved_dos_start_);
        } else {
            DeleteFileA(dos_start_.c_str());
        }
        SetEnvironmentVariableA("VELDOR_TESTBED_REPORT", NULL);
    }

    // Called at both ends of a test, so it has to cope with a machine on which nothing was laid
    // out. Dropping kAppDefaults keeps the Windows version chosen by one test from reaching the
    // next.
    void RemoveEverything() {
        e2e::remove_installation();
        e2e::remove_tree(kTestbedDir);
        e2e::delete_tree(HKEY_CURRENT_USER, kAppDefaults);
    }

    // The systems the program was made for, as VL95UNST.EXE sees them: Windows 95 (the
    // resident protection is closed) or Windows NT 4.0 (it is left alone).
    void RunAsWindows95() { e2e::set_string(HKEY_CURRENT_USER, kAppDefaults, "Version", "win95"); }
    // Both version helpers write the same value, so the later call wins, and only a process
    // started afterwards sees it. A test that calls neither runs under whatever version Wine is
    // set to.
    void RunAsWindowsNt4() { e2e::set_string(HKEY_CURRENT_USER, kAppDefaults, "Version", "nt40"); }

    // Returns void because the ASSERT macros require it; the text put into failure becomes the
    // assertion's message.
    void LayOutInstallation() {
        std::string failure;
        ASSERT_TRUE(e2e::lay_out_installation(
            {TESTBED_UNINST, TESTBED_TARNIC, TESTBED_VELDOR32, TESTBED_ZAV95}, failure))
            << failure;
    }

    // Starts one of the product's programs from the installation and waits for its window.
    void StartProductProgram(const std::string& exe, const char* title) {
        e2e::Started program =
            e2e::start(std::string(kInstallDir) + "\\" + exe + " /linger:1500", kInstallDir);
        ASSERT_NE(program.process, static_cast<HANDLE>(NULL)) << exe;
        // Recorded before the wait for the window, so TearDown ends the program even if the window
        // does not appear.
        started_.push_back(program);
        // Without this wait VL95UNST.EXE could look for the product's windows before they exist,
        // and the test would not exercise their closing.
        ASSERT_NE(e2e::wait_for_window(NULL, title, 10000), static_cast<HWND>(NULL)) << title;
    }

    // Runs VL95UNST.EXE to its end, answering boxes; false when it had to be ended.
    bool RunVl95unst(e2e::BoxAnswer answer) {
        e2e::Started program = e2e::start(kProgram, kTestbedDir);
        // A program that could not be started also gives false, so ASSERT_TRUE around the call
        // stops the test before it looks at boxes_.
        if (program.process == NULL) {
            return false;
        }
        bool ended = e2e::run_answering(program, answer, 90000, boxes_);
        DWORD exit_code = 0;
        GetExitCodeProcess(program.process, &exit_code);
        CloseHandle(program.process);
        return ended;
    }

    // Reads the file anew on each call, because programs that are still running may add lines.
    // Keep the result when several checks should see the same state.
    std::vector<std::string> Report() { return e2e::lines_of(e2e::read_file(kReport)); }

    // Waits until the report holds the line (the stand-ins report asynchronously).
    bool WaitForReport(const std::string& line, DWORD ms) {
        // Looks every 100 ms, including once at zero: 15000 gives up to 151 looks. The time spent
        // reading is not counted, so the real wait can be a little longer than ms.
        for (DWORD waited = 0; waited <= ms; waited += 100) {
            if (has_line(Report(), line)) {
                return true;
            }
            Sleep(100);
        }
        return false;
    }

    // Paths are relative to kInstallDir, and the tests compare the whole list, so an extra file
    // fails them just as a missing one does.
    std::vector<std::string> InstallationLeft() { return e2e::list_tree(kInstallDir); }

    std::string dos_start_;
    bool had_dos_start_ = false;
    std::string saved_dos_start_;
    std::vector<e2e::Started> started_;
    // Boxes met by RunVl95unst, in order of appearance. A test that runs the program more than
    // once clears this in between.
    std::vector<Box> boxes_;
};

// The full path on Windows 95 with all three programs open: they are closed, the files and
// registry entries go, and the uninstaller then finishes its own part.
TEST_F(Vl95unstUnderWine, AcceptedUninstallCleansTheMachineAndLetsTheUninstallerGoOn) {
    RunAsWindows95();
    LayOutInstallation();
    StartProductProgram("TARNIC.EXE", "Tarnic");
    StartProductProgram("VELDOR32.EXE", "VELDOR Professional");
    StartProductProgram("ZAV95.EXE", "ZAV for Windows 95");

    ASSERT_TRUE(RunVl95unst(answer_yes));

    // The exact count also shows that no stage put up an error box.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Confirm File Deletion");
    // The uninstaller was held still while the stages ran: when it did its removal, the
    // clean-up was over (C:\VELDOR.SYS gone) and its log was still there.
    EXPECT_TRUE(WaitForReport("Uninst.exe: removal: log present, VELDOR.SYS missing", 15000));
    // Read only after the wait above, so the lines written before the removal are already in it.
    std::vector<std::string> report = Report();
    EXPECT_TRUE(
        has_line(report, "Uninst.exe: started in C:\\ arguments [-fC:\\VELDOR\\DEISL1.ISU]"));
    EXPECT_TRUE(has_line(report, "Uninst.exe: confirmed"));
    for (const char* program : {"TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(has_line(report, std::string(program) + ": close requested"));
        EXPECT_TRUE(has_line(report, std::string(program) + ": files freed"));
    }

    // The log is one of the two files expected to stay, since the uninstaller still needs it after
    // the stages are over.
    EXPECT_EQ(InstallationLeft(), (std::vector<std::string>{"DEISL1.ISU", "VLUNINST.EXE"}));
    EXPECT_FALSE(e2e::file_exists("C:\\VELDOR.SYS"));
    EXPECT_EQ(e2e::read_file(dos_start_), kDosStartCleaned);

    EXPECT_FALSE(e2e::key_exists(HKEY_CURRENT_USER, "Software\\Orvane"));
    EXPECT_FALSE(e2e::key_exists(HKEY_CURRENT_USER, kCompanyKey));
    // Here and on the next line only the product's own value is checked, because these keys also
    // hold entries of the system and of other programs.
    EXPECT_FALSE(e2e::value_exists(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV"));
    EXPECT_FALSE(e2e::value_exists(HKEY_LOCAL_MACHINE, kRunKey, "ZAV95"));
    for (const char* key : {"VELDOR.DOCUMENT", "vld_auto_file", kClsid, "ZAV", ".VLD",
                            "*\\shellex\\ContextMenuHandlers\\VeldorMenu",
                            "Folder\\shellex\\ContextMenuHandlers\\VeldorMenu"}) {
        EXPECT_FALSE(e2e::key_exists(HKEY_CLASSES_ROOT, key)) << key;
    }
    EXPECT_EQ(e2e::read_string(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers", ""), "");
    EXPECT_EQ(e2e::read_string(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers", ""), "");

    // The uninstaller runs on with its main window until it is closed.
    EXPECT_NE(FindWindowA(NULL, "Remove Programs From Your Computer"), static_cast<HWND>(NULL));
    e2e::close_windows("Remove Programs From Your Computer");
    EXPECT_TRUE(WaitForReport("Uninst.exe: ended", 10000));
}

TEST_F(Vl95unstUnderWine, DeclinedUninstallOnlyRestartsTheAgent) {
    LayOutInstallation();
    StartProductProgram("TARNIC.EXE", "Tarnic");
    // Taken with the agent already running; the same complete list must come back after the run.
    std::vector<std::string> before = InstallationLeft();

    ASSERT_TRUE(RunVl95unst(answer_no));

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Confirm File Deletion");
    // Started again from the installation, minimised without activation, in C:\.
    EXPECT_TRUE(WaitForReport("TARNIC.EXE: started in C:\\ show 7 arguments []", 10000));
    // The line awaited above cannot stem from the first start, which StartProductProgram makes in
    // kInstallDir with a /linger argument.
    std::vector<std::string> report = Report();
    // The agent is closed even though the answer is No, which is why it has to be started again.
    EXPECT_TRUE(has_line(report, "TARNIC.EXE: files freed"));
    EXPECT_TRUE(has_line(report, "Uninst.exe: declined"));
    EXPECT_EQ(InstallationLeft(), before);
    EXPECT_TRUE(e2e::file_exists("C:\\VELDOR.SYS"));
    EXPECT_EQ(e2e::read_file(dos_start_), kDosStart);
    EXPECT_TRUE(e2e::key_exists(HKEY_CURRENT_USER, "Software\\Orvane\\Tarnic"));
    EXPECT_EQ(e2e::read_string(HKEY_CLASSES_ROOT, ".VLD", ""), "vld_auto_file");
}

TEST_F(Vl95unstUnderWine, WithoutAnInstallationOnlyErrorBoxOneAppears) {
    // SetUp has removed any installation and none is laid out here. The callback only serves to
    // press OK in the error box.
    ASSERT_TRUE(RunVl95unst(answer_yes));

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "VELDOR Uninstall Error");
    EXPECT_EQ(boxes_[0].text, "Unable to obtain the location of the VELDOR directory");
    EXPECT_FALSE(e2e::file_exists(kReport));  // no program was started
}

TEST_F(Vl95unstUnderWine, OnWindowsNtTheResidentProtectionIsLeftRunning) {
    RunAsWindowsNt4();
    LayOutInstallation();
    StartProductProgram("TARNIC.EXE", "Tarnic");
    StartProductProgram("VELDOR32.EXE", "VELDOR Professional");
    StartProductProgram("ZAV95.EXE", "ZAV for Windows 95");

    ASSERT_TRUE(RunVl95unst(answer_yes_then_cancel));

    // The running protection keeps its two files; the user gives up on each in its prompt,
    // the rest of the installation goes, and the stage reports what stayed.
    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[0].caption, "Confirm File Deletion");
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(boxes_[i].caption, "File Management Prompt Error!");
    }
    EXPECT_EQ(boxes_[3].caption, "VELDOR Uninstall Error");
    EXPECT_EQ(boxes_[3].text, "Unable to remove some of the VELDOR files ");
    // Sorted because the order in which the two files are tried is not part of what is being
    // tested.
    std::vector<std::string> texts = {boxes_[1].text, boxes_[2].text};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"The file C:\\VELDOR\\ZAV95.EXE failed to be deleted.",
                                        "The file C:\\VELDOR\\ZAVENG.DLL failed to be deleted."}));
    EXPECT_FALSE(has_line(Report(), "ZAV95.EXE: close requested"));
    // The window must still exist: the missing close request alone would not show that the program
    // kept running.
    EXPECT_NE(FindWindowA(NULL, "ZAV for Windows 95"), static_cast<HWND>(NULL));
    EXPECT_EQ(InstallationLeft(),
              (std::vector<std::string>{"DEISL1.ISU", "VLUNINST.EXE", "ZAV95.EXE", "ZAVENG.DLL"}));
}

// Files of the user's and the system's that no run may touch, one in each folder the
// installation directory must never be.
std::vector<std::string> SentinelFiles() {
    // C:\GAMES is the one folder in this list that the test creates itself; the others are
    // expected to exist.
    const std::string windows = e2e::windows_directory();
    return {"C:\\veldor-sentinel.txt", windows + "\\veldor-sentinel.txt",
            windows + "\\system32\\veldor-sentinel.txt", "C:\\Program Files\\veldor-sentinel.txt",
            "C:\\GAMES\\SAVE.DAT"};
}

// The names directly inside a folder.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // The backslash is added here, so "C:" searches the root of the drive and not its current
    // directory.
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &data);
    // A folder that cannot be searched gives an empty list and no error.
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    // Sorting makes two listings comparable whatever order the file system returns. Entries such
    // as "." and ".." stay in, which does no harm as both sides of a comparison come from here.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Vl95unstUnderWine, LocationsThatReadAsARootOrASystemFolderLeaveTheMachineUntouched) {
    LayOutInstallation();
    const std::string windows = e2e::windows_directory();
    // The values below spell out C:\windows, so on a machine with another Windows directory they
    // would not test what they should. Case is ignored, as Windows does in paths.
    ASSERT_EQ(lstrcmpiA(windows.c_str(), "C:\\windows"), 0) << windows;
    for (const std::string& path : SentinelFiles()) {
        // Only the first pass creates the folder; later calls fail because it exists, and that
        // result is ignored.
        CreateDirectoryA("C:\\GAMES", NULL);
        e2e::write_file(path, "mine\r\n");
    }
    // Only the driver's place names the installation.
    e2e::delete_tree(HKEY_CLASSES_ROOT, "vld_auto_file\\shell\\open\\command");
    e2e::delete_value(HKEY_LOCAL_MACHINE, sample::kUninstallKey, "UninstallString");
    // Each value is a folder followed by \ZAV.VXD, and many reach a forbidden folder by a spelling
    // that a plain string comparison would miss. Windows drops trailing spaces and dots, so
    // "C:\windows." opens C:\windows; it takes / for \, so "C:\VELDOR/.." comes out as the root;
    // "\windows" and "C:windows" depend on the current drive or directory.
    const char* const values[] = {
        "C:\\windows \\ZAV.VXD",
        "C:\\windows.\\ZAV.VXD",
        "C:/windows\\ZAV.VXD",
        "\\windows\\ZAV.VXD",
        "C:windows\\ZAV.VXD",
        "windows\\ZAV.VXD",
        "\\\\?\\C:\\windows\\ZAV.VXD",
        "C: \\ZAV.VXD",
        "C:/\\ZAV.VXD",
        "C:\\VELDOR/..\\ZAV.VXD",
        "C:\t\\ZAV.VXD",
        "C:\\windows\\system32\\ZAV.VXD",
        "C:\\windows\\ZAV.VXD",
        "C:\\ZAV.VXD",
        "C:\\Program Files\\ZAV.VXD",
        "C:\\Program Files.\\ZAV.VXD",
        "  C:\\windows\\ZAV.VXD  ",
    };
    // The snapshots come after the sentinels and C:\GAMES are created, since those show up in the
    // listings too.
    const std::vector<std::string> windows_before = NamesIn(windows);
    const std::vector<std::string> system_before = NamesIn(windows + "\\system32");
    const std::vector<std::string> root_before = NamesIn("C:");
    const std::vector<std::string> installation_before = InstallationLeft();
    for (const char* value : values) {
        SCOPED_TRACE(std::string("ZAV = [") + value + "]");
        e2e::set_string(HKEY_LOCAL_MACHINE, sample::kKnownVxds, "ZAV", value);
        // Without this the boxes of earlier rounds could be counted in the size check below.
        boxes_.clear();
        ASSERT_TRUE(RunVl95unst(answer_yes));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "VELDOR Uninstall Error");
        EXPECT_EQ(boxes_[0].text, "Unable to obtain the location of the VELDOR directory");
        // These listings hold only names at one level; the sentinel contents below cover changes
        // inside files.
        EXPECT_EQ(NamesIn(windows), windows_before);
        EXPECT_EQ(NamesIn(windows + "\\system32"), system_before);
        EXPECT_EQ(NamesIn("C:"), root_before);
        EXPECT_EQ(InstallationLeft(), installation_before);
        for (const std::string& path : SentinelFiles()) {
            EXPECT_EQ(e2e::read_file(path), "mine\r\n") << path;
        }
        EXPECT_TRUE(e2e::file_exists("C:\\VELDOR.SYS"));
        EXPECT_EQ(e2e::read_file(dos_start_), kDosStart);
    }
    // Checked once after the loop, as a report written in any round would still be there.
    EXPECT_FALSE(e2e::file_exists(kReport)) << "no program was started";
    for (const std::string& path : SentinelFiles()) {
        DeleteFileA(path.c_str());
    }
    // Removes the folder only if it is empty, so other contents of C:\GAMES would survive.
    RemoveDirectoryA("C:\\GAMES");
}

// A Unix folder outside the prefix's drive C:, linked from inside the installation.
class OutsideFolder {
public:
    OutsideFolder() {
        char name[64];
        // The process id keeps simultaneous runs apart. The 20 fixed characters, at most 10 digits
        // and the terminator fit easily into 64.
        wsprintfA(name, "/tmp/veldor-outside-%lu", GetCurrentProcessId());
        unix_ = name;
        // Both spellings are kept: the Unix path is the target of links, the Windows path serves
        // the file functions.
        windows_ = e2e::from_host_path(unix_);
        CreateDirectoryA(windows_.c_str(), NULL);
        CreateDirectoryA((windows_ + "\\saves").c_str(), NULL);
        // Read-only on purpose: a program that followed the link and cleared the attribute before
        // deleting would leave a trace even if the deletion failed.
        e2e::write_file(windows_ + "\\saves\\GAME.SAV", "mine\r\n", FILE_ATTRIBUTE_READONLY);
        e2e::write_file(windows_ + "\\LETTER.DOC", "mine\r\n");
    }
    ~OutsideFolder() {
        // The object is local to the test body, so the links are gone before TearDown removes the
        // installation, and before the folder they point to is deleted.
        for (const std::string& link : links_) {
            e2e::remove_unix_link(link);
        }
        e2e::remove_tree(windows_);
    }
    bool LinkFrom(const std::string& windows_link, const std::string& inside = std::string()) {
        // Noted before the link is made, so the destructor also tries links that failed or that
        // the program has removed.
        links_.push_back(windows_link);
        // The second argument is a Unix path below the folder, so "/LETTER.DOC" links that single
        // file; left out, the folder itself is linked.
        return e2e::make_unix_link(windows_link, unix_ + inside);
    }
    std::vector<std::string> Tree() const { return e2e::list_tree(windows_); }
    const std::string& windows_path() const { return windows_; }

private:
    std::string unix_, windows_;
    std::vector<std::string> links_;
};

TEST_F(Vl95unstUnderWine, LinksInTheInstallationToAFolderOutsideDriveCAreNeverFollowed) {
    RunAsWindows95();
    LayOutInstallation();
    OutsideFolder outside;
    const std::vector<std::string> outside_before = outside.Tree();
    ASSERT_EQ(outside_before,
              (std::vector<std::string>{"LETTER.DOC", "saves\\", "saves\\GAME.SAV"}));
    // One link to a folder and one to a file, as walking into a folder and deleting a file are
    // separate ways to do damage outside.
    ASSERT_TRUE(outside.LinkFrom(std::string(kInstallDir) + "\\DATA\\OUTSIDE"));
    ASSERT_TRUE(
        outside.LinkFrom(std::string(kInstallDir) + "\\DATA\\OLD\\LETTER.DOC", "/LETTER.DOC"));

    ASSERT_TRUE(RunVl95unst(answer_yes_then_cancel));

    EXPECT_EQ(outside.Tree(), outside_before);
    // The tree comparison sees only names, so content and attribute are checked separately.
    EXPECT_EQ(e2e::read_file(outside.windows_path() + "\\saves\\GAME.SAV"), "mine\r\n");
    EXPECT_EQ(GetFileAttributesA((outside.windows_path() + "\\saves\\GAME.SAV").c_str()) &
                  FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Nothing was asked about the links themselves (only, once, about the folder that still
    // holds the file link); the file stage reports what it left.
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0].caption, "Confirm File Deletion");
    for (size_t i = 1; i < boxes_.size(); ++i) {
        EXPECT_EQ(boxes_[i].text.find("OUTSIDE"), std::string::npos) << boxes_[i].text;
        EXPECT_EQ(boxes_[i].text.find("LETTER.DOC"), std::string::npos) << boxes_[i].text;
    }
    // The number of boxes is not fixed here, so the closing report is looked up as the last one.
    EXPECT_EQ(boxes_.back().text, "Unable to remove some of the VELDOR files ");
    // The later stages still run after the file stage has left something behind.
    EXPECT_FALSE(e2e::file_exists("C:\\VELDOR.SYS"));
    EXPECT_EQ(e2e::read_file(dos_start_), kDosStartCleaned);
}

TEST_F(Vl95unstUnderWine, AReadOnlyDosStartIsLeftAsItIsAndReported) {
    RunAsWindows95();
    LayOutInstallation();
    // Has to come after LayOutInstallation, which writes the file.
    ASSERT_TRUE(SetFileAttributesA(dos_start_.c_str(), FILE_ATTRIBUTE_READONLY));

    ASSERT_TRUE(RunVl95unst(answer_yes));

    // Cleared before anything else is checked, because TearDown must be able to overwrite or
    // delete the file, and Windows refuses both while it is read-only.
    SetFileAttributesA(dos_start_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(e2e::read_file(dos_start_), kDosStart);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].caption, "VELDOR Uninstall Error");
    EXPECT_EQ(boxes_[1].text, "Error trying to remove Murvex from DOSSTART.BAT ");
    // Nothing else of DOSSTART.BAT's was left in the Windows directory.
    for (const std::string& name : NamesIn(e2e::windows_directory())) {
        // A name shorter than three characters, such as ".", is compared as it is and simply
        // differs from the prefix.
        EXPECT_NE(name.compare(0, 3, "VLU"), 0) << name;
    }
    // The failure with the batch file must not keep the installation's files from being removed.
    EXPECT_EQ(InstallationLeft(), (std::vector<std::string>{"DEISL1.ISU", "VLUNINST.EXE"}));
}

}  // namespace
