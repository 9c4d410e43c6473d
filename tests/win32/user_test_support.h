// Helpers of the user-side conformance tests, the same in both builds: a window class whose
// procedure logs what it receives, and windows that go away with the test.
#pragma once

#include <string>
#include <vector>

#include "win32/win32.h"

namespace user_test {

// Messages that reached the logging procedures, in order.
struct Received {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
inline std::vector<Received>& received() {
    static std::vector<Received> log;
    return log;
}
inline int count_of(HWND window, UINT message) {
    int n = 0;
    for (const Received& r : received()) {
        if (r.window == window && r.message == message)
            ++n;
    }
    return n;
}
// Position of the first `message` to `window` in the log, or -1.
inline int first_of(HWND window, UINT message) {
    for (size_t i = 0; i < received().size(); ++i) {
        if (received()[i].window == window && received()[i].message == message) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline LRESULT CALLBACK logging_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    received().push_back({window, message, wparam, lparam});
    return DefWindowProcA(window, message, wparam, lparam);
}

constexpr char kClassName[] = "UserConformanceWindow";

// Registers the logging class once per process.
inline void register_logging_class() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = logging_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);  // fails harmlessly when the class is there already
}

// Top-level windows of the logging class, destroyed when the owner object goes.
class Windows {
public:
    Windows() {
        register_logging_class();
        received().clear();
    }
    ~Windows() {
        for (HWND window : made_) {
            if (IsWindow(window))
                DestroyWindow(window);
        }
    }
    HWND make(const std::string& title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
              HWND owner = nullptr, DWORD ex_style = 0) {
        HWND window = CreateWindowExA(ex_style, kClassName, title.c_str(), style, 50, 60, 300, 200,
                                      owner, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window != nullptr)
            made_.push_back(window);
        return window;
    }
    void keep(HWND window) { made_.push_back(window); }

private:
    std::vector<HWND> made_;
};

// Whether `upper` lies above `lower` in the z-order of top-level windows.
inline bool is_above(HWND upper, HWND lower) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == lower)
            return true;
    }
    return false;
}

// Delivers what is queued for this thread's windows.
inline void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace user_test
