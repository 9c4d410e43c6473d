// The hosted PC's console: standard output and error, keys and words from standard input.
//
// Output is written line by line: a write that ends a line is written at once (with what
// was held before it); a progress line (a write ending in '\r') waits until 100 ms have
// passed since the last flush, so that a long search is not slowed by the terminal; any other
// text, such as a prompt, waits for the next line, read or end. Everything held back is
// written before input is awaited and at the end. On a terminal, a held progress line that
// began at the line's start is dropped when the next progress line covers it whole (as long or
// longer, narrower than the terminal): the screen shows the same, and a long search does not
// make the terminal draw tens of thousands of lines. A pipe or file gets every byte.
// A key from a terminal is read in raw mode (no echo, no Enter), and the terminal is put in
// that mode before the prompt is shown, so that a key typed at once is not echoed either;
// the terminal's settings come back after each key and on every end of the program, Ctrl-C
// included.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "pc/seam_faults.h"
#include "pc/host/host_machine.h"
#include "pc/console_word.h"
#include "pc/pc.h"

namespace pc {
namespace host {
namespace {

using clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Progress lines held for a file or a pipe (a terminal holds only the last) are written at the
// latest when they reach so many bytes, so that what is held stays small however fast they
// come.
constexpr size_t kMostProgressHeld = size_t{16} << 10;

std::string g_held;  // standard output not written yet
clock::time_point g_last_flush;
size_t g_terminal_columns = 0;             // of standard output when it is a terminal, else 0
size_t g_progress_at = std::string::npos;  // where g_held's last line, a progress line, begins
bool g_at_line_start = true;               // the last byte written or held ends a line or is '\r'
int g_pushed_back = -2;                    // a byte read ahead from standard input; -2 = none
line_end_state g_line_end;                 // whether the last word ended at a CR

struct termios g_saved_terminal;
volatile sig_atomic_t g_terminal_raw = 0;

void write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the console is gone; nothing can report it
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void restore_terminal() {
    if (g_terminal_raw != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
        g_terminal_raw = 0;
    }
}

void on_signal(int signal_number) {
    restore_terminal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// A terminal that hangs up is a console that went away: the run goes on (its reads then find
// the input ended, its writes fail quietly), so that no disk work is cut short.
void on_hang_up(int) {
    restore_terminal();
    std::signal(SIGHUP, SIG_IGN);
}

// One byte of standard input, or -1 at its end.
int read_byte() {
    if (g_pushed_back != -2) {
        const int c = g_pushed_back;
        g_pushed_back = -2;
        return c;
    }
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) {
            return c;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return -1;
    }
}

void push_back(int c) {
    g_pushed_back = c;
}

// A progress line: printable characters ended by one carriage return.
bool is_progress_line(const char* text, size_t length) {
    if (length == 0 || text[length - 1] != '\r') {
        return false;
    }
    for (size_t i = 0; i + 1 < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

void hold(const char* text, size_t length) {
    const bool progress = is_progress_line(text, length);
    if (progress && g_progress_at != std::string::npos && length < g_terminal_columns &&
        length >= g_held.size() - g_progress_at) {
        g_held.resize(g_progress_at);
    }
    const size_t at = g_held.size();
    g_held.append(text, length);
    g_progress_at = progress && g_at_line_start && g_terminal_columns > 0 ? at : std::string::npos;
    if (length > 0) {
        g_at_line_start = text[length - 1] == '\n' || text[length - 1] == '\r';
    }
}

int g_sequence_depth = 0;
sigset_t g_mask_outside;  // the signal mask from before the outermost write sequence

sigset_t stop_requests() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGQUIT}) {
        sigaddset(&set, s);
    }
    return set;
}

void at_exit() {
    flush_console();
    restore_terminal();
}

}  // namespace

void start_console() {
    g_last_flush = clock::now();
    struct winsize size;
    g_terminal_columns = 0;
    if (::isatty(STDOUT_FILENO) != 0 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        g_terminal_columns = size.ws_col;
    }
    for (int s : {SIGINT, SIGTERM, SIGQUIT}) {
        std::signal(s, on_signal);
    }
    std::signal(SIGHUP, on_hang_up);
    std::atexit(at_exit);
}

// A stop request that comes during a write sequence stays pending (blocked) until its end; the
// programs started meanwhile (mtools) inherit the mask and so finish their work as well.
void begin_sequence() {
    if (g_sequence_depth++ == 0) {
        const sigset_t held = stop_requests();
        ::sigprocmask(SIG_BLOCK, &held, &g_mask_outside);
    }
}

void end_sequence() {
    if (g_sequence_depth == 0 || --g_sequence_depth != 0) {
        return;
    }
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const sigset_t held = stop_requests();
    for (int s : {SIGINT, SIGTERM, SIGQUIT}) {
        if (sigismember(&pending, s) != 0 && sigismember(&held, s) != 0) {
            flush_console();  // what was said before is not lost with the program
            break;
        }
    }
    // A pending request is delivered here, and its handler ends the program.
    ::sigprocmask(SIG_SETMASK, &g_mask_outside, nullptr);
}

void flush_console() {
    write_all(STDOUT_FILENO, g_held.data(), g_held.size());
    g_held.clear();
    g_progress_at = std::string::npos;
    g_last_flush = clock::now();
}

}  // namespace host

void console_write(const char* text, size_t length) {
    host::hold(text, length);
    const char last = length > 0 ? text[length - 1] : '\0';
    if (last == '\n' ||
        (last == '\r' && (host::g_held.size() >= host::kMostProgressHeld ||
                          host::clock::now() - host::g_last_flush >= host::kProgressInterval))) {
        host::flush_console();
    }
}

void begin_write_sequence() {
    host::begin_sequence();
}

void end_write_sequence() {
    host::end_sequence();
}

void console_write_error(const char* text, size_t length) {
    host::flush_console();  // keeps the order of the two streams on one screen
    host::write_all(STDERR_FILENO, text, length);
}

int console_read_key() {
    if (::isatty(STDIN_FILENO) == 0) {
        // From a pipe the bytes come in order: a script answers with the bytes it sends.
        host::flush_console();
        return read_key_after_word(host::g_line_end, host::read_byte);
    }
    // On a terminal the answer is a key pressed after the question, as DOS reads it from the
    // keyboard: what is left of a line typed before (a blank behind a name, its Enter) is
    // dropped.
    host::g_pushed_back = -2;
    host::g_line_end.after_cr = false;
    struct termios raw;
    const bool terminal = ::tcgetattr(STDIN_FILENO, &host::g_saved_terminal) == 0;
    if (terminal) {
        raw = host::g_saved_terminal;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        host::g_terminal_raw = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    }
    host::flush_console();  // the prompt, now that no key can be echoed
    const int key = host::read_byte();
    host::restore_terminal();
    return key;
}

int console_read_word(char* buffer, size_t size) {
    host::flush_console();
    return read_word(buffer, size, host::g_line_end, host::read_byte, host::push_back);
}

void* memory_obtain(size_t size) {
    if (faults::strike_memory_obtain()) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void memory_release(void* block) {
    std::free(block);
}

void exit_program(int status) {
    host::flush_console();
    host::restore_terminal();
    std::exit(status);
}

}  // namespace pc
