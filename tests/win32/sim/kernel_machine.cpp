// The kernel conformance suite on the simulated machine: a new machine per test, with a
// simulated program in the place of win32_test_helper.exe.
#include "tests/win32/fault_check.h"
#include "tests/win32/kernel_conformance.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/user/user_control.h"

namespace conformance {

namespace {

// The simulated counterpart of win32_test_helper.exe: the same modes, read from the command
// line after the program name.
void register_simulated_helper(const std::string& path) {
    win32sim::register_program(path, [](win32sim::Process& process) {
        std::string line = process.command_line();
        // Drop the program name (quoted or not).
        size_t start = 0;
        if (!line.empty() && line[0] == '"') {
            start = line.find('"', 1);
            start = start == std::string::npos ? line.size() : start + 1;
        } else {
            start = line.find(' ');
            if (start == std::string::npos)
                start = line.size();
        }
        std::string args = line.substr(start);
        while (!args.empty() && args[0] == ' ')
            args.erase(0, 1);
        const size_t blank = args.find(' ');
        const std::string mode = args.substr(0, blank);
        const std::string rest =
            blank == std::string::npos ? std::string() : args.substr(blank + 1);
        auto exit_after = [&process](uint64_t ms) {
            process.after(ms, [](win32sim::Process& p) { p.exit(0); });
        };
        if (mode == "sleep") {
            exit_after(rest.empty() ? 60000 : std::stoul(rest));
        } else if (mode == "exit") {
            process.exit(rest.empty() ? 0 : static_cast<DWORD>(std::stoul(rest)));
        } else if (mode == "hold") {
            if (!win32sim::file_exists(rest))
                win32sim::make_file(rest);
            process.hold_file(rest, win32sim::FileHold::open);
            exit_after(60000);
        } else if (mode == "window") {
            win32sim::Process* self = &process;
            win32sim::create_top_level_window(
                process.process_id(), rest,
                [self](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
                    if (message == WM_CLOSE) {
                        DestroyWindow(window);
                        self->exit(0);
                        return 0;
                    }
                    return DefWindowProcA(window, message, wparam, lparam);
                });
            exit_after(60000);
        } else {
            process.exit(1);
        }
    });
}

}  // namespace

bool simulated() {
    return true;
}

std::string helper_path() {
    return "C:\\TESTS\\WIN32_TEST_HELPER.EXE";
}

void fresh_machine() {
    win32sim::reset();
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    win32sim::make_file(helper_path(), "MZ");
    register_simulated_helper(helper_path());
}

bool copy_helper(const std::string& path) {
    win32sim::make_file(path, "MZ");
    register_simulated_helper(path);
    return true;
}

std::vector<System> systems_to_try() {
    return {System::windows95, System::windows_nt};
}

void become(System system) {
    fresh_machine();
    if (system == System::windows95) {
        win32sim::set_windows_version(win32sim::WindowsVersion::windows95);
    }
}

void begin_test() {
    win32sim_test::ForgetEarlierFaults();
    fresh_machine();
}

void end_test() {
    win32sim_test::ExpectEveryFaultStruck();
}

}  // namespace conformance
