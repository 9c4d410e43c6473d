// The printf family's formatting, shared by the two programs' own run-times (VL95UNST.EXE's in
// win32/crt and the DOS PC's in pc/dos), which carry no C library. Each side gives its C names
// (vsnprintf and snprintf, or the names its headers send them to) on top of this one function.
// Conversions: d i u o x X c s p and %%, with the flags - + space # 0, a width and a precision
// (digits or *), and the lengths hh h l ll j z t. %lc and %ls convert wide characters through
// the side's own converter; without one, and for the floating-point conversions (e f g a, any
// case) and %n, the argument is taken and the conversion written as it stands.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace rt {

// The most bytes one wide character may take.
constexpr size_t wide_bytes_max = 16;

// Writes the bytes of one wide character into `bytes` and answers how many; 0 when it has none.
using wide_to_bytes = size_t (*)(wchar_t wc, char (&bytes)[wide_bytes_max]);

// vsnprintf: writes what fits of the text into buffer (at most size - 1 characters and a closing
// zero; nothing when size is 0) and answers the whole text's length (-1 past INT_MAX).
int format(char* buffer, size_t size, const char* format, va_list args, wide_to_bytes wide);

}  // namespace rt
