// The parts of the PC seam that a bare-metal probe has without DOS: output to QEMU's debug
// console (port E9h), the end through isa-debug-exit (port F4h; QEMU exits with
// status * 2 + 1), no input, and no DOS (every DOS call fails). The BIOS disk service and the
// memory are pc/dos's own.
#include "pc/pc.h"

namespace pc {
namespace {

constexpr int kNoDos = 19;  // what last_error answers: nothing of DOS is there

void out_byte(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

}  // namespace

void console_write(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        out_byte(0xE9, static_cast<uint8_t>(text[i]));
    }
}
void console_write_error(const char* text, size_t length) {
    console_write(text, length);
}
int console_read_key() {
    return -1;
}
int console_read_word(char* buffer, size_t size) {
    if (size > 0) {
        buffer[0] = '\0';
    }
    return -1;
}

int dos_open(const char*, OpenMode) {
    return -1;
}
int32_t dos_read(int, void*, uint32_t) {
    return -1;
}
int32_t dos_write(int, const void*, uint32_t) {
    return -1;
}
int32_t dos_seek(int, int32_t, int) {
    return -1;
}
int dos_close(int) {
    return -1;
}
int dos_set_attributes(const char*, uint8_t) {
    return -1;
}
int dos_get_attributes(const char*) {
    return -1;
}
int last_error() {
    return kNoDos;
}
const char* error_text() {
    return "No DOS";
}
uint16_t dos_version() {
    return 0;
}
uint8_t dos_boot_drive() {
    return 0;
}
uint8_t dos_current_drive() {
    return 0;
}
void dos_select_drive(uint8_t) {}
int dos_rename(const char*, const char*) {
    return -1;
}
int dos_delete(const char*) {
    return -1;
}
// Without DOS nothing can ask the probe to stop.
void begin_write_sequence() {}
void end_write_sequence() {}
uint16_t dos_sectors_per_cluster(uint8_t) {
    return 0xFFFF;
}

void exit_program(int status) {
    out_byte(0xF4, static_cast<uint8_t>(status));
    for (;;) {
        asm volatile("hlt");
    }
}

}  // namespace pc
