// Message boxes of the simulated machine. A box is a real window of the machine while it is
// open ("#32770" with its caption, its text in control 0xFFFF, its buttons), modal to its
// owner; the test supplies the answer (see user_control.h). Every box is recorded.
#include <cstdio>

#include "win32/sim/sim_core.h"
#include "win32/sim/user/user_store.h"

namespace win32sim {
namespace user {
namespace {

const int kTextId = 0xFFFF;
const int kIconId = 0x0440;

std::vector<int> buttons_for(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE:
            return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default:
            return {IDOK};
    }
}

const char* button_text(int id) {
    switch (id) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDABORT:
            return "&Abort";
        case IDRETRY:
            return "&Retry";
        case IDIGNORE:
            return "&Ignore";
        case IDYES:
            return "&Yes";
        case IDNO:
            return "&No";
        case IDTRYAGAIN:
            return "&Try Again";
        case IDCONTINUE:
            return "&Continue";
        default:
            return "";
    }
}

// The answer of a user who closes the box: Cancel where there is one, OK for a lone OK
// button, else the default button.
int closing_answer(UINT style) {
    std::vector<int> buttons = buttons_for(style);
    for (int id : buttons) {
        if (id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    if (buttons.size() == 1) {
        return buttons.front();
    }
    size_t index = (style & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

INT_PTR CALLBACK box_proc(HWND box, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND) {
        int id = LOWORD(wparam);
        if (id == IDOK || id == IDCANCEL || (id >= IDABORT && id <= IDNO) || id == IDTRYAGAIN ||
            id == IDCONTINUE) {
            EndDialog(box, id);
            return TRUE;
        }
    }
    return FALSE;
}

HWND open_box(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    const int width = 300;
    const int height = 120;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    Creation c;
    c.ex_style = WS_EX_DLGMODALFRAME | ((style & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
    c.class_name = "#32770";
    c.title = caption;
    c.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    c.rect = RECT{x, y, x + width, y + height};
    c.parent = owner;
    c.process_id = GetCurrentProcessId();
    c.thread_id = GetCurrentThreadId();
    c.send_create = false;
    c.record = false;
    HWND box = create(c);
    Window* w = find(box);
    if (w == nullptr) {
        return nullptr;
    }
    w->dialog = true;
    w->dialog_proc = box_proc;
    auto add_control = [&](const char* cls, const std::string& title, int id, DWORD control_style,
                           RECT r) {
        Creation ci;
        ci.class_name = cls;
        ci.title = title;
        ci.style = WS_CHILD | WS_VISIBLE | control_style;
        ci.rect = r;
        ci.parent = box;
        ci.id = id;
        ci.process_id = c.process_id;
        ci.thread_id = c.thread_id;
        ci.send_create = false;
        ci.record = false;
        create(ci);
    };
    if (style & MB_ICONMASK) {
        add_control("Static", "", kIconId, SS_ICON, RECT{10, 10, 42, 42});
    }
    add_control("Static", text, kTextId, SS_NOPREFIX, RECT{52, 10, 290, 50});
    std::vector<int> buttons = buttons_for(style);
    if (style & MB_HELP) {
        buttons.push_back(IDHELP);
    }
    int bx = 10;
    for (int id : buttons) {
        add_control("Button", id == IDHELP ? "Help" : button_text(id), id, WS_TABSTOP,
                    RECT{bx, 60, bx + 75, 83});
        bx += 85;
    }
    ShowWindow(box, SW_SHOWNORMAL);
    raise(box);
    return box;
}

void record_box(const MessageBoxSeen& seen, const char* note) {
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", seen.style);
    std::string line = "MessageBoxA owner=" +
                       (seen.owner == nullptr ? std::string("none") : quote(seen.owner_title)) +
                       " caption=" + quote(seen.caption) + " text=" + quote(seen.text) +
                       " style=" + style + " -> " + answer_name(seen.answer);
    if (note != nullptr) {
        line += std::string(" (") + note + ")";
    }
    win32sim::record(line);
}

}  // namespace
}  // namespace user

void queue_message_box_answer(int answer) {
    user::state().answers.push_back(answer);
}

void set_message_box_handler(MessageBoxHandler handler) {
    user::state().box_handler = std::move(handler);
}

const std::vector<MessageBoxSeen>& message_boxes() {
    return user::state().boxes;
}

}  // namespace win32sim

using namespace win32sim::user;

const win32sim::FaultOperation kMessageBoxAFault("MessageBoxA");

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    State& s = state();
    win32sim::MessageBoxSeen seen;
    seen.owner = hWnd;
    seen.text = lpText != nullptr ? lpText : "";
    seen.caption = lpCaption != nullptr ? lpCaption : "Error";
    seen.style = uType;
    Window* owner = hWnd != nullptr ? root(find(hWnd)) : nullptr;
    if (hWnd != nullptr && owner == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        s.boxes.push_back(seen);
        record_box(seen, "invalid owner, not shown");
        return 0;
    }
    if (owner != nullptr) {
        seen.owner_title = owner->title;
    }
    if (DWORD error = win32sim::check_fault(kMessageBoxAFault, seen.caption)) {
        SetLastError(error);
        s.boxes.push_back(seen);
        record_box(seen, "not shown");
        return 0;
    }
    HWND owner_handle = owner != nullptr ? owner->handle : nullptr;
    HWND box = open_box(owner_handle, seen.text, seen.caption, uType);
    seen.box = box;
    // The box is modal to its owner: the owner takes no input while it is open.
    const bool owner_was_enabled = owner_handle != nullptr && IsWindowEnabled(owner_handle);
    if (owner_was_enabled) {
        EnableWindow(owner_handle, FALSE);
    }
    // The box's modal loop runs: the thread's windows are painted, posted messages delivered.
    run_modal_loop_once();

    int answer = 0;
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    } else if (s.box_handler) {
        win32sim::MessageBoxHandler handler = s.box_handler;
        answer = handler(seen);
    }
    if (answer == 0) {
        // A button pressed on the box itself (BM_CLICK, or WM_COMMAND posted to it).
        run_modal_loop_once();
        Window* b = find(box);
        if (b != nullptr && b->dialog_ended) {
            answer = static_cast<int>(b->dialog_result);
        }
    }
    seen.answered_by_test = answer != 0;
    if (answer == 0) {
        answer = closing_answer(uType);
    }
    seen.answer = answer;

    if (find(box) != nullptr) {
        destroy(box);
    }
    if (owner_was_enabled && find(owner_handle) != nullptr) {
        EnableWindow(owner_handle, TRUE);
    }
    if (find(owner_handle) != nullptr) {
        state().active = owner_handle;
    }
    state().boxes.push_back(seen);
    record_box(seen, seen.answered_by_test ? nullptr : "closed, no answer given");
    return answer;
}
