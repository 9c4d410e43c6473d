// The system's window classes of the simulated machine and the controls' procedures: static
// texts and icons, buttons, and plain controls that keep a text.
#include "win32/sim/user/user_store.h"

namespace win32sim {
namespace user {
namespace {

void invalidate_self(Window* w) {
    if (w != nullptr) {
        w->needs_paint = w->needs_erase = true;
    }
}

// What every control does with its font, its text and its paint.
bool common_control_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            LRESULT* result) {
    Window* w = find(window);
    if (w == nullptr) {
        *result = 0;
        return true;
    }
    switch (message) {
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wparam);
            if (lparam) {
                invalidate_self(w);
            }
            *result = 0;
            return true;
        case WM_GETFONT:
            *result = reinterpret_cast<LRESULT>(w->font);
            return true;
        case WM_SETTEXT:
            *result = DefWindowProcA(window, message, wparam, lparam);
            invalidate_self(find(window));
            return true;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (!w->title.empty()) {
                TextOutA(dc, 0, 0, w->title.c_str(), static_cast<int>(w->title.size()));
            }
            EndPaint(window, &ps);
            *result = 0;
            return true;
        }
        default:
            return false;
    }
}

// A control that keeps a text and nothing more; the other controls end in it.
LRESULT CALLBACK plain_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (common_control_message(window, message, wparam, lparam, &result)) {
        return result;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void add_class(const char* name, WNDPROC proc) {
    WindowClass cls;
    cls.name = name;
    cls.atom = state().next_atom++;
    cls.proc = proc;
    cls.built_in = true;
    state().classes.push_back(cls);
}

}  // namespace

// A static control shows a new text or icon at once, drawing it through a device context of
// its own rather than waiting for WM_PAINT (as Wine's static control does).
// A control still waiting for WM_PAINT shows the new text with that paint.
void paint_now(HWND window) {
    Window* w = find(window);
    if (w == nullptr || !IsWindowVisible(window) || w->needs_paint) {
        return;
    }
    record_paint(window);
    HDC dc = GetDC(window);
    if (!w->title.empty()) {
        TextOutA(dc, 0, 0, w->title.c_str(), static_cast<int>(w->title.size()));
    }
    ReleaseDC(window, dc);
}

LRESULT CALLBACK static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find(window);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case STM_SETICON: {
            HICON previous = w->control_icon;
            w->control_icon = reinterpret_cast<HICON>(wparam);
            paint_now(window);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_SETTEXT: {
            LRESULT result = DefWindowProcA(window, message, wparam, lparam);
            paint_now(window);
            return result;
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(w->control_icon);
        case WM_GETDLGCODE:
            return 0x0100;  // DLGC_STATIC
        default:
            break;
    }
    return plain_control_proc(window, message, wparam, lparam);
}

LRESULT CALLBACK button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find(window);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case BM_CLICK: {
            if (w->style & WS_DISABLED) {
                return 0;
            }
            HWND parent = w->parent;
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
            return 0;
        }
        case BM_GETCHECK:
            return static_cast<LRESULT>(w->check);
        case BM_SETCHECK:
            w->check = wparam;
            invalidate_self(w);
            return 0;
        case BM_GETSTATE:
            return static_cast<LRESULT>(w->check | (w->pressed ? 0x0004 : 0));
        case BM_SETSTATE:
            w->pressed = wparam != 0;
            invalidate_self(w);
            return 0;
        case WM_GETDLGCODE:
            return 0x2000;  // DLGC_BUTTON
        default:
            break;
    }
    return plain_control_proc(window, message, wparam, lparam);
}

void register_built_in_classes() {
    add_class("#32770", DefDlgProcA);
    add_class("Static", static_proc);
    add_class("Button", button_proc);
    add_class("Edit", plain_control_proc);
    add_class("ListBox", plain_control_proc);
    add_class("ComboBox", plain_control_proc);
    add_class("ScrollBar", plain_control_proc);
}

}  // namespace user
}  // namespace win32sim
