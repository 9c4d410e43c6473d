// Windows of the simulated machine: classes, creation and destruction, showing, z-order,
// activation, titles and ownership.
#include <algorithm>

#include "win32/sim/sim_core.h"
#include "win32/sim/transcript_text.h"
#include "win32/sim/user/user_store.h"
#include "common/ascii_case.h"

namespace win32sim {
namespace user {
namespace {

const uintptr_t kFirstWindow = 0x100000;
const uintptr_t kDesktop = 0x10010;

bool same_name_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ascii_same_nocase(a.data(), b.data(), a.size());
}

void reset_state() {
    State& s = state();
    s = State();
    s.next_handle = kFirstWindow;
    s.next_dc = 0x50000;
    s.next_gdi_object = 0x60000;
    register_built_in_classes();
}

void forget_process_windows(DWORD process_id) {
    State& s = state();
    std::vector<HWND> owned;
    for (auto& entry : s.windows) {
        Window& w = *entry.second;
        if (w.alive && !w.child() && w.process_id == process_id) {
            owned.push_back(w.handle);
        }
    }
    for (HWND handle : owned) {
        Window* w = find(handle);
        if (w == nullptr) {
            continue;
        }
        record("window " + quote(w->title) + " gone with process " + std::to_string(process_id));
        // The program is gone: nothing of it runs any more, so no message reaches it.
        w->handler = nullptr;
        w->recorded = false;
        w->proc = DefWindowProcA;
        destroy(handle);
    }
}

[[maybe_unused]] const bool registered = [] {
    reset_state();
    on_reset(reset_state);
    on_process_exit(forget_process_windows);
    return true;
}();

void remove_from_z(HWND window) {
    auto& z = state().z;
    z.erase(std::remove(z.begin(), z.end(), window), z.end());
}

// Puts a top-level window at the top of its band (topmost windows first).
void place_at_top(HWND window) {
    Window* w = find(window);
    if (w == nullptr || w->child()) {
        return;
    }
    auto& z = state().z;
    remove_from_z(window);
    auto position = z.begin();
    if (!w->topmost()) {
        position = std::find_if(z.begin(), z.end(), [](HWND other) {
            Window* o = find(other);
            return o == nullptr || !o->topmost();
        });
    }
    z.insert(position, window);
}

void raise_owned(HWND owner) {
    // Owned windows stay above their owner.
    std::vector<HWND> owned;
    for (HWND other : state().z) {
        Window* o = find(other);
        if (o != nullptr && o->parent == owner) {
            owned.push_back(other);
        }
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        place_at_top(*it);
        raise_owned(*it);
    }
}

void copy_text(const std::string& text, LPSTR buffer, int size, int* copied) {
    *copied = 0;
    if (buffer == nullptr || size <= 0) {
        return;
    }
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
    *copied = static_cast<int>(n);
}

}  // namespace

HWND desktop_window() {
    return reinterpret_cast<HWND>(kDesktop);
}

State& state() {
    static State instance;
    return instance;
}

Window* find(HWND window) {
    auto& windows = state().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    if (it == windows.end() || !it->second->alive) {
        return nullptr;
    }
    return it->second.get();
}

Window* find_or_fail(HWND window) {
    Window* w = find(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

Window* root(Window* window) {
    while (window != nullptr && window->child()) {
        window = find(window->parent);
    }
    return window;
}

const WindowClass* find_class(const std::string& name) {
    for (const WindowClass& c : state().classes) {
        if (same_name_text(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

const WindowClass* find_class(LPCSTR name_or_atom) {
    if (name_or_atom == nullptr) {
        return nullptr;
    }
    if (IS_INTRESOURCE(name_or_atom)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name_or_atom));
        for (const WindowClass& c : state().classes) {
            if (c.atom == atom) {
                return &c;
            }
        }
        return nullptr;
    }
    return find_class(std::string(name_or_atom));
}

RECT frame_for(DWORD style, DWORD ex_style) {
    int border = 0;
    if (style & WS_THICKFRAME) {
        border = GetSystemMetrics(SM_CXFRAME);
    } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
        border = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        border = GetSystemMetrics(SM_CXBORDER);
    }
    int caption = ((style & WS_CAPTION) == WS_CAPTION) ? GetSystemMetrics(SM_CYCAPTION) - 1 : 0;
    return RECT{border, border + caption, border, border};
}

RECT on_screen(const Window& window, RECT r) {
    if (window.child()) {
        if (Window* parent = find(window.parent)) {
            RECT origin = client_on_screen(*parent);
            r.left += origin.left;
            r.right += origin.left;
            r.top += origin.top;
            r.bottom += origin.top;
        }
    }
    return r;
}

RECT client_on_screen(const Window& window) {
    RECT frame = frame_for(window.style, window.ex_style);
    RECT r = {window.rect.left + frame.left, window.rect.top + frame.top,
              window.rect.right - frame.right, window.rect.bottom - frame.bottom};
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    if (window.minimized()) {
        r.right = r.left, r.bottom = r.top;
    }
    return on_screen(window, r);
}

std::string quote(const std::string& text) {
    return quote_transcript_text(text);
}

std::string describe(HWND window) {
    if (window == nullptr) {
        return "none";
    }
    Window* w = find(window);
    return w != nullptr ? quote(w->title) : "invalid";
}

std::string answer_name(int answer) {
    static const char* const names[] = {"0",       "IDOK",     "IDCANCEL",   "IDABORT",
                                        "IDRETRY", "IDIGNORE", "IDYES",      "IDNO",
                                        "IDCLOSE", "IDHELP",   "IDTRYAGAIN", "IDCONTINUE"};
    if (answer >= 0 && answer <= 11) {
        return names[answer];
    }
    return std::to_string(answer);
}

void raise(HWND window) {
    place_at_top(window);
    raise_owned(window);
}

void set_topmost(HWND window, bool topmost) {
    Window* w = find(window);
    if (w == nullptr || w->child()) {
        return;
    }
    if (topmost) {
        w->ex_style |= WS_EX_TOPMOST;
    } else {
        w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    // Owned windows follow their owner into or out of the topmost band.
    for (HWND other : std::vector<HWND>(state().z)) {
        Window* o = find(other);
        if (o != nullptr && o->parent == window) {
            set_topmost(other, topmost);
        }
    }
    raise(window);
}

HWND create(const Creation& c) {
    const WindowClass* cls = find_class(c.class_name);
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A child window needs a parent that exists, as Windows refuses one without.
    if ((c.style & WS_CHILD) != 0 && find(c.parent) == nullptr) {
        SetLastError(c.parent == nullptr ? ERROR_TLW_WITH_WSCHILD : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    State& s = state();
    auto window = std::make_unique<Window>();
    Window& w = *window;
    w.handle = reinterpret_cast<HWND>(s.next_handle);
    s.next_handle += 0x10;
    w.class_name = cls->name;
    w.title = c.title;
    w.style = c.style & ~static_cast<DWORD>(WS_VISIBLE);
    w.ex_style = c.ex_style;
    w.id = c.id;
    w.process_id = c.process_id;
    w.thread_id = c.thread_id;
    w.proc = cls->proc;
    w.instance = c.instance;
    w.extra.assign(static_cast<size_t>(std::max(0, cls->window_extra)), 0);
    w.rect = c.rect;
    w.restored = c.rect;
    w.recorded = c.record && !w.child();
    if (w.child()) {
        w.parent = c.parent;
    } else if (c.parent != nullptr) {
        // The owner of a top-level window is always a top-level window.
        Window* owner = root(find(c.parent));
        w.parent = owner != nullptr ? owner->handle : nullptr;
        if (owner != nullptr && owner->topmost()) {
            w.ex_style |= WS_EX_TOPMOST;
        }
    }
    HWND handle = w.handle;
    s.windows[reinterpret_cast<uintptr_t>(handle)] = std::move(window);
    Window* made = find(handle);
    if (made->child()) {
        find(made->parent)->children.push_back(handle);
    } else {
        place_at_top(handle);
        if (c.record) {
            // The class is the machine's own: the product view names the window only.
            const std::string created = "window " + quote(made->title) + " created";
            record(created + " (" + made->class_name + ")", created);
        }
    }
    if (c.send_create) {
        CREATESTRUCTA create_struct = {};
        create_struct.lpCreateParams = c.param;
        create_struct.hInstance = c.instance;
        create_struct.hMenu = made->child() ? reinterpret_cast<HMENU>(c.id) : nullptr;
        create_struct.hwndParent = c.parent;
        create_struct.x = c.rect.left;
        create_struct.y = c.rect.top;
        create_struct.cx = c.rect.right - c.rect.left;
        create_struct.cy = c.rect.bottom - c.rect.top;
        create_struct.style = static_cast<LONG>(c.style);
        create_struct.lpszName = c.title.c_str();
        create_struct.dwExStyle = c.ex_style;
        // A copy: the procedure may register classes and so move the class table.
        const std::string class_name = cls->name;
        create_struct.lpszClass = class_name.c_str();
        LPARAM param = reinterpret_cast<LPARAM>(&create_struct);
        if (!send(handle, WM_NCCREATE, 0, param) || send(handle, WM_CREATE, 0, param) == -1) {
            destroy(handle);
            return nullptr;
        }
    }
    if (find(handle) == nullptr) {
        return nullptr;
    }
    if (c.style & WS_VISIBLE) {
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

bool destroy(HWND handle) {
    Window* w = find_or_fail(handle);
    if (w == nullptr) {
        return false;
    }
    if (w->destroying) {
        return true;
    }
    w->destroying = true;
    State& s = state();
    if (!w->child()) {
        // Owned windows go first.
        std::vector<HWND> owned;
        for (HWND other : s.z) {
            Window* o = find(other);
            if (o != nullptr && o->parent == handle) {
                owned.push_back(other);
            }
        }
        for (HWND other : owned) {
            destroy(other);
        }
        w = find(handle);
        if (w == nullptr) {
            return true;
        }
        if (w->recorded) {
            record("window " + quote(w->title) + " destroyed");
        }
    }
    if (w->visible()) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    send(handle, WM_DESTROY, 0, 0);
    w = find(handle);
    if (w == nullptr) {
        return true;
    }
    for (HWND child : std::vector<HWND>(w->children)) {
        destroy(child);
    }
    send(handle, WM_NCDESTROY, 0, 0);
    w = find(handle);
    if (w == nullptr) {
        return true;
    }
    w->alive = false;
    if (w->child()) {
        if (Window* parent = find(w->parent)) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
        }
    } else {
        remove_from_z(handle);
    }
    if (s.focus == handle) {
        s.focus = nullptr;
    }
    if (s.active == handle) {
        s.active = s.z.empty() ? nullptr : s.z.front();
    }
    // Messages still queued for the window go with it.
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [handle](const MSG& m) { return m.hwnd == handle; }),
                  s.queue.end());
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(handle));
    s.gone.push_back(std::move(it->second));
    s.windows.erase(it);
    return true;
}

}  // namespace user
}  // namespace win32sim

// ---- USER32: classes and windows -------------------------------------------------------------

using namespace win32sim::user;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (find_class(wc->lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass cls;
    cls.name = wc->lpszClassName;
    cls.atom = state().next_atom++;
    cls.proc = wc->lpfnWndProc;
    cls.instance = wc->hInstance;
    cls.icon = wc->hIcon;
    cls.background = wc->hbrBackground;
    cls.window_extra = wc->cbWndExtra;
    state().classes.push_back(cls);
    return cls.atom;
}

const win32sim::FaultOperation kCreateWindowExAFault("CreateWindowExA");

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
    const WindowClass* cls = find_class(lpClassName);
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if ((dwStyle & WS_CHILD) && find(hWndParent) == nullptr) {
        SetLastError(hWndParent == nullptr ? ERROR_TLW_WITH_WSCHILD : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hWndParent != nullptr && find(hWndParent) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (X == CW_USEDEFAULT) {
        X = 0, Y = 0;
    }
    if (nWidth == CW_USEDEFAULT) {
        nWidth = 640, nHeight = 480;
    }
    Creation c;
    c.ex_style = dwExStyle;
    c.class_name = cls->name;
    c.title = lpWindowName != nullptr ? lpWindowName : "";
    c.style = dwStyle;
    c.rect = RECT{X, Y, X + nWidth, Y + nHeight};
    c.parent = hWndParent;
    c.id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
    c.instance = hInstance;
    c.param = lpParam;
    c.process_id = GetCurrentProcessId();
    c.thread_id = GetCurrentThreadId();
    if (DWORD error = win32sim::check_fault(kCreateWindowExAFault, c.title)) {
        SetLastError(error);
        return nullptr;
    }
    return create(c);
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    return destroy(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    return (hWnd == desktop_window() || find(hWnd) != nullptr) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    for (Window* w = find(hWnd); w != nullptr; w = w->child() ? find(w->parent) : nullptr) {
        if (!w->visible()) {
            return FALSE;
        }
        if (!w->child()) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    Window* w = find(hWnd);
    return (w != nullptr && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return FALSE;
    }
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
    }
    if (was_disabled != !bEnable) {
        send(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    }
    return was_disabled;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL was_visible = w->visible() ? TRUE : FALSE;
    const bool minimize = nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE ||
                          nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_FORCEMINIMIZE;
    const bool restore = nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE ||
                         nCmdShow == SW_SHOWNOACTIVATE || nCmdShow == SW_SHOWDEFAULT;
    const bool activate = nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW ||
                          nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_RESTORE ||
                          nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWDEFAULT;
    if (nCmdShow == SW_HIDE) {
        if (w->visible()) {
            send(hWnd, WM_SHOWWINDOW, FALSE, 0);
            if ((w = find(hWnd)) == nullptr) {
                return was_visible;
            }
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        }
        return was_visible;
    }
    if (minimize && !w->minimized()) {
        if (!(w->style & WS_MAXIMIZE)) {
            w->restored = w->rect;
        }
        w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
        const int width = GetSystemMetrics(SM_CXMINIMIZED);
        const int height = GetSystemMetrics(SM_CYMINIMIZED);
        w->rect = RECT{-32000, -32000, -32000 + width, -32000 + height};
        w->needs_paint = w->needs_erase = true;
    } else if ((restore && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) ||
               (nCmdShow == SW_SHOWMAXIMIZED && !(w->style & WS_MAXIMIZE))) {
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            w->restored = w->rect;
        }
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        w->rect = w->restored;
        if (nCmdShow == SW_SHOWMAXIMIZED) {
            w->style |= WS_MAXIMIZE;
            w->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        }
        w->needs_paint = w->needs_erase = true;
    }
    if (!w->visible()) {
        send(hWnd, WM_SHOWWINDOW, TRUE, 0);
        if ((w = find(hWnd)) == nullptr) {
            return was_visible;
        }
        w->style |= WS_VISIBLE;
        w->needs_paint = w->needs_erase = true;
        for (HWND child : w->children) {
            if (Window* c = find(child)) {
                c->needs_paint = c->needs_erase = true;
            }
        }
    }
    if (activate && !w->child()) {
        state().active = hWnd;
    }
    return was_visible;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    Window* w = find(hWnd);
    return (w != nullptr && w->minimized()) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (!(uFlags & SWP_NOMOVE) || !(uFlags & SWP_NOSIZE)) {
        RECT r = w->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            r.right += X - r.left;
            r.bottom += Y - r.top;
            r.left = X;
            r.top = Y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
            r.right = r.left + std::max(0, cx);
            r.bottom = r.top + std::max(0, cy);
        }
        if (w->minimized()) {
            w->restored = r;
        } else {
            w->rect = r;
        }
        if (!(uFlags & SWP_NOREDRAW)) {
            w->needs_paint = w->needs_erase = true;
        }
    }
    if (!(uFlags & SWP_NOZORDER) && !w->child()) {
        if (hWndInsertAfter == HWND_TOPMOST) {
            set_topmost(hWnd, true);
            win32sim::record("SetWindowPos " + quote(w->title) + " topmost");
        } else if (hWndInsertAfter == HWND_NOTOPMOST) {
            if (w->topmost()) {
                set_topmost(hWnd, false);
            }
        } else if (hWndInsertAfter == HWND_TOP) {
            raise(hWnd);
        } else if (hWndInsertAfter == HWND_BOTTOM) {
            w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            auto& z = state().z;
            z.erase(std::remove(z.begin(), z.end(), hWnd), z.end());
            z.push_back(hWnd);
        } else if (Window* after = find(hWndInsertAfter)) {
            auto& z = state().z;
            z.erase(std::remove(z.begin(), z.end(), hWnd), z.end());
            auto at = std::find(z.begin(), z.end(), after->handle);
            z.insert(at == z.end() ? z.end() : at + 1, hWnd);
        }
    }
    if (uFlags & SWP_SHOWWINDOW) {
        ShowWindow(hWnd, SW_SHOWNA);
    }
    if (uFlags & SWP_HIDEWINDOW) {
        ShowWindow(hWnd, SW_HIDE);
    }
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hWnd) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->child()) {
        auto& siblings = find(w->parent)->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hWnd), siblings.end());
        siblings.insert(siblings.begin(), hWnd);
        return TRUE;
    }
    raise(hWnd);
    state().active = hWnd;
    win32sim::record("BringWindowToTop " + quote(w->title));
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
    return find(state().active) ? state().active : nullptr;
}

HWND WINAPI SetFocus(HWND hWnd) {
    HWND previous = find(state().focus) ? state().focus : nullptr;
    if (hWnd != nullptr && find_or_fail(hWnd) == nullptr) {
        return nullptr;
    }
    state().focus = hWnd;
    return previous;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    const WindowClass* cls = nullptr;
    if (lpClassName != nullptr) {
        cls = find_class(lpClassName);
        if (cls == nullptr) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
    }
    for (HWND handle : state().z) {
        Window* w = find(handle);
        if (w == nullptr) {
            continue;
        }
        if (cls != nullptr && !same_name_text(w->class_name, cls->name)) {
            continue;
        }
        if (lpWindowName != nullptr && !same_name_text(w->title, lpWindowName)) {
            continue;
        }
        return handle;
    }
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

HWND WINAPI GetParent(HWND hWnd) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (w->child()) {
        return w->parent;
    }
    return (w->style & WS_POPUP) ? w->parent : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    Window* w = find(hWnd);
    if (w == nullptr && hWnd != desktop_window()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (uCmd == GW_CHILD) {
        if (hWnd == desktop_window()) {
            return state().z.empty() ? nullptr : state().z.front();
        }
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (w == nullptr) {
        return nullptr;
    }
    if (uCmd == GW_OWNER) {
        return w->child() ? nullptr : w->parent;
    }
    const std::vector<HWND>& siblings = w->child() ? find(w->parent)->children : state().z;
    if (siblings.empty()) {
        return nullptr;
    }
    auto at = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return (at == siblings.begin() || at == siblings.end()) ? nullptr : *(at - 1);
        default:
            return nullptr;
    }
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    for (HWND handle : std::vector<HWND>(state().z)) {
        if (find(handle) != nullptr && !lpEnumFunc(handle, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    for (HWND handle : std::vector<HWND>(state().z)) {
        Window* w = find(handle);
        if (w != nullptr && w->thread_id == dwThreadId && !lpfn(handle, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    Window* w = find_or_fail(hWnd);
    int copied = 0;
    if (w != nullptr) {
        copy_text(w->class_name, lpClassName, nMaxCount, &copied);
    }
    return copied;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    Window* w = find_or_fail(hWnd);
    if (lpString != nullptr && nMaxCount > 0) {
        lpString[0] = '\0';
    }
    if (w == nullptr || lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    if (w->process_id != GetCurrentProcessId()) {
        // Another program's window: the system answers from the text it keeps.
        int copied = 0;
        copy_text(w->title, lpString, nMaxCount, &copied);
        return copied;
    }
    return static_cast<int>(
        send(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return 0;
    }
    if (w->process_id != GetCurrentProcessId()) {
        return static_cast<int>(w->title.size());
    }
    return static_cast<int>(send(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (find_or_fail(hWnd) == nullptr) {
        return FALSE;
    }
    return send(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return 0;
    }
    if (lpdwProcessId != nullptr) {
        *lpdwProcessId = w->process_id;
    }
    return w->thread_id;
}
