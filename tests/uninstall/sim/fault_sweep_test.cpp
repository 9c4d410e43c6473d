// The fault sweep: a whole accepted uninstall runs once to learn every faultable Win32 call it
// makes, then once more per call with that call failing as it really can. After each run: the
// run ended in bounded virtual time, nothing outside the installation directory, C:\VELDOR.SYS
// and the product's registry items was deleted or changed, and whatever of the product stayed
// behind was reported by its stage's error box.
#include "uninstall_test_support.h"

#include <map>
#include <set>

namespace {

using uninstall_test::transcript_text;

// The error each call reports when it fails.
DWORD ErrorFor(const std::string& operation) {
    static const std::map<std::string, DWORD> errors = {
        {"CreateFileA", ERROR_SHARING_VIOLATION},
        {"ReadFile", ERROR_GEN_FAILURE},
        {"WriteFile", ERROR_DISK_FULL},
        {"FlushFileBuffers", ERROR_DISK_FULL},
        {"FindFirstFileA", ERROR_ACCESS_DENIED},
        {"FindNextFileA", ERROR_GEN_FAILURE},
        {"GetFullPathNameA", ERROR_FILENAME_EXCED_RANGE},
        {"GetFinalPathNameByHandleA", ERROR_NOT_ENOUGH_MEMORY},
        {"SetCurrentDirectoryA", ERROR_PATH_NOT_FOUND},
        {"CreateProcessA", ERROR_NOT_ENOUGH_MEMORY},
        {"RegOpenKeyExA", ERROR_ACCESS_DENIED},
        {"RegQueryValueExA", ERROR_ACCESS_DENIED},
        {"RegEnumKeyExA", ERROR_ACCESS_DENIED},
        {"RegEnumValueA", ERROR_ACCESS_DENIED},
        {"MessageBoxA", ERROR_NOT_ENOUGH_MEMORY},
        {"CreateDialogParamA", ERROR_NOT_ENOUGH_MEMORY},
        {"CreateDialogIndirectParamA", ERROR_NOT_ENOUGH_MEMORY},
        {"CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY},
    };
    auto found = errors.find(operation);
    return found != errors.end() ? found->second : ERROR_ACCESS_DENIED;
}

// The run's own log, which each run writes anew.
const char kRunLog[] = "C:\\WINDOWS\\TEMP\\VL95UNST.LOG";

// What lies outside the places the uninstall may change: every file and folder of the
// machine's drives with its bytes and attributes, but the installation and C:\VELDOR.SYS.
std::map<std::string, std::string> Outside() {
    std::map<std::string, std::string> entries;
    for (const char* drive : {"C:\\", "D:\\"}) {
        for (const std::string& entry : win32sim::directory_tree(drive)) {
            const std::string path = drive + entry;
            if (path.compare(0, 10, "C:\\VELDOR\\") == 0 || path == product::kVeldorSys ||
                path == kRunLog) {
                continue;
            }
            std::string contents = win32sim::file_contents(path);
            // When the old DOSSTART.BAT cannot be deleted once the new one is in place, its
            // text stays beside it as a spare copy: nothing is lost.
            if (path.compare(0, 14, "C:\\WINDOWS\\VLU") == 0 &&
                contents == product::kDosStartWithMurvex &&
                win32sim::file_contents(product::kDosStartBat) == product::kDosStartCleaned) {
                continue;
            }
            // DOSSTART.BAT may lose the product's lines, and nothing else.
            if (path == product::kDosStartBat && (contents == product::kDosStartWithMurvex ||
                                                  contents == product::kDosStartCleaned)) {
                contents = "either the installed or the cleaned text";
            }
            entries[path] = std::to_string(win32sim::file_attributes(path)) + ":" + contents;
        }
    }
    return entries;
}

// Registry items beside the product's, which must all stay.
struct Bystander {
    HKEY root;
    const char* key;
    const char* value;  // NULL: the key
};
const Bystander kBystanders[] = {
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds", "VMOUSE"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "SysTray"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", NULL},
    {HKEY_CLASSES_ROOT, ".txt", NULL},
    {HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\Other", NULL},
    {HKEY_CURRENT_USER, "Software\\Other", NULL},
};

class FaultSweepTest : public uninstall_test::UninstallTest {
protected:
    // The machine of every run: the product installed, a user's files elsewhere, other
    // programs' registry items, the uninstaller's stand-in answering Yes.
    void SetUpMachine(win32sim::WindowsVersion version) {
        uninstall_test::ResetMachine();
        win32sim::set_windows_version(version);
        product::install();
        win32sim::make_file("C:\\GAMES\\SAVE.DAT", "mine");
        win32sim::make_file("D:\\WORK\\LETTER.DOC", "mine", FILE_ATTRIBUTE_READONLY);
        win32sim::make_file("C:\\WINDOWS\\WIN.INI", "[windows]\r\n");
        win32sim::set_string(HKEY_LOCAL_MACHINE,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "SysTray",
                             "SYSTRAY.EXE");
        win32sim::set_string(HKEY_LOCAL_MACHINE,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                             "UninstallString", "C:\\OTHER\\REMOVE.EXE");
        win32sim::set_string(HKEY_CLASSES_ROOT, ".txt", "", "txtfile");
        win32sim::make_key(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\Other");
        win32sim::make_key(HKEY_CURRENT_USER, "Software\\Other");
        testbed::register_uninstaller(product::kWindowsDir);
        // Every prompt is answered Cancel, so that no run can retry for ever.
        win32sim::set_message_box_handler([](const win32sim::MessageBoxSeen& box) {
            return box.caption == "File Management Prompt Error!" ? IDCANCEL : IDOK;
        });
    }

    void RunOnce() {
        win32sim::clear_transcript();
        RunProgram();
    }

    // The run's log holds a line that begins so.
    static bool Logged(const std::string& prefix) {
        return win32sim::file_contents(kRunLog).find("\r\n" + prefix) != std::string::npos;
    }

    void SweepOn(win32sim::WindowsVersion version);

    static bool BoxShown(const std::string& text) {
        for (const win32sim::MessageBoxSeen& box : win32sim::message_boxes()) {
            if (box.text == text) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(FaultSweepTest, EveryCallFailingOnceLeavesTheRestOfTheMachineAndReportsWhatStayed) {
    // Windows 95 deletes by path; the NT family opens each entry, checks it through its handle
    // and deletes it through that handle.
    for (win32sim::WindowsVersion version :
         {win32sim::WindowsVersion::windows95, win32sim::WindowsVersion::nt4}) {
        SCOPED_TRACE(version == win32sim::WindowsVersion::nt4 ? "NT" : "Windows 95");
        SweepOn(version);
        if (HasFailure()) {
            return;
        }
    }
}

void FaultSweepTest::SweepOn(win32sim::WindowsVersion version) {
    SetUpMachine(version);
    const std::map<std::string, std::string> outside_before = Outside();
    win32sim::set_call_log(true);
    RunOnce();
    const std::vector<win32sim::FaultableCall> calls = win32sim::faultable_calls();
    ASSERT_GT(calls.size(), 100u);
    if (version == win32sim::WindowsVersion::nt4) {
        // The entries go through their handles there: those calls are swept too.
        for (const char* operation : {"NtSetInformationFile", "GetFileInformationByHandle",
                                      "GetFinalPathNameByHandleA", "SetFileInformationByHandle"}) {
            bool made = false;
            for (const win32sim::FaultableCall& call : calls) {
                made = made || call.operation == operation;
            }
            EXPECT_TRUE(made) << operation;
        }
    }
    ASSERT_TRUE(win32sim::message_boxes().empty()) << transcript_text();

    std::map<std::string, int> seen;  // earlier calls of the same operation, target and index
    for (size_t i = 0; i < calls.size(); ++i) {
        const win32sim::FaultableCall& call = calls[i];
        const std::string key =
            call.operation + "|" + call.target + "|" + std::to_string(call.index);
        const int earlier = seen[key]++;
        SCOPED_TRACE(testing::Message()
                     << "call " << i << ": " << call.operation << " \"" << call.target
                     << "\" index " << call.index << " (after " << earlier << " like it)");
        SetUpMachine(version);
        win32sim::Fault fault;
        fault.operation = call.operation;
        fault.target = call.target;
        fault.index = call.index;
        fault.skip = earlier;
        fault.error = ErrorFor(call.operation);
        win32sim::add_fault(fault);
        RunOnce();

        ASSERT_LT(win32sim::now_ms(), 10u * 60u * 1000u) << "a run that would not end";
        EXPECT_TRUE(win32sim::take_faults_never_struck().empty()) << "the run took another way";
        EXPECT_EQ(Outside(), outside_before) << transcript_text();
        for (const Bystander& item : kBystanders) {
            EXPECT_TRUE(item.value ? win32sim::value_exists(item.root, item.key, item.value)
                                   : win32sim::key_exists(item.root, item.key))
                << item.key;
        }
        if (call.operation == "CreateProcessA" &&
            call.target.find("Uninst.exe") != std::string::npos) {
            // An uninstaller that never started: the start's own failure box, nothing removed.
            EXPECT_TRUE(
                BoxShown("The application C:\\WINDOWS\\Uninst.exe "
                         "-fC:\\VELDOR\\DEISL1.ISU failed to execute."))
                << transcript_text();
            continue;
        }
        if (call.operation == "MessageBoxA" || call.operation == "CreateProcessA") {
            // A report that cannot be shown; a program of the product that cannot be started
            // again.
            continue;
        }
        const bool files_stayed =
            win32sim::directory_tree(product::kInstallDir) != product::kept_files() ||
            win32sim::file_attributes(product::kVeldorSys) != INVALID_FILE_ATTRIBUTES;
        if (files_stayed) {
            EXPECT_TRUE(BoxShown("Unable to remove some of the VELDOR files "))
                << transcript_text();
        }
        bool registry_stayed = false;
        for (const product::RegistryItem& item : product::removed_items()) {
            registry_stayed = registry_stayed || product::exists(item);
        }
        // What stayed is named in the run's log, when there is one.
        const bool logged = win32sim::file_exists(kRunLog);
        if (registry_stayed) {
            EXPECT_TRUE(BoxShown("Unable to remove some of the registry items "))
                << transcript_text();
            EXPECT_TRUE(!logged || Logged("Left registry ")) << win32sim::file_contents(kRunLog);
        }
        if (win32sim::file_contents(product::kDosStartBat) != product::kDosStartCleaned) {
            EXPECT_TRUE(BoxShown("Error trying to remove Murvex from DOSSTART.BAT "))
                << transcript_text();
            EXPECT_TRUE(!logged || Logged("Left DOSSTART.BAT: "))
                << win32sim::file_contents(kRunLog);
        }
        if (HasFailure()) {
            break;  // one failing call is enough to read
        }
    }
}

}  // namespace
