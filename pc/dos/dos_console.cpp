// The DOS PC's console: standard output and error by INT 21h 40h with the line ends of a DOS
// C run-time's text mode (LF written as CR LF), keys by 08h (no echo, Ctrl-C honoured), words
// read byte by byte from handle 0 (a CR ends a word at once), and the program's end by 4Ch.
#include "pc/console_word.h"
#include "pc/dos/dos_breaks.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

namespace pc {
namespace {

int g_pushed_back = -2;     // a byte read ahead from standard input; -2 = none
line_end_state g_line_end;  // whether the last word ended at a CR

void write_handle(uint16_t handle, const char* data, size_t length) {
    while (length > 0) {
        dos::DosRegs r;
        r.ax = 0x4000;
        r.bx = handle;
        r.cx = static_cast<uint16_t>(length > 0x4000 ? 0x4000 : length);
        r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
        dos::int21(r);
        if (r.carry || r.ax == 0) {
            return;  // the console is gone; nothing can report it
        }
        data += r.ax;
        length -= r.ax;
    }
}

// Text mode: every LF goes out as CR LF.
void write_text(uint16_t handle, const char* text, size_t length) {
    static const char kLineEnd[2] = {'\r', '\n'};
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            write_handle(handle, text + start, i - start);
            write_handle(handle, kLineEnd, 2);
            start = i + 1;
        }
    }
    write_handle(handle, text + start, length - start);
}

// Whether standard input is a file that has been read to its end (a device, the keyboard,
// never ends).
bool input_ended() {
    dos::DosRegs info;
    info.ax = 0x4400;
    info.bx = 0;
    dos::int21(info);
    if (info.carry || (info.dx & 0x80) != 0) {
        return false;
    }
    dos::DosRegs status;
    status.ax = 0x4406;
    status.bx = 0;
    dos::int21(status);
    return !status.carry && (status.ax & 0xFF) == 0;
}

// One byte of standard input, or -1 at its end.
int read_byte() {
    if (g_pushed_back != -2) {
        const int c = g_pushed_back;
        g_pushed_back = -2;
        return c;
    }
    uint8_t c = 0;
    dos::DosRegs r;
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&c));
    dos::int21(r);
    if (r.carry || r.ax != 1 || c == 0x1A) {
        return -1;  // the end of the input, or Ctrl-Z
    }
    return c;
}

void push_back(int c) {
    g_pushed_back = c;
}

// One key by function 08h (no echo), or -1 when redirected input has ended.
int read_key() {
    if (g_pushed_back != -2) {
        return read_byte();
    }
    if (input_ended()) {
        return -1;
    }
    dos::DosRegs r;
    r.ax = 0x0800;
    dos::int21(r);
    return r.ax & 0xFF;
}

}  // namespace

int console_read_key() {
    return read_key_after_word(g_line_end, read_key);
}

int console_read_word(char* buffer, size_t size) {
    return read_word(buffer, size, g_line_end, read_byte, push_back);
}

void console_write(const char* text, size_t length) {
    write_text(1, text, length);
}

void console_write_error(const char* text, size_t length) {
    write_text(2, text, length);
}

void exit_program(int status) {
    pc_dos_restore_break_handlers();
    dos::DosRegs r;
    r.ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF));
    dos::int21(r);
    __builtin_unreachable();
}

}  // namespace pc
