// Messages of the simulated machine: sending, posting, the thread's queue and the default
// window procedure. The machine runs on one thread: the program's windows share one queue;
// messages posted to another program's window reach it once virtual time passes.
#include <algorithm>

#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/sim_core.h"
#include "win32/sim/user/user_store.h"

namespace win32sim {
namespace user {
namespace {

bool is_descendant(HWND window, HWND ancestor) {
    for (Window* w = find(window); w != nullptr; w = w->child() ? find(w->parent) : nullptr) {
        if (w->handle == ancestor) {
            return true;
        }
        if (!w->child()) {
            break;
        }
    }
    return false;
}

bool passes(const MSG& m, HWND filter, UINT low, UINT high) {
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
        if (m.hwnd != nullptr) {
            return false;
        }
    } else if (filter != nullptr && m.message != WM_QUIT) {
        if (m.hwnd == nullptr || !is_descendant(m.hwnd, filter)) {
            return false;
        }
    }
    if (low == 0 && high == 0) {
        return true;
    }
    return m.message >= low && m.message <= high;
}

// A window of this thread that is waiting for WM_PAINT: parents before their children.
HWND find_unpainted(HWND window) {
    Window* w = find(window);
    if (w == nullptr || !w->visible()) {
        return nullptr;
    }
    if (w->needs_paint) {
        return window;
    }
    for (HWND child : w->children) {
        if (HWND found = find_unpainted(child)) {
            return found;
        }
    }
    return nullptr;
}

HWND next_unpainted(HWND filter) {
    for (HWND top : state().z) {
        Window* w = find(top);
        if (w == nullptr || w->thread_id != GetCurrentThreadId()) {
            continue;
        }
        HWND found = find_unpainted(top);
        if (found != nullptr && (filter == nullptr || is_descendant(found, filter))) {
            return found;
        }
    }
    return nullptr;
}

bool take_message(MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    State& s = state();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!passes(*it, filter, low, high)) {
            continue;
        }
        *out = *it;
        if (remove) {
            s.queue.erase(it);
        }
        return true;
    }
    if (s.quit_posted) {
        MSG quit = {};
        quit.message = WM_QUIT;
        quit.wParam = static_cast<WPARAM>(s.quit_code);
        if (passes(quit, filter, low, high)) {
            *out = quit;
            if (remove) {
                s.quit_posted = false;
            }
            return true;
        }
    }
    if (low == 0 && high == 0 ? true : (WM_PAINT >= low && WM_PAINT <= high)) {
        if (filter != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
            if (HWND unpainted = next_unpainted(filter)) {
                *out = MSG{};
                out->hwnd = unpainted;
                out->message = WM_PAINT;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool is_control_colour_message(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find(window);
    if (w == nullptr) {
        return 0;
    }
    if (message == WM_CLOSE && !w->child()) {
        win32sim::record("WM_CLOSE " + quote(w->title));
    }
    WNDPROC proc = w->proc != nullptr ? w->proc : DefWindowProcA;
    return proc(window, message, wparam, lparam);
}

void record_paint(HWND window) {
    Window* w = find(window);
    if (w == nullptr) {
        return;
    }
    ++w->paints;
    Window* top = root(w);
    if (top == nullptr || !top->recorded) {
        // A message box's own windows: its one line says all.
    } else if (w->child()) {
        win32sim::record("paint " + quote(top->title) + " " + std::to_string(w->id) + " " +
                         quote(w->title));
    } else {
        win32sim::record("paint " + quote(w->title));
    }
}

void deliver_paint(HWND window) {
    if (find(window) == nullptr) {
        return;
    }
    record_paint(window);
    send(window, WM_PAINT, 0, 0);
}

void run_modal_loop_once() {
    State& s = state();
    size_t pending = s.queue.size();
    for (size_t i = 0; i < pending && !s.queue.empty(); ++i) {
        auto it = std::find_if(s.queue.begin(), s.queue.end(),
                               [](const MSG& m) { return m.hwnd != nullptr; });
        if (it == s.queue.end()) {
            break;
        }
        MSG m = *it;
        s.queue.erase(it);
        DispatchMessageA(&m);
    }
    // Each window is painted at most once here, even if its procedure leaves it unpainted.
    std::vector<HWND> painted;
    for (;;) {
        HWND unpainted = next_unpainted(nullptr);
        if (unpainted == nullptr ||
            std::find(painted.begin(), painted.end(), unpainted) != painted.end()) {
            break;
        }
        painted.push_back(unpainted);
        deliver_paint(unpainted);
    }
}

}  // namespace user
}  // namespace win32sim

using namespace win32sim::user;

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : std::vector<HWND>(state().z)) {
            send(top, Msg, wParam, lParam);
        }
        return 0;
    }
    if (find_or_fail(hWnd) == nullptr) {
        return 0;
    }
    if (Msg == WM_PAINT) {
        deliver_paint(hWnd);
        return 0;
    }
    return send(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    MSG m = {};
    m.hwnd = hWnd;
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(win32sim::now_ms());
    if (hWnd == nullptr) {
        state().queue.push_back(m);
        return TRUE;
    }
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : std::vector<HWND>(state().z)) {
            PostMessageA(top, Msg, wParam, lParam);
        }
        return TRUE;
    }
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->process_id != GetCurrentProcessId()) {
        // Another program takes the message from its own queue once it gets to run: when time
        // passes and its main thread is not suspended.
        auto deliver = [m]() {
            if (find(m.hwnd) != nullptr) {
                DispatchMessageA(&m);
            }
        };
        win32sim::Process* process = win32sim::find_process(w->process_id);
        if (process != nullptr && process->running()) {
            process->after(0, [deliver](win32sim::Process&) { deliver(); });
        } else {
            win32sim::schedule(0, deliver);
        }
        return TRUE;
    }
    state().queue.push_back(m);
    return TRUE;
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
    if (lpPrevWndFunc == nullptr) {
        return 0;
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hWnd);
    if (w == nullptr) {
        return 0;
    }
    switch (Msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SETTEXT:
            w->title = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
            return TRUE;
        case WM_GETTEXT: {
            if (wParam == 0 || lParam == 0) {
                return 0;
            }
            LPSTR buffer = reinterpret_cast<LPSTR>(lParam);
            size_t n = std::min(w->title.size(), static_cast<size_t>(wParam - 1));
            w->title.copy(buffer, n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->title.size());
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_ICONERASEBKGND:
            state().gdi.push_back("erase icon background " + quote(w->title));
            return 1;
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lParam);
            HICON previous;
            if (wParam == ICON_BIG) {
                previous = w->icon_big;
                w->icon_big = icon;
            } else {
                previous = w->icon_small;
                w->icon_small = icon;
            }
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            if (wParam == ICON_BIG) {
                return reinterpret_cast<LRESULT>(w->icon_big);
            }
            if (wParam == ICON_SMALL) {
                return reinterpret_cast<LRESULT>(w->icon_small);
            }
            return reinterpret_cast<LRESULT>(w->icon_small != nullptr ? w->icon_small
                                                                      : w->icon_big);
        case WM_QUERYDRAGICON: {
            const WindowClass* cls = find_class(w->class_name);
            return reinterpret_cast<LRESULT>(cls != nullptr ? cls->icon : nullptr);
        }
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageA(hWnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hWnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hWnd, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(hWnd, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        default:
            if (is_control_colour_message(Msg)) {
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            return 0;
    }
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
    MSG m;
    if (!take_message(&m, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) {
        return FALSE;
    }
    if (lpMsg != nullptr) {
        *lpMsg = m;
    }
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    // While nothing is there the thread waits, and virtual time passes: what is scheduled
    // may post something. A minute of waiting with nothing to come ends the wait as WM_QUIT
    // would, so that a program waiting for ever cannot hang a test.
    const uint64_t limit = 60000;
    for (uint64_t waited = 0;; waited += 10) {
        MSG m;
        if (take_message(&m, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
            if (lpMsg != nullptr) {
                *lpMsg = m;
            }
            return m.message == WM_QUIT ? FALSE : TRUE;
        }
        if (waited >= limit) {
            break;
        }
        win32sim::advance(10);
    }
    win32sim::record("GetMessageA waited 60 s for nothing: WM_QUIT");
    if (lpMsg != nullptr) {
        *lpMsg = MSG{};
        lpMsg->message = WM_QUIT;
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (lpMsg == nullptr || lpMsg->hwnd == nullptr || find(lpMsg->hwnd) == nullptr) {
        return 0;
    }
    if (lpMsg->message == WM_PAINT) {
        deliver_paint(lpMsg->hwnd);
        return 0;
    }
    return send(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (lpMsg == nullptr || find(hDlg) == nullptr || lpMsg->hwnd == nullptr) {
        return FALSE;
    }
    Window* w = find(lpMsg->hwnd);
    bool inside = false;
    for (; w != nullptr; w = w->child() ? find(w->parent) : nullptr) {
        if (w->handle == hDlg) {
            inside = true;
            break;
        }
        if (!w->child()) {
            break;
        }
    }
    if (!inside) {
        return FALSE;
    }
    DispatchMessageA(lpMsg);
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    state().quit_posted = true;
    state().quit_code = nExitCode;
}
