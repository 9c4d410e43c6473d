// The bare PC's console: the screen by INT 10h teletype output (LF written as CR LF, as a DOS
// C run-time's text mode does), the keyboard by INT 16h, and a copy of everything written on
// the first serial port when the PC has one, so that a terminal on a null-modem cable follows
// the repair too. Words are read from lines typed as DOS reads the console; a
// key is read without echo, as INT 21h 08h does. Ctrl-C at either read ends the command as
// DOS ends a program, with ^C on the screen; nothing else stops a command, so the writes of
// a command are never cut off by a key.
#include "pc/bare/bare_console.h"

#include <cstdint>

#include "pc/console_word.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

namespace pc {
namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kEnter = 0x0D;
constexpr size_t kLineRoom = 128;  // DOS's console line: 127 characters and the CR

// The first serial port's I/O address from the BIOS data area (0040:0000), 0 when there is
// none; read once, when the first byte is written.
bool g_serial_known = false;
uint16_t g_serial_port = 0;

// The rest of the line that words are read from, with its CR LF; `g_line_at` = next byte.
char g_line[kLineRoom + 2];
size_t g_line_length = 0;
size_t g_line_at = 0;
line_end_state g_line_end;
int g_pending_scan = -1;  // the scan code of an extended key, answered by the next key read

void out_byte(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

uint8_t in_byte(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// The UART is set to 115200 baud, 8 bits, no parity, one stop bit. It is written directly
// rather than through INT 14h, whose send waits for a modem's handshake lines and so would
// slow the console down to a crawl with no cable on the port.
void serial_setup() {
    g_serial_known = true;
    dos::copy_from_segment(0x40, 0, &g_serial_port, 2);
    if (g_serial_port != 0) {
        out_byte(static_cast<uint16_t>(g_serial_port + 3), 0x80);  // divisor latch
        out_byte(g_serial_port, 1);                                // 115200 baud
        out_byte(static_cast<uint16_t>(g_serial_port + 1), 0);
        out_byte(static_cast<uint16_t>(g_serial_port + 3), 0x03);  // 8N1
        out_byte(static_cast<uint16_t>(g_serial_port + 1), 0);     // no interrupts
    }
}

void serial_put(uint8_t c) {
    if (!g_serial_known) {
        serial_setup();
    }
    if (g_serial_port == 0) {
        return;
    }
    // A byte takes under 0.1 ms at 115200 baud; a port that never empties is given up on.
    for (uint32_t wait = 0; wait < 0x10000; ++wait) {
        if ((in_byte(static_cast<uint16_t>(g_serial_port + 5)) & 0x20) != 0) {
            out_byte(g_serial_port, c);
            return;
        }
    }
}

void put(uint8_t c) {
    uint16_t ax = static_cast<uint16_t>(0x0E00 | c);
    uint16_t bx = 0x0007;  // page 0, light grey
    // Some BIOSes lose BP while they scroll the screen.
    asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "memory", "cc", "cx", "dx", "si", "di");
    serial_put(c);
}

void write_bytes(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            put('\r');
        }
        put(static_cast<uint8_t>(text[i]));
    }
}

// One key from INT 16h: AL the character, AH the scan code.
uint16_t bios_key() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return ax;
}

[[noreturn]] void end_by_ctrl_c() {
    write_bytes("^C\n", 3);
    exit_program(0);
}

// The next byte of the typed line, a new line read when it is used up.
int line_byte() {
    if (g_line_at == g_line_length) {
        const int length = bare::read_line(g_line, kLineRoom);
        if (length < 0) {
            end_by_ctrl_c();
        }
        g_line_length = static_cast<size_t>(length);
        g_line[g_line_length++] = '\r';
        g_line[g_line_length++] = '\n';
        g_line_at = 0;
    }
    return static_cast<uint8_t>(g_line[g_line_at++]);
}

void put_back(int) {
    --g_line_at;  // the byte put back is always the one just read
}

int read_key() {
    if (g_pending_scan >= 0) {
        const int scan = g_pending_scan;
        g_pending_scan = -1;
        return scan;
    }
    const uint16_t key = bios_key();
    const uint8_t c = static_cast<uint8_t>(key);
    if (c == kCtrlC) {
        end_by_ctrl_c();
    }
    if (c == 0x00 || c == 0xE0) {  // an extended key: 0 first, then its scan code
        g_pending_scan = key >> 8;
        return 0;
    }
    return c;
}

}  // namespace

namespace bare {

int read_line(char* line, size_t size) {
    size_t length = 0;
    for (;;) {
        const uint8_t c = static_cast<uint8_t>(bios_key());
        if (c == kEnter) {
            write_bytes("\n", 1);
            break;
        }
        if (c == kCtrlC) {
            write_bytes("^C\n", 3);
            line[0] = '\0';
            return -1;
        }
        if (c == kBackspace || c == kEscape) {
            for (size_t n = c == kBackspace ? 1 : length; n > 0 && length > 0; --n) {
                write_bytes("\b \b", 3);
                --length;
            }
            continue;
        }
        if (c < 0x20 && c != '\t') {
            continue;  // other control keys and extended keys (AL = 0) are not text
        }
        if (length + 1 >= size) {
            put(0x07);  // the line is full: a beep
            continue;
        }
        line[length++] = static_cast<char>(c);
        const char echo = c == '\t' ? ' ' : static_cast<char>(c);
        write_bytes(&echo, 1);
    }
    line[length] = '\0';
    return static_cast<int>(length);
}

void write_text(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    write_bytes(text, length);
}

}  // namespace bare

void console_write(const char* text, size_t length) {
    write_bytes(text, length);
}

void console_write_error(const char* text, size_t length) {
    write_bytes(text, length);
}

int console_read_key() {
    return read_key_after_word(g_line_end, read_key);
}

int console_read_word(char* buffer, size_t size) {
    return read_word(buffer, size, g_line_end, line_byte, put_back);
}

}  // namespace pc
