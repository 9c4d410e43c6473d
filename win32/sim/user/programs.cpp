// The windows of simulated programs, made by the test controls, and what tests read back
// about windows.
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/user/user_store.h"

namespace win32sim {
namespace user {
namespace {

// Runs the window's own handler when it has one; windows without a handler get the default
// processing.
LRESULT CALLBACK program_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find(window);
    if (w != nullptr && w->handler) {
        WindowHandler handler = w->handler;  // the handler may destroy its window
        return handler(window, message, wparam, lparam);
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

const char kProgramClass[] = "VeldorSimProgram";

}  // namespace
}  // namespace user

HWND create_top_level_window(DWORD process_id, const std::string& title, WindowHandler handler) {
    Process* process = find_process(process_id);
    // An unknown process id is not an error here: the window is made with thread id 0.
    DWORD thread = process != nullptr ? process->thread_id() : 0;
    return create_top_level_window(process_id, thread, title, user::kProgramClass,
                                   std::move(handler));
}

HWND create_top_level_window(DWORD process_id, DWORD thread_id, const std::string& title,
                             const std::string& class_name, WindowHandler handler) {
    using namespace user;
    // The class is registered on first use and shared by later windows of the same name.
    if (find_class(class_name) == nullptr) {
        WindowClass cls;
        cls.name = class_name;
        cls.atom = state().next_atom++;
        cls.proc = program_window_proc;
        state().classes.push_back(cls);
    }
    Creation c;
    c.class_name = class_name;
    c.title = title;
    c.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    c.rect = RECT{100, 100, 500, 400};
    c.process_id = process_id;
    c.thread_id = thread_id;
    // The handler is attached only after create returns, so it could not answer a creation message
    // anyway.
    c.send_create = false;
    HWND window = create(c);
    // When creation fails the lookup gives null, the handler is dropped and the caller gets the
    // failed handle back.
    if (Window* w = find(window)) {
        w->handler = std::move(handler);
        // Set on the window itself, because a class found by name may have been registered with
        // another procedure, which would not call the handler.
        w->proc = program_window_proc;
    }
    return window;
}

std::vector<HWND> z_order() {
    return user::state().z;
}

bool is_topmost(HWND window) {
    user::Window* w = user::find(window);
    return w != nullptr && w->topmost();
}

std::string window_title(HWND window) {
    user::Window* w = user::find(window);
    return w != nullptr ? w->title : std::string();
}

std::string window_class(HWND window) {
    user::Window* w = user::find(window);
    return w != nullptr ? w->class_name : std::string();
}

int paint_count(HWND window) {
    // The window's own paints and those of its controls, also after it is gone.
    const user::Window* w = nullptr;
    auto& windows = user::state().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    if (it != windows.end()) {
        w = it->second.get();
    }
    // A live window takes precedence; destroyed ones are searched only when the handle is no
    // longer in the window table.
    for (auto& gone : user::state().gone) {
        if (w == nullptr && gone->handle == window) {
            w = gone.get();
        }
    }
    if (w == nullptr) {
        return 0;
    }
    int paints = w->paints;
    // Each child is counted the same way, live or gone: a window with 2 paints and two controls
    // with 1 each gives 4.
    for (HWND child : w->children) {
        paints += paint_count(child);
    }
    return paints;
}

}  // namespace win32sim
