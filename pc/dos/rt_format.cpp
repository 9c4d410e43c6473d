// The printf family's names for the DOS programs, on the shared run-time's formatting
// (common/rt/format.h). DOS has no wide characters here: %lc and %ls stand as written.
#include <stdarg.h>
#include <stddef.h>

#include "common/rt/format.h"

extern "C" {

int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    return rt::format(buffer, size, format, args, nullptr);
}

int snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = rt::format(buffer, size, format, args, nullptr);
    va_end(args);
    return length;
}

}  // extern "C"
