// The cases of the freestanding run-time (common/rt and the DOS PC's 64-bit division), one
// table for every place it runs: natively, in RTPROBE.EXE under DOSBox and in a program built
// as VL95UNST.EXE is under Wine, each answer compared with the host's C library's.
#pragma once

// X(buffer size, format, arguments...) for snprintf: every conversion, flag, width and
// precision that the programs use, and their edges.
#define RUNTIME_FORMAT_CASES(X)                                                                   \
    X(64, "%d", 0)                                                                                \
    X(64, "%d", -1)                                                                               \
    X(64, "%d|%d", 2147483647, -2147483647 - 1)                                                   \
    X(64, "%2d|%2d|%2d", 5, 123, -7)                                                              \
    X(64, "%4d|%4d|%4d", 1023, -12, 123456)                                                       \
    X(64, "%-4d|%-3d|", 7, -5)                                                                    \
    X(64, "%04d|%02x|%02x", -12, 5, 0x1FF)                                                        \
    X(64, "%u|%u", 0u, 4294967295u)                                                               \
    X(64, "%x|%x|%X", 0u, 0xDEADBEEFu, 0xABCu)                                                    \
    X(64, "%ld|%ld|%lu", -123456789L, 0L, 4000000000UL)                                           \
    X(64, "%c|%3c|%-3c|", 'Y', 'n', 'x')                                                          \
    X(64, "%c \nInvalid response\n", 0xE0)                                                        \
    X(64, "%s|%s|", "text", "")                                                                   \
    X(64, "%3.3s|%3.3s|%.2s|", "MBRZK", "M", "abc")                                               \
    X(64, "%-6s|%6s|", "ab", "cd")                                                                \
    X(64, "%.0d|%5.3d|%.3x", 0, 7, 10u)                                                           \
    X(64, "100%%|%d%%", 5)                                                                        \
    X(64, "Head: %2d   Cylinder: %4d   \r", 15, 1023)                                             \
    X(64, "Error 0x%02x on drive %c.\n", 0xCC, 'B')                                               \
    X(8, "%s", "truncated text")                                                                  \
    X(4, "%d", 123456)                                                                            \
    X(1, "%s", "nothing fits")                                                                    \
    X(96, "%s=%d (%c) %+5d|%-6s|%04x|%#o|%#X|%.3d|%%", "x", -42, 'q', 7, "ab", 0xBEEF, 8, 255, 5) \
    X(64, "%*s|%-*d|%.*s|%*d|%.*d|", 4, "r", 3, 1, 2, "cut", -4, 7, -1, 5)                        \
    X(64, "%hhu|%hhd|%hd|%hu", 257u, 200, 70000, 65537u)                                          \
    X(64, "%+d|% d|%-+5d|% 05d|%+.0d", 0, 3, 9, -8, 0)                                            \
    X(64, "%#x|%#o|%.0x|%o|%#5x", 0u, 0u, 0u, 8u, 10u)                                            \
    X(64, "%lld|%lld", -5000000000LL, -9223372036854775807LL - 1)                                 \
    X(64, "%llu|%llu", 4294967296ULL, 18446744073709551615ULL)                                    \
    X(64, "%llx|%#llX|%llo", 0x123456789ABCDEF0ULL, 0xFFFFFFFFFULL, 01000000000000ULL)            \
    X(64, "%020llu|%-12lld|", 1234567890123ULL, -1LL)                                             \
    X(64, "%zu|%jd|%td", static_cast<size_t>(12), static_cast<intmax_t>(-3),                      \
      static_cast<ptrdiff_t>(-4))                                                                 \
    X(64, "%s|%.3s", null_text(), "abcdef")                                                       \
    X(64, "%c%c%c", 'a', 0, 'b')                                                                  \
    X(1, "%d", 5)                                                                                 \
    X(0, "%s", "measured")

// X(expression): the integer answers of the string functions (orders by their sign, found
// places as offsets from `text`, or -1 for none).
// clang-format off
#define RUNTIME_STRING_CASES(X)          \
    X(strlen(""))                        \
    X(strlen("four"))                    \
    X(order(strcmp("abc", "abc")))       \
    X(order(strcmp("abc", "abd")))       \
    X(order(strcmp("abc", "ab")))        \
    X(order(strcmp("a\xe9", "az")))      \
    X(order(strcmp("", "")))             \
    X(order(strncmp("abcx", "abcy", 3))) \
    X(order(strncmp("ab", "abc", 5)))    \
    X(order(strncmp("a\xe9", "az", 2)))  \
    X(order(strncmp("x", "y", 0)))       \
    X(order(memcmp("\x01", "\xff", 1)))  \
    X(order(memcmp("abc", "abd", 2)))    \
    X(order(memcmp("abd", "abc", 3)))    \
    X(order(memcmp("a", "b", 0)))        \
    X(place(memchr(text, 'E', 19)))      \
    X(place(memchr(text, 'q', 19)))      \
    X(place(memchr(text, 'Z', 10)))      \
    X(place(strchr(text, '\\')))         \
    X(place(strrchr(text, '\\')))        \
    X(place(strchr(text, '\0')))         \
    X(place(strchr(text, '/')))          \
    X(place(strrchr(text, 'q')))         \
    X(place(strstr(text, "ZAV")))        \
    X(place(strstr(text, "")))           \
    X(place(strstr(text, "EXEX")))       \
    X(place(strstr(text, "E")))          \
    X(place(strstr("", "a")))
// clang-format on

// X(expression): what the memory and string functions leave in `buffer`, 16 bytes that begin
// "abcdefgh" and end in zeros, with the answer as an offset from it.
#define RUNTIME_BUFFER_CASES(X)           \
    X(memmove(buffer + 2, buffer, 5))     \
    X(memmove(buffer, buffer + 3, 4))     \
    X(memmove(buffer + 1, buffer + 1, 3)) \
    X(memcpy(buffer + 1, "XY", 2))        \
    X(memset(buffer, 'z', 3))             \
    X(memset(buffer + 4, 0x1FF, 2))       \
    X(strcpy(buffer, "ab"))               \
    X(strcpy(buffer + 3, ""))             \
    X(strcat(buffer, "cd"))               \
    X(strcat(buffer + 8, "xyz"))          \
    X(strncpy(buffer, "ab", 5))           \
    X(strncpy(buffer, "abcdefghij", 4))   \
    X(strncpy(buffer + 2, "q", 0))

// X(expression) for unsigned and signed 64-bit division and remainder.
// clang-format off
#define RUNTIME_DIVISION_CASES(X)                    \
    X(udiv(0xFFFFFFFFFFFFFFFFull, 10))               \
    X(umod(0xFFFFFFFFFFFFFFFFull, 10))               \
    X(udiv(0x123456789ABCDEF0ull, 0x12345ull))       \
    X(umod(0x123456789ABCDEF0ull, 0x12345ull))       \
    X(udiv(7, 0x100000000ull))                       \
    X(umod(0x100000001ull, 0x100000000ull))          \
    X(sdiv(-7, 2))                                   \
    X(smod(-7, 2))                                   \
    X(sdiv(7, -2))                                   \
    X(smod(7, -2))                                   \
    X(sdiv(-1000000000000ll, 3))                     \
    X(smod(-1000000000000ll, 7))                     \
    X(udivmod(0xFEDCBA9876543210ull, 1000))          \
    X(udivmod(0x8000000000000000ull, 0xFFFFFFFFull))
// clang-format on