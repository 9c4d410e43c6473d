// Dialogs of the simulated machine: templates (classic and extended) from the module's
// resources or from memory, modeless creation with WM_SETFONT and WM_INITDIALOG, the default
// dialog procedure and the dialog-item helpers.
#include <limits>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"
#include "win32/sim/user/internal/user_resources.h"
#include "win32/sim/user/user_store.h"

#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif

namespace win32sim {
namespace user {
namespace {

struct ItemTemplate {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string class_name;
    std::string text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string class_name;
    std::string caption;
    bool has_font = false;
    WORD point_size = 0;
    std::string face;
    std::vector<ItemTemplate> items;
};

// Reads a template whose length may be unknown (in-memory templates): offsets only, never
// past `size`.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    WORD word() {
        if (!need(2)) {
            return 0;
        }
        WORD v = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    DWORD dword() {
        DWORD low = word();
        DWORD high = word();
        return low | (high << 16);
    }
    short signed_word() { return static_cast<short>(word()); }
    BYTE byte() {
        if (!need(1)) {
            return 0;
        }
        return data_[at_++];
    }
    std::string text() {
        std::u16string units;
        for (;;) {
            WORD c = word();
            if (!ok_ || c == 0) {
                break;
            }
            units.push_back(static_cast<char16_t>(c));
        }
        return res::to_code_page(units.data(), units.size());
    }
    // A name-or-ordinal field; `ordinal` receives the ordinal when there is one.
    std::string name_or_ordinal(int* ordinal) {
        *ordinal = -1;
        if (!need(2)) {
            return std::string();
        }
        WORD first = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
        if (first == 0x0000) {
            at_ += 2;
            return std::string();
        }
        if (first == 0xFFFF) {
            at_ += 2;
            *ordinal = word();
            return "#" + std::to_string(*ordinal);
        }
        return text();
    }
    void skip(size_t n) {
        if (need(n)) {
            at_ += n;
        }
    }
    void align4() {
        while (at_ % 4 != 0 && at_ < size_) {
            ++at_;
        }
    }

private:
    bool need(size_t n) {
        if (at_ > size_ || size_ - at_ < n) {
            ok_ = false;
        }
        return ok_;
    }
    const unsigned char* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::string control_class(int ordinal, const std::string& name) {
    switch (ordinal) {
        case 0x80:
            return "Button";
        case 0x81:
            return "Edit";
        case 0x82:
            return "Static";
        case 0x83:
            return "ListBox";
        case 0x84:
            return "ScrollBar";
        case 0x85:
            return "ComboBox";
        default:
            return name;
    }
}

bool parse_template(const unsigned char* data, size_t size, DialogTemplate* t) {
    Reader r(data, size);
    int ordinal = 0;
    const bool extended =
        size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
    WORD count = 0;
    if (extended) {
        r.skip(4);
        r.dword();  // help id
        t->ex_style = r.dword();
        t->style = r.dword();
    } else {
        t->style = r.dword();
        t->ex_style = r.dword();
    }
    count = r.word();
    t->x = r.signed_word();
    t->y = r.signed_word();
    t->cx = r.signed_word();
    t->cy = r.signed_word();
    r.name_or_ordinal(&ordinal);  // menu
    t->class_name = r.name_or_ordinal(&ordinal);
    t->caption = r.text();
    if (t->style & (DS_SETFONT | DS_FIXEDSYS)) {
        t->has_font = true;
        t->point_size = r.word();
        if (extended) {
            r.word();  // weight
            r.byte();  // italic
            r.byte();  // character set
        }
        t->face = r.text();
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.align4();
        ItemTemplate item;
        if (extended) {
            r.dword();  // help id
            item.ex_style = r.dword();
            item.style = r.dword();
        } else {
            item.style = r.dword();
            item.ex_style = r.dword();
        }
        item.x = r.signed_word();
        item.y = r.signed_word();
        item.cx = r.signed_word();
        item.cy = r.signed_word();
        item.id = extended ? r.dword() : r.word();
        std::string class_name = r.name_or_ordinal(&ordinal);
        item.class_name = control_class(ordinal, class_name);
        item.text = r.name_or_ordinal(&ordinal);
        r.skip(r.word());  // creation data
        t->items.push_back(item);
    }
    return r.ok();
}

int scale(int value, int base, int divisor) {
    // MulDiv: rounded to the nearest.
    long long product = static_cast<long long>(value) * base;
    return static_cast<int>(product >= 0 ? (product + divisor / 2) / divisor
                                         : -((-product + divisor / 2) / divisor));
}

HWND create_dialog(const DialogTemplate& t, HINSTANCE instance, HWND parent, DLGPROC proc,
                   LPARAM param) {
    State& s = state();
    const int bx = t.has_font ? 6 : 8;
    const int by = t.has_font ? 13 : 16;
    DWORD ex_style = t.ex_style;
    if (t.style & DS_MODALFRAME) {
        ex_style |= WS_EX_DLGMODALFRAME;
    }
    if (t.style & DS_CONTROL) {
        ex_style |= WS_EX_CONTROLPARENT;
    }
    const DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    RECT frame = frame_for(style, ex_style);
    const int width = scale(t.cx, bx, 4) + frame.left + frame.right;
    const int height = scale(t.cy, by, 8) + frame.top + frame.bottom;
    int x = scale(t.x, bx, 4);
    int y = scale(t.y, by, 8);
    Window* owner = find(parent);
    if (owner != nullptr && !(style & DS_ABSALIGN) && !(style & WS_CHILD)) {
        RECT origin = client_on_screen(*owner);
        x += origin.left;
        y += origin.top;
    }
    if (style & DS_CENTER) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    Creation c;
    c.ex_style = ex_style;
    c.class_name = t.class_name.empty() ? "#32770" : t.class_name;
    c.title = t.caption;
    c.style = style;
    c.rect = RECT{x, y, x + width, y + height};
    c.parent = parent;
    c.instance = instance;
    c.process_id = GetCurrentProcessId();
    c.thread_id = GetCurrentThreadId();
    HWND dialog = create(c);
    Window* d = find(dialog);
    if (d == nullptr) {
        return nullptr;
    }
    d->dialog = true;
    d->dialog_proc = proc;
    d->base_x = bx;
    d->base_y = by;
    HFONT font = nullptr;
    if (t.has_font) {
        font = reinterpret_cast<HFONT>(s.next_gdi_object);
        s.next_gdi_object += 4;
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (find(dialog) == nullptr) {
            return nullptr;
        }
    }
    HWND first = nullptr;
    HWND first_tab_stop = nullptr;
    for (const ItemTemplate& item : t.items) {
        Creation ci;
        ci.ex_style = item.ex_style;
        ci.class_name = item.class_name;
        ci.title = item.text;
        ci.style = item.style | WS_CHILD;
        const int ix = scale(item.x, bx, 4);
        const int iy = scale(item.y, by, 8);
        ci.rect = RECT{ix, iy, ix + scale(item.cx, bx, 4), iy + scale(item.cy, by, 8)};
        ci.parent = dialog;
        ci.id = static_cast<LONG_PTR>(item.id);
        ci.instance = instance;
        ci.process_id = c.process_id;
        ci.thread_id = c.thread_id;
        HWND control = create(ci);
        if (control == nullptr) {
            if (!(t.style & DS_NOFAILCREATE)) {
                DWORD error = GetLastError();
                DestroyWindow(dialog);
                SetLastError(error);
                return nullptr;
            }
            continue;
        }
        if (font != nullptr) {
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        }
        if (first == nullptr) {
            first = control;
        }
        if (first_tab_stop == nullptr && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED)) {
            first_tab_stop = control;
        }
    }
    HWND focus = first_tab_stop != nullptr ? first_tab_stop : first;
    LRESULT wants_focus =
        SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    if (find(dialog) == nullptr) {
        return nullptr;
    }
    if (wants_focus && focus != nullptr) {
        SetFocus(focus);
    }
    if ((t.style & WS_VISIBLE) && !(find(dialog)->style & WS_VISIBLE)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
    }
    return find(dialog) != nullptr ? dialog : nullptr;
}

bool returns_result_directly(UINT message) {
    if (is_control_colour_message(message)) {
        return true;
    }
    switch (message) {
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
            return true;
        default:
            return false;
    }
}

}  // namespace
}  // namespace user
}  // namespace win32sim

using namespace win32sim::user;

const win32sim::FaultOperation kCreateDialogParamAFault("CreateDialogParamA");

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    const std::string name = win32sim::res::describe(lpTemplateName);
    if (DWORD error = win32sim::check_fault(kCreateDialogParamAFault, name)) {
        win32sim::record("CreateDialogParamA " + name + " failed");
        SetLastError(error);
        return nullptr;
    }
    const win32sim::res::Resource* resource = win32sim::kernel::is_program_module(hInstance)
                                                  ? win32sim::res::find(RT_DIALOG, lpTemplateName)
                                                  : nullptr;
    DialogTemplate t;
    if (resource == nullptr || !parse_template(resource->data, resource->size, &t)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return create_dialog(t, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

const win32sim::FaultOperation kCreateDialogIndirectParamAFault("CreateDialogIndirectParamA");

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    DialogTemplate t;
    if (lpTemplate == nullptr || !parse_template(reinterpret_cast<const unsigned char*>(lpTemplate),
                                                 std::numeric_limits<size_t>::max() / 2, &t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (DWORD error = win32sim::check_fault(kCreateDialogIndirectParamAFault, t.caption)) {
        SetLastError(error);
        return nullptr;
    }
    return create_dialog(t, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hDlg);
    if (w == nullptr) {
        return 0;
    }
    INT_PTR result = 0;
    if (w->dialog && w->dialog_proc != nullptr) {
        w->message_result = 0;
        result = w->dialog_proc(hDlg, Msg, wParam, lParam);
        w = find(hDlg);
    }
    if (result == 0 && w != nullptr) {
        // The dialog procedure left the message to the default handling.
        switch (Msg) {
            case WM_SETFONT:
                w->font = reinterpret_cast<HFONT>(wParam);
                return 0;
            case WM_GETFONT:
                return reinterpret_cast<LRESULT>(w->font);
            case WM_CLOSE:
                PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
                return 0;
            case WM_ERASEBKGND:
                return 1;
            case WM_INITDIALOG:
            case WM_VKEYTOITEM:
            case WM_COMPAREITEM:
            case WM_CHARTOITEM:
                break;
            default:
                return DefWindowProcA(hDlg, Msg, wParam, lParam);
        }
    }
    if (returns_result_directly(Msg)) {
        return result;
    }
    w = find(hDlg);
    return w != nullptr ? w->message_result : 0;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window* w = find_or_fail(hDlg);
    if (w == nullptr) {
        return FALSE;
    }
    w->dialog_ended = true;
    w->dialog_result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window* w = find_or_fail(hDlg);
    if (w == nullptr) {
        return nullptr;
    }
    for (HWND child : w->children) {
        Window* c = find(child);
        if (c != nullptr && static_cast<DWORD>(c->id) == static_cast<DWORD>(nIDDlgItem)) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window* w = find_or_fail(hWnd);
    return (w != nullptr && w->child()) ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? SetWindowTextA(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr) {
        if (lpString != nullptr && cchMax > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}
