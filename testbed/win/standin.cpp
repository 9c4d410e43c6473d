#include "testbed/win/standin.h"

#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {

std::string module_path() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(NULL, path, MAX_PATH);
    return path;
}

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

LRESULT CALLBACK product_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return closing_window_proc(window, message, wparam, lparam, "close requested");
}

}  // namespace

std::string module_directory() {
    std::string path = module_path();
    return path.substr(0, path.find_last_of('\\') + 1);
}

std::string module_name() {
    std::string path = module_path();
    return path.substr(path.find_last_of('\\') + 1);
}

std::string arguments() {
    const char* line = GetCommandLineA();
    // The program's name comes first, quoted or not.
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"') {
            ++line;
        }
        if (*line == '"') {
            ++line;
        }
    } else {
        while (*line != '\0' && *line != ' ' && *line != '\t') {
            ++line;
        }
    }
    return trim(line);
}

int option(const std::string& name, int fallback) {
    std::string args = " " + arguments();
    std::string key = " /" + name + ":";
    size_t at = args.find(key);
    if (at == std::string::npos) {
        return fallback;
    }
    return std::atoi(args.c_str() + at + key.size());
}

void report(const std::string& line) {
    char path[MAX_PATH] = "";
    if (GetEnvironmentVariableA("VELDOR_TESTBED_REPORT", path, MAX_PATH) == 0) {
        return;
    }
    std::string text = module_name() + ": " + line + "\r\n";
    // Several stand-ins report at once: each line is written in one append.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
            CloseHandle(file);
            return;
        }
        Sleep(20);
    }
}

HANDLE hold_file(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       NULL);
}

HWND create_top_window(const char* class_name, WNDPROC procedure, const char* title, int x, int y,
                       int width, int height) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleA(NULL);
    window_class.lpszClassName = class_name;
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&window_class);
    return CreateWindowA(class_name, title, WS_OVERLAPPEDWINDOW, x, y, width, height, NULL, NULL,
                         window_class.hInstance, NULL);
}

// The client area names the program the window stands in for: its title, and below it the
// stand-in's own file name, centred.
void paint_name(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    const std::string lines = std::string(title) + "\n(stand-in " + module_name() + ")";
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT measured = client;
    DrawTextA(dc, lines.c_str(), -1, &measured, DT_CALCRECT | DT_CENTER | DT_WORDBREAK);
    RECT placed = client;
    placed.top = (client.bottom - (measured.bottom - measured.top)) / 2;
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, lines.c_str(), -1, &placed, DT_CENTER | DT_WORDBREAK);
    SelectObject(dc, old_font);
    EndPaint(window, &paint);
}

LRESULT closing_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            const char* close_line) {
    switch (message) {
        case WM_PAINT:
            paint_name(window);
            return 0;
        case WM_CLOSE:
            report(close_line);
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
    }
}

void run_message_loop() {
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

int run_product_program(const char* title, const std::vector<std::string>& files, DWORD linger_ms) {
    std::vector<HANDLE> held;
    for (const std::string& name : files) {
        HANDLE file = hold_file(module_directory() + name);
        if (file == INVALID_HANDLE_VALUE) {
            report("cannot hold " + name);
        } else {
            held.push_back(file);
        }
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, directory);
    report(std::string("started in ") + directory + " show " + std::to_string(show) +
           " arguments [" + arguments() + "]");

    HWND window =
        create_top_window("VeldorTestbedProgram", product_window_proc, title, 10, 10, 240, 120);
    if (window == NULL) {
        report("cannot create its window");
        return 1;
    }
    ShowWindow(window, show);
    report("ready");
    run_message_loop();

    Sleep(linger_ms);
    for (HANDLE file : held) {
        CloseHandle(file);
    }
    report("files freed");
    return 0;
}

}  // namespace standin
