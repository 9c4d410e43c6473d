// The data slots of the simulated machine's windows: GetWindowLongPtrA, SetWindowLongPtrA and
// their 32-bit forms, dialogs' DWLP_ slots and the classes' extra bytes.
#include <cstring>

#include "win32/sim/user/user_store.h"

using namespace win32sim::user;

namespace {

bool dialog_slot(const Window& w, int index) {
    return w.dialog &&
           (index == static_cast<int>(DWLP_MSGRESULT) || index == static_cast<int>(DWLP_DLGPROC) ||
            index == static_cast<int>(DWLP_USER));
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return 0;
    }
    if (dialog_slot(*w, nIndex)) {
        if (nIndex == static_cast<int>(DWLP_MSGRESULT)) {
            return w->message_result;
        }
        if (nIndex == static_cast<int>(DWLP_DLGPROC)) {
            return reinterpret_cast<LONG_PTR>(w->dialog_proc);
        }
        return w->dialog_user;
    }
    switch (nIndex) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent);
        case GWLP_ID:
            return w->child() ? w->id : 0;
        case GWLP_USERDATA:
            return w->user_data;
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->ex_style);
        default:
            break;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR value = 0;
        std::memcpy(&value, w->extra.data() + nIndex, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return 0;
    }
    LONG_PTR previous = GetWindowLongPtrA(hWnd, nIndex);
    if (dialog_slot(*w, nIndex)) {
        if (nIndex == static_cast<int>(DWLP_MSGRESULT)) {
            w->message_result = dwNewLong;
        } else if (nIndex == static_cast<int>(DWLP_DLGPROC)) {
            w->dialog_proc = reinterpret_cast<DLGPROC>(dwNewLong);
        } else {
            w->dialog_user = dwNewLong;
        }
        return previous;
    }
    switch (nIndex) {
        case GWLP_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return previous;
        case GWLP_HINSTANCE:
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return previous;
        case GWLP_HWNDPARENT:
            if (!w->child()) {
                w->parent = reinterpret_cast<HWND>(dwNewLong);
            }
            return previous;
        case GWLP_ID:
            w->id = dwNewLong;
            return previous;
        case GWLP_USERDATA:
            w->user_data = dwNewLong;
            return previous;
        case GWL_STYLE:
            // The style changes without any repaint; WS_VISIBLE shows or hides quietly.
            w->style = static_cast<DWORD>(dwNewLong);
            return previous;
        case GWL_EXSTYLE: {
            // WS_EX_TOPMOST changes only through SetWindowPos.
            DWORD keep = w->ex_style & WS_EX_TOPMOST;
            w->ex_style =
                (static_cast<DWORD>(dwNewLong) & ~static_cast<DWORD>(WS_EX_TOPMOST)) | keep;
            return previous;
        }
        default:
            break;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
        return previous;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}
