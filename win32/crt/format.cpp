// The printf family's names for VL95UNST.EXE. mingw-w64's headers send the C++ library's
// vsnprintf to __mingw_vsnprintf; the program gives it here, on the shared run-time's
// formatting (common/rt/format.h), so that the toolchain's own (built for the Pentium Pro, and
// with floating point the program never formats) stays out. %lc and %ls convert wide
// characters through the system's code page.
#include <stdarg.h>
#include <stddef.h>
#include <wchar.h>

#include "common/rt/format.h"
#include "win32/crt/crt.h"

namespace {

size_t WideToBytes(wchar_t wc, char (&bytes)[rt::wide_bytes_max]) {
    mbstate_t state = {};
    const size_t n = wcrtomb(bytes, wc, &state);
    return n == static_cast<size_t>(-1) ? 0 : n;
}

}  // namespace

extern "C" int __cdecl __mingw_vsnprintf(char* buffer, size_t size, const char* format,
                                         va_list args) {
    return rt::format(buffer, size, format, args, WideToBytes);
}

extern "C" int __cdecl __mingw_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = rt::format(buffer, size, format, args, WideToBytes);
    va_end(args);
    return n;
}
