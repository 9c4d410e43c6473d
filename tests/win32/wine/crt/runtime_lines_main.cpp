// Writes the answers to the shared run-time cases (tests/common/rt) to standard output, one
// line each. Built twice: as VL95UNST.EXE is, on the run-time of win32/crt and common/rt, and
// as an ordinary program, on the C library of the toolchain.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tests/common/rt/runtime_lines.h"

namespace {

void Write(const char* text, size_t length) {
    DWORD dwWritten = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &dwWritten, NULL);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    runtime_lines::all_lines(
        [](const char* text) {
            Write(text, std::strlen(text));
            Write("\n", 1);
        },
        snprintf);
    return 0;
}
