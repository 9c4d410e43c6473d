// The formatting of format.h, on fixed buffers and no C library.
#include "common/rt/format.h"

#include <stdint.h>

namespace rt {
namespace {

// Collects the output: stores what fits (leaving room for the closing zero) and counts all.
class output {
public:
    output(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
    void put(char c) {
        if (count_ + 1 < size_) {
            buffer_[count_] = c;
        }
        ++count_;
    }
    void put(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            put(text[i]);
        }
    }
    void pad(char c, int count) {
        for (; count > 0; --count) {
            put(c);
        }
    }
    int finish() {
        if (size_ != 0) {
            buffer_[count_ < size_ - 1 ? count_ : size_ - 1] = '\0';
        }
        return count_ > 0x7FFFFFFF ? -1 : static_cast<int>(count_);
    }

private:
    char* buffer_;
    size_t size_;
    size_t count_ = 0;
};

struct conversion {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1;  // none
};

enum length_modifier { none, hh, h, l, ll, j, z, t, capital_l };

// Pads `length` characters of text to the width, on the side the conversion asks for.
void put_field(output& out, const conversion& conv, const char* text, size_t length) {
    const int pad =
        conv.width > static_cast<int>(length) ? conv.width - static_cast<int>(length) : 0;
    if (!conv.left) {
        out.pad(' ', pad);
    }
    out.put(text, length);
    if (conv.left) {
        out.pad(' ', pad);
    }
}

// The digits of `value` in `base`, last digit first; 32-bit steps once the value fits, so
// that the common case needs no 64-bit division.
int reversed_digits(uint64_t value, unsigned base, bool upper, char (&digits)[24]) {
    const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int count = 0;
    for (; value > 0xFFFFFFFFu; value /= base) {
        digits[count++] = symbols[value % base];
    }
    for (uint32_t low = static_cast<uint32_t>(value); low != 0; low /= base) {
        digits[count++] = symbols[low % base];
    }
    return count;
}

void put_integer(output& out, const conversion& conv, uint64_t magnitude, bool negative,
                 unsigned base, bool upper, bool is_signed) {
    char digits[24];
    int count = reversed_digits(magnitude, base, upper, digits);
    // The precision is the least number of digits; a zero with precision 0 has none.
    int zeros = conv.precision > count ? conv.precision - count : 0;
    if (conv.precision < 0 && count == 0) {
        zeros = 1;
    }
    char prefix[3] = "";
    int prefix_length = 0;
    if (negative) {
        prefix[prefix_length++] = '-';
    } else if (is_signed && conv.plus) {
        prefix[prefix_length++] = '+';
    } else if (is_signed && conv.space) {
        prefix[prefix_length++] = ' ';
    }
    if (conv.alternate && base == 16 && magnitude != 0) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = upper ? 'X' : 'x';
    }
    // The alternate octal form begins with a zero.
    if (conv.alternate && base == 8 && zeros == 0 && (count == 0 || digits[count - 1] != '0')) {
        zeros = 1;
    }
    const int body = prefix_length + zeros + count;
    int pad = conv.width > body ? conv.width - body : 0;
    if (!conv.left && conv.zero && conv.precision < 0) {
        zeros += pad;  // zeros fill the width after the sign and prefix
        pad = 0;
    }
    if (!conv.left) {
        out.pad(' ', pad);
    }
    out.put(prefix, static_cast<size_t>(prefix_length));
    out.pad('0', zeros);
    while (count > 0) {
        out.put(digits[--count]);
    }
    if (conv.left) {
        out.pad(' ', pad);
    }
}

void put_wide_text(output& out, const conversion& conv, const wchar_t* text, wide_to_bytes wide) {
    // Measured first (as many whole characters as the precision allows), then written.
    size_t bytes_total = 0;
    size_t characters = 0;
    for (; text[characters] != L'\0'; ++characters) {
        char bytes[wide_bytes_max];
        const size_t n = wide(text[characters], bytes);
        if (conv.precision >= 0 && bytes_total + n > static_cast<size_t>(conv.precision)) {
            break;
        }
        bytes_total += n;
    }
    const int pad =
        conv.width > static_cast<int>(bytes_total) ? conv.width - static_cast<int>(bytes_total) : 0;
    if (!conv.left) {
        out.pad(' ', pad);
    }
    for (size_t i = 0; i < characters; ++i) {
        char bytes[wide_bytes_max];
        out.put(bytes, wide(text[i], bytes));
    }
    if (conv.left) {
        out.pad(' ', pad);
    }
}

int read_number(const char*& p) {
    int n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
    }
    return n;
}

int64_t signed_argument(va_list& args, length_modifier length) {
    switch (length) {
        case hh:
            return static_cast<signed char>(va_arg(args, int));
        case h:
            return static_cast<short>(va_arg(args, int));
        case l:
            return va_arg(args, long);
        case ll:
            return va_arg(args, long long);
        case j:
            return va_arg(args, intmax_t);
        case z:
            return static_cast<ptrdiff_t>(va_arg(args, size_t));
        case t:
            return va_arg(args, ptrdiff_t);
        default:
            return va_arg(args, int);
    }
}

uint64_t unsigned_argument(va_list& args, length_modifier length) {
    switch (length) {
        case hh:
            return static_cast<unsigned char>(va_arg(args, unsigned));
        case h:
            return static_cast<unsigned short>(va_arg(args, unsigned));
        case l:
            return va_arg(args, unsigned long);
        case ll:
            return va_arg(args, unsigned long long);
        case j:
            return va_arg(args, uintmax_t);
        case z:
            return va_arg(args, size_t);
        case t:
            return static_cast<size_t>(va_arg(args, ptrdiff_t));
        default:
            return va_arg(args, unsigned);
    }
}

}  // namespace

int format(char* buffer, size_t size, const char* format, va_list arguments, wide_to_bytes wide) {
    output out(buffer, size);
    va_list args;
    va_copy(args, arguments);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        const char* start = p++;
        conversion conv;
        for (;; ++p) {
            if (*p == '-') {
                conv.left = true;
            } else if (*p == '+') {
                conv.plus = true;
            } else if (*p == ' ') {
                conv.space = true;
            } else if (*p == '#') {
                conv.alternate = true;
            } else if (*p == '0') {
                conv.zero = true;
            } else {
                break;
            }
        }
        if (*p == '*') {
            conv.width = va_arg(args, int);
            if (conv.width < 0) {
                conv.left = true;
                conv.width = -conv.width;
            }
            ++p;
        } else {
            conv.width = read_number(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                conv.precision = va_arg(args, int);
                if (conv.precision < 0) {
                    conv.precision = -1;
                }
                ++p;
            } else {
                conv.precision = read_number(p);
            }
        }
        length_modifier length = none;
        if (p[0] == 'h' && p[1] == 'h') {
            length = hh;
            p += 2;
        } else if (p[0] == 'l' && p[1] == 'l') {
            length = ll;
            p += 2;
        } else if (*p == 'h' || *p == 'l' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'L') {
            const char c = *p++;
            length = c == 'h'   ? h
                     : c == 'l' ? l
                     : c == 'j' ? j
                     : c == 'z' ? z
                     : c == 't' ? t
                                : capital_l;
        }
        const char kind = *p;
        switch (kind) {
            case '%':
                out.put('%');
                break;
            case 'd':
            case 'i': {
                const int64_t value = signed_argument(args, length);
                const uint64_t magnitude =
                    value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
                put_integer(out, conv, magnitude, value < 0, 10, false, true);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                const unsigned base = kind == 'u' ? 10 : (kind == 'o' ? 8 : 16);
                put_integer(out, conv, unsigned_argument(args, length), false, base, kind == 'X',
                            false);
                break;
            }
            case 'p': {
                conversion pointer = conv;
                pointer.alternate = true;
                const uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                put_integer(out, pointer, value, false, 16, false, false);
                break;
            }
            case 'c':
                if (length == l) {
                    const wchar_t text[2] = {static_cast<wchar_t>(va_arg(args, int)), L'\0'};
                    conversion one = conv;
                    one.precision = -1;
                    if (wide != nullptr) {
                        put_wide_text(out, one, text, wide);
                    } else {
                        out.put(start, static_cast<size_t>(p - start + 1));
                    }
                } else {
                    // A zero byte is a character of its own, not the end of a text.
                    const char c = static_cast<char>(va_arg(args, int));
                    put_field(out, conv, &c, 1);
                }
                break;
            case 's':
                if (length == l) {
                    const wchar_t* text = va_arg(args, const wchar_t*);
                    if (wide != nullptr) {
                        put_wide_text(out, conv, text != nullptr ? text : L"(null)", wide);
                    } else {
                        out.put(start, static_cast<size_t>(p - start + 1));
                    }
                } else {
                    const char* text = va_arg(args, const char*);
                    if (text == nullptr) {
                        text = "(null)";
                    }
                    size_t n = 0;
                    while (text[n] != '\0' &&
                           (conv.precision < 0 || n < static_cast<size_t>(conv.precision))) {
                        ++n;
                    }
                    put_field(out, conv, text, n);
                }
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (length == capital_l) {
                    (void)va_arg(args, long double);
                } else {
                    (void)va_arg(args, double);
                }
                out.put(start, static_cast<size_t>(p - start + 1));
                break;
            case 'n':
                (void)va_arg(args, void*);
                out.put(start, static_cast<size_t>(p - start + 1));
                break;
            default:
                // Not a conversion: written as it stands, up to where it ends.
                out.put(start, static_cast<size_t>(p - start));
                if (*p == '\0') {
                    va_end(args);
                    return out.finish();
                }
                out.put(*p);
                break;
        }
    }
    va_end(args);
    return out.finish();
}

}  // namespace rt
