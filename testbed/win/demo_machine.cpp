// The demo's hands on the Wine machine, one sub-command per call:
//   demo_machine setup   lays out the sample VELDOR installation (and nothing of a previous one)
//   demo_machine show    prints the machine's state: the product's registry items, its files,
//                        DOSSTART.BAT
//   demo_machine run     starts the product's programs, then VL95UNST.EXE, and tells what
//                        appears on the screen as it goes: windows, message boxes (answered as
//                        a user who wants the product gone), the progress window's status texts
// Exit status 0 when the sub-command did its job, 1 otherwise.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "testbed/win/sample_installation.h"
#include "testbed/win/wine_installation.h"

namespace {

const char kDemoDir[] = "C:\\veldor-demo";
const char kReport[] = "C:\\veldor-demo\\report.txt";
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\VL95UNST.EXE";
const char kConfirmTitle[] = "Confirm File Deletion";
const char kUninstallerTitle[] = "Remove Programs From Your Computer";
const int kStatusTextId = 1001;  // the progress window's status line
const std::vector<std::string> kPrograms = {"VL95UNST.EXE", "Uninst.exe", "TARNIC.EXE",
                                            "VELDOR32.EXE", "ZAV95.EXE"};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// ---- setup --------------------------------------------------------------------------------

int setup() {
    e2e::end_programs(kPrograms);
    e2e::remove_installation();
    e2e::remove_tree(kDemoDir);
    std::string failure;
    if (!e2e::lay_out_installation(
            {TESTBED_UNINST, TESTBED_TARNIC, TESTBED_VELDOR32, TESTBED_ZAV95}, failure)) {
        say("setup: " + failure);
        return 1;
    }
    CreateDirectoryA(kDemoDir, NULL);
    // VL95UNST.EXE is to see Windows 95, where it closes the resident protection too.
    e2e::set_string(HKEY_CURRENT_USER, kAppDefaults, "Version", "win95");
    say("Laid out the VELDOR installation in C:\\VELDOR, its registry items, DOSSTART.BAT,");
    say("C:\\VELDOR.SYS and the installer's uninstaller Uninst.exe in the Windows directory.");
    say("VL95UNST.EXE will see Windows 95 (Wine's AppDefaults\\VL95UNST.EXE Version=win95).");
    return 0;
}

// ---- show ---------------------------------------------------------------------------------

std::string value_text(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::string text(reinterpret_cast<const char*>(data.data()), size);
        while (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        return quoted(text);
    }
    return "(" + std::to_string(size) + " bytes of type " + std::to_string(type) + ")";
}

// Prints every value of the key and of the keys below it, one line each.
void show_key(HKEY root, const std::string& root_name, const std::string& key) {
    HKEY handle = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        say("  " + root_name + "\\" + key + "  -- not there");
        return;
    }
    bool printed = false;
    for (DWORD index = 0;; ++index) {
        char name[256] = "";
        DWORD name_size = sizeof name;
        DWORD type = 0;
        std::vector<BYTE> data(2048);
        DWORD data_size = static_cast<DWORD>(data.size());
        if (RegEnumValueA(handle, index, name, &name_size, NULL, &type, data.data(), &data_size) !=
            ERROR_SUCCESS) {
            break;
        }
        say("  " + root_name + "\\" + key + ": " + (name[0] ? name : "(default)") + " = " +
            value_text(type, data, data_size));
        printed = true;
    }
    std::vector<std::string> subkeys;
    for (DWORD index = 0;; ++index) {
        char name[256] = "";
        DWORD name_size = sizeof name;
        if (RegEnumKeyExA(handle, index, name, &name_size, NULL, NULL, NULL, NULL) !=
            ERROR_SUCCESS) {
            break;
        }
        subkeys.push_back(name);
    }
    RegCloseKey(handle);
    if (!printed && subkeys.empty()) {
        say("  " + root_name + "\\" + key + "  (a key without values)");
    }
    for (const std::string& subkey : subkeys) {
        show_key(root, root_name, key + "\\" + subkey);
    }
}

void show_value(const sample::RegistryItem& item) {
    std::string label = std::string("  ") + e2e::root_name(item.root) + "\\" + item.key + ": " +
                        (item.value[0] == '\0' ? "(default)" : item.value);
    HKEY handle = NULL;
    if (RegOpenKeyExA(item.root, item.key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        say(label + "  -- not there");
        return;
    }
    DWORD type = 0;
    std::vector<BYTE> data(2048);
    DWORD size = static_cast<DWORD>(data.size());
    LONG status = RegQueryValueExA(handle, item.value[0] == '\0' ? NULL : item.value, NULL, &type,
                                   data.data(), &size);
    RegCloseKey(handle);
    say(status == ERROR_SUCCESS ? label + " = " + value_text(type, data, size)
                                : label + "  -- not there");
}

void show_file(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        say("  " + path + "  -- not there");
        return;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        say("  " + path + "\\");
        return;
    }
    std::string line = "  " + path + "  " + std::to_string(data.nFileSizeLow) + " bytes";
    const std::pair<DWORD, const char*> flags[] = {{FILE_ATTRIBUTE_HIDDEN, " hidden"},
                                                   {FILE_ATTRIBUTE_READONLY, " read-only"},
                                                   {FILE_ATTRIBUTE_SYSTEM, " system"}};
    for (const auto& flag : flags) {
        if ((data.dwFileAttributes & flag.first) != 0) {
            line += flag.second;
        }
    }
    say(line);
}

int show() {
    say("Registry items of the product:");
    for (const sample::RegistryItem& item : e2e::installation_registry_items()) {
        if (item.value == NULL) {
            show_key(item.root, e2e::root_name(item.root), item.key);
        } else {
            show_value(item);
        }
    }
    say("Files:");
    show_file(e2e::kInstallDir);
    for (const std::string& entry : e2e::list_tree(e2e::kInstallDir)) {
        std::string path = std::string(e2e::kInstallDir) + "\\" + entry;
        show_file(entry.back() == '\\' ? path.substr(0, path.size() - 1) : path);
    }
    show_file("C:\\VELDOR.SYS");
    show_file(e2e::windows_directory() + "\\Uninst.exe");
    say(e2e::dos_start_path() + ":");
    if (!e2e::file_exists(e2e::dos_start_path())) {
        say("  -- not there");
    }
    for (const std::string& line : e2e::lines_of(e2e::read_file(e2e::dos_start_path()))) {
        say("  | " + line);
    }
    return 0;
}

// ---- run ----------------------------------------------------------------------------------

// What is on the screen, as the demo last saw it.
class Screen {
public:
    Screen() : start_tick_(GetTickCount()) {}

    // Looks at the screen once: tells what appeared, went or changed, and answers new boxes.
    void Look() {
        std::vector<HWND> now;
        EnumWindows(collect, reinterpret_cast<LPARAM>(&now));
        std::map<HWND, std::string> seen;
        for (HWND window : now) {
            char title[512] = "";
            GetWindowTextA(window, title, sizeof title);
            seen[window] = title;
            bool box = IsMessageBox(window);
            if (shown_.count(window) == 0) {
                if (box) {
                    Tell("message box " + quoted(title) + " of " + ProgramOf(window) + ": " +
                         quoted(TextOf(window, 0xFFFF)));
                } else {
                    Tell("window opens: " + quoted(title) + " of " + ProgramOf(window));
                }
            }
            if (box) {
                Answer(window, title);
            } else if (IsProgressWindow(window, title)) {
                std::string status = TextOf(window, kStatusTextId);
                if (status != status_) {
                    Tell("  progress window's status: " + quoted(status));
                    status_ = status;
                }
            }
        }
        for (const auto& window : shown_) {
            if (seen.count(window.first) == 0 && boxes_.count(window.first) == 0) {
                Tell("window closes: " + quoted(window.second));
            }
        }
        shown_ = seen;
    }

    // Looks every 50 ms until `done` answers true or `ms` have passed; true when done.
    template <typename Done>
    bool Watch(DWORD ms, Done done) {
        DWORD start = GetTickCount();
        for (;;) {
            Look();
            if (done()) {
                return true;
            }
            if (GetTickCount() - start > ms) {
                return false;
            }
            Sleep(50);
        }
    }

    void Tell(const std::string& line) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%5.1fs] ", (GetTickCount() - start_tick_) / 1000.0);
        say(stamp + line);
    }

private:
    static BOOL CALLBACK collect(HWND window, LPARAM context) {
        char title[8] = "";
        if (IsWindowVisible(window) && GetWindowTextA(window, title, sizeof title) > 0) {
            reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        }
        return TRUE;
    }

    static bool IsDialog(HWND window) {
        char window_class[64] = "";
        GetClassNameA(window, window_class, sizeof window_class);
        return std::string(window_class) == "#32770";
    }

    // Message boxes are dialogs with their text in the static control 0xFFFF.
    static bool IsMessageBox(HWND window) {
        return IsDialog(window) && GetDlgItem(window, 0xFFFF) != NULL;
    }

    static bool IsProgressWindow(HWND window, const std::string& title) {
        return IsDialog(window) && title == "  VELDOR Uninstall" &&
               GetDlgItem(window, kStatusTextId) != NULL;
    }

    // The control's text as the system keeps it: asks nothing of the program, which may be
    // busy in a pause.
    static std::string TextOf(HWND dialog, int control_id) {
        char text[2048] = "";
        GetWindowTextA(GetDlgItem(dialog, control_id), text, sizeof text);
        return text;
    }

    std::string ProgramOf(HWND window) {
        DWORD process_id = 0;
        GetWindowThreadProcessId(window, &process_id);
        auto known = programs_.find(process_id);
        if (known != programs_.end()) {
            return known->second;
        }
        std::string name = "process " + std::to_string(process_id);
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
        if (process != NULL) {
            char path[MAX_PATH] = "";
            DWORD size = MAX_PATH;
            if (QueryFullProcessImageNameA(process, 0, path, &size)) {
                name = path;
                name = name.substr(name.find_last_of("\\/") + 1);
            }
            CloseHandle(process);
        }
        programs_[process_id] = name;
        return name;
    }

    // The user wants the product gone: Yes to the uninstaller's question, OK to every error
    // box, Cancel to a file that cannot be deleted.
    void Answer(HWND box, const std::string& caption) {
        auto answered = boxes_.find(box);
        if (answered != boxes_.end() && GetTickCount() - answered->second < 3000) {
            return;  // answered just now: give it time to close
        }
        int button = IDOK;
        const char* name = "OK";
        if (caption == kConfirmTitle) {
            button = IDYES;
            name = "Yes";
        } else if (GetDlgItem(box, IDOK) == NULL) {
            button = GetDlgItem(box, IDCANCEL) != NULL ? IDCANCEL : IDNO;
            name = button == IDCANCEL ? "Cancel" : "No";
        }
        if (answered == boxes_.end()) {
            Tell(std::string("  the user presses ") + name);
        }
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
        boxes_[box] = GetTickCount();
    }

    DWORD start_tick_;
    std::map<HWND, std::string> shown_;
    std::map<HWND, DWORD> boxes_;  // answered box -> tick of the answer
    std::map<DWORD, std::string> programs_;
    std::string status_;
};

bool report_has(const std::string& prefix) {
    for (const std::string& line : e2e::lines_of(e2e::read_file(kReport))) {
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

int run() {
    SetEnvironmentVariableA("VELDOR_TESTBED_REPORT", kReport);
    DeleteFileA(kReport);
    Screen screen;
    screen.Tell("The user has the product's programs running:");
    const std::pair<const char*, const char*> programs[] = {{"TARNIC.EXE", "Tarnic"},
                                                            {"VELDOR32.EXE", "VELDOR Professional"},
                                                            {"ZAV95.EXE", "ZAV for Windows 95"}};
    for (const auto& program : programs) {
        std::string path = std::string(e2e::kInstallDir) + "\\" + program.first;
        e2e::Started started = e2e::start(path + " /linger:1500", e2e::kInstallDir);
        if (started.process == NULL) {
            screen.Tell(std::string("cannot start ") + path);
            return 1;
        }
        CloseHandle(started.process);
        const char* title = program.second;
        screen.Watch(10000, [title] { return FindWindowA(NULL, title) != NULL; });
    }

    std::string program = e2e::from_host_path(VL95UNST_EXE);
    screen.Tell("The user starts " + program);
    e2e::Started vl95unst = e2e::start(program, "C:\\");
    if (vl95unst.process == NULL) {
        screen.Tell("cannot start VL95UNST.EXE");
        return 1;
    }
    bool ended = screen.Watch(60000, [&vl95unst] { return e2e::wait_for_exit(vl95unst, 0); });
    if (!ended) {
        screen.Tell("VL95UNST.EXE has not ended after 60 seconds: ending it");
        TerminateProcess(vl95unst.process, 99);
        e2e::end_programs(kPrograms);
        return 1;
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(vl95unst.process, &exit_code);
    CloseHandle(vl95unst.process);
    screen.Tell("VL95UNST.EXE has ended (exit code " + std::to_string(exit_code) + ")");

    // The installer's uninstaller, resumed, does its own part and waits to be closed.
    screen.Watch(10000, [] { return report_has("Uninst.exe: removal"); });
    screen.Tell(std::string("The user closes ") + quoted(kUninstallerTitle));
    e2e::close_windows(kUninstallerTitle);
    bool closed = screen.Watch(10000, [] { return report_has("Uninst.exe: ended"); });
    e2e::end_programs(kPrograms);

    say("");
    say("What the stand-in programs noted (" + std::string(kReport) + "):");
    for (const std::string& line : e2e::lines_of(e2e::read_file(kReport))) {
        say("  " + line);
    }
    return closed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    std::string command = argc == 2 ? argv[1] : "";
    if (command == "setup") {
        return setup();
    }
    if (command == "show") {
        return show();
    }
    if (command == "run") {
        return run();
    }
    std::fputs("usage: demo_machine setup|show|run\n", stderr);
    return 2;
}
