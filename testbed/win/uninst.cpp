// Stand-in for the installer's uninstaller, started as "Uninst.exe -f<log path>". It asks in a
// box titled "Confirm File Deletion"; on No it ends at once. On Yes it shows its main window
// "Remove Programs From Your Computer" and, on its main thread, does its removal a little
// later (/work:MS, default 4000): it reports whether its log and C:\VELDOR.SYS are still there
// at that moment, so the driver can tell that it was held still while the clean-up ran.
// It ends when its window is closed, or after /life:MS (default 60000) at the latest.
#include "testbed/win/standin.h"

#include <string>

namespace {

const UINT_PTR kWorkTimer = 1;
const UINT_PTR kLifeTimer = 2;
std::string g_log_path;

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            KillTimer(window, wparam);
            if (wparam == kWorkTimer) {
                standin::report(std::string("removal: log ") +
                                (exists(g_log_path) ? "present" : "missing") + ", VELDOR.SYS " +
                                (exists("C:\\VELDOR.SYS") ? "present" : "missing"));
            } else {
                DestroyWindow(window);
            }
            return 0;
        default:
            return standin::closing_window_proc(window, message, wparam, lparam, "closed");
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string args = standin::arguments();
    g_log_path = args.rfind("-f", 0) == 0 ? args.substr(2) : std::string();
    size_t blank = g_log_path.find(' ');
    if (blank != std::string::npos) {
        g_log_path.resize(blank);
    }
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, directory);
    standin::report(std::string("started in ") + directory + " arguments [" + args + "]");

    int answer = MessageBoxA(NULL, "Are you sure you want to remove VELDOR from your computer?",
                             "Confirm File Deletion", MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        standin::report("declined");
        return 0;
    }
    standin::report("confirmed");

    HWND window =
        standin::create_top_window("VeldorTestbedUninstaller", main_window_proc,
                                   "Remove Programs From Your Computer", 40, 40, 400, 160);
    if (window == NULL) {
        standin::report("cannot create its window");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, kWorkTimer, standin::option("work", 4000), NULL);
    SetTimer(window, kLifeTimer, standin::option("life", 60000), NULL);

    standin::run_message_loop();
    standin::report("ended");
    return 0;
}
