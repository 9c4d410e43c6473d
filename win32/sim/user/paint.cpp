// Painting and GDI of the simulated machine: update regions (whole windows), WM_PAINT when a
// window is updated, and device contexts whose drawing is recorded rather than drawn.
#include <cstdio>
#include <utility>

#include "win32/sim/user/user_store.h"

namespace win32sim {
namespace user {
namespace {

// Marks a window, and its children unless it clips them, as needing paint.
void invalidate_tree(Window* w, bool erase, bool children) {
    if (w == nullptr) {
        return;
    }
    w->needs_paint = true;
    // An erase request sticks: a later call without erase leaves needs_erase as it was, and
    // BeginPaint is what takes it.
    if (erase) {
        w->needs_erase = true;
    }
    if (!children) {
        return;
    }
    // The clip style is consulted by InvalidateRect for the first window only; below it the
    // recursion passes true and goes all the way down.
    for (HWND child : w->children) {
        invalidate_tree(find(child), erase, true);
    }
}

// A hidden window ends the walk for its whole subtree, so marks below it stay pending until a
// later update finds it visible.
void update_tree(HWND window, bool children) {
    Window* w = find(window);
    if (w == nullptr || !w->visible()) {
        return;
    }
    if (w->needs_paint) {
        deliver_paint(window);
    }
    // The paint handler may destroy the window, so it is looked up again before its children are
    // read.
    if (!children || (w = find(window)) == nullptr) {
        return;
    }
    // Painting a child can create or destroy siblings, so the loop runs over a copy of the list.
    for (HWND child : std::vector<HWND>(w->children)) {
        update_tree(child, true);
    }
}

// Names a device context for the log: "?" for an unknown handle, "screen" when it has no live
// window, the quoted title for a top-level window, and the root's quoted title plus the control id
// for a child.
std::string dc_owner(HDC dc) {
    auto& dcs = state().dcs;
    auto it = dcs.find(reinterpret_cast<uintptr_t>(dc));
    if (it == dcs.end()) {
        return "?";
    }
    Window* w = find(it->second.window);
    if (w == nullptr) {
        return "screen";
    }
    if (!w->child()) {
        return quote(w->title);
    }
    Window* top = root(w);
    return quote(top != nullptr ? top->title : std::string()) + " " + std::to_string(w->id);
}

DeviceContext* find_dc(HDC dc) {
    auto& dcs = state().dcs;
    auto it = dcs.find(reinterpret_cast<uintptr_t>(dc));
    if (it == dcs.end()) {
        SetLastError(ERROR_INVALID_DC_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Handles go up by 4 and are not reused, so a released one stays unknown. The entry lives until
// EndPaint or ReleaseDC erases it.
HDC new_dc(HWND window, bool paint) {
    State& s = state();
    uintptr_t handle = s.next_dc;
    s.next_dc += 4;
    DeviceContext dc;
    dc.window = window;
    dc.paint = paint;
    s.dcs[handle] = dc;
    return reinterpret_cast<HDC>(handle);
}

void log(const std::string& line) {
    state().gdi.push_back(line);
}

std::string icon_name(HICON icon) {
    IconInfo info;
    if (!icon_info(icon, &info)) {
        return "?";
    }
    if (info.resource_id != 0) {
        return "#" + std::to_string(info.resource_id);
    }
    return info.resource_name;
}

}  // namespace
}  // namespace user

// Returns the live log, not a snapshot: later drawing grows it, so copy it to compare before and
// after.
const std::vector<std::string>& gdi_log() {
    return user::state().gdi;
}

}  // namespace win32sim

using namespace win32sim::user;

BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (find_or_fail(hWnd) == nullptr) {
        return FALSE;
    }
    update_tree(hWnd, true);
    return TRUE;
}

// The rectangle is ignored, since a window is marked as a whole. A null window marks every window
// in the z list with all its children, whatever their clip styles.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL bErase) {
    if (hWnd == nullptr) {
        for (HWND top : state().z) {
            invalidate_tree(find(top), bErase != FALSE, true);
        }
        return TRUE;
    }
    Window* w = find_or_fail(hWnd);
    if (w == nullptr) {
        return FALSE;
    }
    invalidate_tree(w, bErase != FALSE, !(w->style & WS_CLIPCHILDREN));
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    Window* w = find_or_fail(hWnd);
    if (w == nullptr || lpPaint == nullptr) {
        return nullptr;
    }
    HDC dc = new_dc(hWnd, true);
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = dc;
    log("BeginPaint " + dc_owner(dc));
    // Both marks are cleared before WM_ERASEBKGND is sent, so an invalidation made while erasing
    // survives for the next paint. The old value is kept in a local because the send depends on
    // it.
    const bool erase = w->needs_erase;
    w->needs_paint = w->needs_erase = false;
    lpPaint->fErase = FALSE;
    if (erase) {
        // The background is erased now, by the window itself if it wants to.
        LRESULT erased = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // A zero answer means the window did not erase, and fErase hands that job to the painting
        // code.
        lpPaint->fErase = erased ? FALSE : TRUE;
    }
    GetClientRect(hWnd, &lpPaint->rcPaint);
    return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
    if (lpPaint == nullptr) {
        return FALSE;
    }
    // The owner is looked up through the context, so this line must be logged before the entry is
    // erased; afterwards it would read "?".
    log("EndPaint " + dc_owner(lpPaint->hdc));
    state().dcs.erase(reinterpret_cast<uintptr_t>(lpPaint->hdc));
    return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd != nullptr && find_or_fail(hWnd) == nullptr) {
        return nullptr;
    }
    return new_dc(hWnd, false);
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
    return state().dcs.erase(reinterpret_cast<uintptr_t>(hDC)) != 0 ? 1 : 0;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    if (find_dc(hDC) == nullptr || hIcon == nullptr) {
        return FALSE;
    }
    log("DrawIcon " + dc_owner(hDC) + " " + std::to_string(X) + "," + std::to_string(Y) +
        " icon=" + icon_name(hIcon));
    return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH) {
    if (find_dc(hDC) == nullptr || lprc == nullptr) {
        return 0;
    }
    // Four 32-bit numbers of up to 11 characters, three commas and the terminator need 48 bytes.
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", static_cast<int>(lprc->left),
                  static_cast<int>(lprc->top), static_cast<int>(lprc->right),
                  static_cast<int>(lprc->bottom));
    log("FillRect " + dc_owner(hDC) + " " + rect);
    return 1;
}

// The handle is only a number made from the low byte of the index: 15 gives 0x7003C. The highest
// is 0x703FC, below the stock objects that start at 0x71000.
HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x70000 + 4 * (nIndex & 0xFF)));
}

HGDIOBJ WINAPI GetStockObject(int i) {
    if (i < 0 || i > DEFAULT_GUI_FONT) {
        return nullptr;
    }
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x71000 + 4 * i));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    DeviceContext* dc = find_dc(hdc);
    if (dc == nullptr || h == nullptr) {
        return nullptr;
    }
    // The first selection reports the system font, 0x71034, so a caller can restore a non-null
    // object afterwards.
    HGDIOBJ previous = dc->selected != nullptr ? dc->selected : GetStockObject(SYSTEM_FONT);
    dc->selected = h;
    return previous;
}

BOOL WINAPI GdiFlush(void) {
    log("GdiFlush");
    return TRUE;
}

// The count decides the length, so the text needs no terminator.
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    if (find_dc(hdc) == nullptr || lpString == nullptr || c < 0) {
        return FALSE;
    }
    log("TextOutA " + dc_owner(hdc) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
        quote(std::string(lpString, static_cast<size_t>(c))));
    return TRUE;
}
