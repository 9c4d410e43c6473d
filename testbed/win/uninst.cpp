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
        case WM_CLOSE:
            standin::report("closed");
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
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

    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = main_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = "VeldorTestbedUninstaller";
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&window_class);
    HWND window = CreateWindowA("VeldorTestbedUninstaller", "Remove Programs From Your Computer",
                                WS_OVERLAPPEDWINDOW, 40, 40, 320, 160, NULL, NULL, instance, NULL);
    if (window == NULL) {
        standin::report("cannot create its window");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, kWorkTimer, standin::option("work", 4000), NULL);
    SetTimer(window, kLifeTimer, standin::option("life", 60000), NULL);

    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    standin::report("ended");
    return 0;
}
