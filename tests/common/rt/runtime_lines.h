// The answers to the cases of runtime_cases.h as lines of text, written by the same code
// whichever library answers: the freestanding run-time in the probes, the host's C library in
// the tests that compare with them. A line is printed without any formatting of the library
// under test: snprintf's result and its buffer's bytes up to and with the closing zero, an
// integer answer, or a buffer's bytes, all as hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/common/rt/runtime_cases.h"

// Some cases cut their copies on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-truncation"

namespace runtime_lines {

// One line under construction, at most `capacity` characters.
class line {
public:
    void hex(uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            add("0123456789abcdef"[(value >> (4 * i)) & 15]);
        }
    }
    void add(char c) {
        if (length_ < capacity) {
            text_[length_++] = c;
        }
    }
    const char* text() {
        text_[length_] = '\0';
        return text_;
    }

private:
    static constexpr size_t capacity = 256;
    char text_[capacity + 1];
    size_t length_ = 0;
};

// The operands pass through volatile variables, so that the compiler calls the helpers.
inline uint64_t udiv(uint64_t a, uint64_t b) {
    volatile uint64_t x = a;
    volatile uint64_t y = b;
    return x / y;
}
inline uint64_t umod(uint64_t a, uint64_t b) {
    volatile uint64_t x = a;
    volatile uint64_t y = b;
    return x % y;
}
inline uint64_t sdiv(int64_t a, int64_t b) {
    volatile int64_t x = a;
    volatile int64_t y = b;
    return static_cast<uint64_t>(x / y);
}
inline uint64_t smod(int64_t a, int64_t b) {
    volatile int64_t x = a;
    volatile int64_t y = b;
    return static_cast<uint64_t>(x % y);
}
// Quotient and remainder of the same operands, which the compiler may ask for at once.
inline uint64_t udivmod(uint64_t a, uint64_t b) {
    volatile uint64_t x = a;
    volatile uint64_t y = b;
    const uint64_t xa = x;
    const uint64_t yb = y;
    return (xa / yb) * 31 + (xa % yb);
}

// A null pointer that the compiler cannot see, for %s.
inline const char* null_text() {
    static const char* volatile none = nullptr;
    return none;
}

inline int order(int compared) {
    return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
}

using print_function = int (*)(char* buffer, size_t size, const char* format, ...);

// The formatting cases, printed by `print` (an snprintf).
template <typename Sink>
void format_lines(Sink&& sink, print_function print) {
#define RUNTIME_LINE_FORMAT(size, ...)                                                 \
    {                                                                                  \
        char buffer[(size) + 1];                                                       \
        const int result = print((size) == 0 ? nullptr : buffer, (size), __VA_ARGS__); \
        line out;                                                                      \
        out.hex(static_cast<uint32_t>(result), 8);                                     \
        out.add(':');                                                                  \
        if ((size) > 0) {                                                              \
            const int stored = result < static_cast<int>(size) ? result : (size)-1;    \
            for (int i = 0; i <= stored; ++i) {                                        \
                out.hex(static_cast<uint8_t>(buffer[i]), 2);                           \
            }                                                                          \
        }                                                                              \
        sink(out.text());                                                              \
    }
    RUNTIME_FORMAT_CASES(RUNTIME_LINE_FORMAT)
#undef RUNTIME_LINE_FORMAT
}

// The memory and string cases, answered by the string functions in scope.
template <typename Sink>
void string_lines(Sink&& sink) {
    static const char text[] = "C:\\VELDOR\\ZAV95.EXE";
    const auto place = [](const void* found) -> int64_t {
        return found == nullptr ? -1 : static_cast<const char*>(found) - text;
    };
#define RUNTIME_LINE_VALUE(expression)                                        \
    {                                                                         \
        line out;                                                             \
        out.hex(static_cast<uint64_t>(static_cast<int64_t>(expression)), 16); \
        sink(out.text());                                                     \
    }
    RUNTIME_STRING_CASES(RUNTIME_LINE_VALUE)
#undef RUNTIME_LINE_VALUE
#define RUNTIME_LINE_BUFFER(expression)                            \
    {                                                              \
        char buffer[16] = "abcdefgh";                              \
        const char* answer = static_cast<const char*>(expression); \
        line out;                                                  \
        out.hex(static_cast<uint32_t>(answer - buffer), 8);        \
        out.add(':');                                              \
        for (char c : buffer) {                                    \
            out.hex(static_cast<uint8_t>(c), 2);                   \
        }                                                          \
        sink(out.text());                                          \
    }
    RUNTIME_BUFFER_CASES(RUNTIME_LINE_BUFFER)
#undef RUNTIME_LINE_BUFFER
}

// The 64-bit divisions, answered by the compiler's helpers.
template <typename Sink>
void division_lines(Sink&& sink) {
#define RUNTIME_LINE_DIVISION(expression) \
    {                                     \
        line out;                         \
        out.hex((expression), 16);        \
        sink(out.text());                 \
    }
    RUNTIME_DIVISION_CASES(RUNTIME_LINE_DIVISION)
#undef RUNTIME_LINE_DIVISION
}

// Every case in order.
template <typename Sink>
void all_lines(Sink&& sink, print_function print) {
    format_lines(sink, print);
    string_lines(sink);
    division_lines(sink);
}

}  // namespace runtime_lines

#pragma GCC diagnostic pop
