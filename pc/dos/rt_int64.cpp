// The 64-bit divisions that compiled code calls (Debian's 32-bit libgcc is 32-bit code and
// cannot be linked into a 16-bit program): shift-and-subtract on unsigned values, signs
// applied afterwards as C rounds them (quotient towards zero, remainder with the dividend's
// sign). Division by zero answers a quotient of all ones and the dividend as remainder.
#include <cstdint>

namespace {

uint64_t divide(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
    if (divisor == 0) {
        *remainder = dividend;
        return ~uint64_t{0};
    }
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = rest << 1 | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= uint64_t{1} << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

uint64_t magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

extern "C" {

uint64_t __udivdi3(uint64_t a, uint64_t b) {
    uint64_t rest;
    return divide(a, b, &rest);
}

uint64_t __umoddi3(uint64_t a, uint64_t b) {
    uint64_t rest;
    divide(a, b, &rest);
    return rest;
}

// Quotient and remainder at once, where the compiler needs both.
uint64_t __udivmoddi4(uint64_t a, uint64_t b, uint64_t* remainder) {
    uint64_t rest;
    const uint64_t quotient = divide(a, b, &rest);
    if (remainder != nullptr) {
        *remainder = rest;
    }
    return quotient;
}

int64_t __divdi3(int64_t a, int64_t b) {
    uint64_t rest;
    const uint64_t q = divide(magnitude(a), magnitude(b), &rest);
    return static_cast<int64_t>((a < 0) != (b < 0) ? 0 - q : q);
}

int64_t __moddi3(int64_t a, int64_t b) {
    uint64_t rest;
    divide(magnitude(a), magnitude(b), &rest);
    return static_cast<int64_t>(a < 0 ? 0 - rest : rest);
}

}  // extern "C"
