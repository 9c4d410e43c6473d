// The memory and string functions of the C library that the programs and their compilers call,
// for the two run-times that carry no C library (VL95UNST.EXE's and the DOS PC's). Built
// without built-ins and without loop-to-call rewriting, so that these loops do not become
// calls to themselves. Only the compiler's freestanding headers are included.
#include <stddef.h>

extern "C" {

// Copies upwards one byte at a time. The ranges must not overlap with the destination above the
// source: copying "abcd" one place up would smear the first byte and give "aaaa". Use memmove for
// such a case.
void* memcpy(void* to, const void* from, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (count-- > 0) {
        *d++ = *s++;
    }
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    // With the destination below the source, going upwards reads each source byte before it is
    // overwritten.
    if (d < s) {
        while (count-- > 0) {
            *d++ = *s++;
        }
    } else {
        // Otherwise it copies from the top down. The test has already lowered count, so the
        // indexes run from count - 1 to 0 and stay in range.
        while (count-- > 0) {
            d[count] = s[count];
        }
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    while (count-- > 0) {
        *d++ = static_cast<unsigned char>(value);
    }
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++p, ++q) {
        if (*p != *q) {
            // The bytes compare as unsigned, so 0x80 ranks above 0x7F whether plain char is signed
            // or not.
            return *p < *q ? -1 : 1;
        }
    }
    return 0;
}

void* memchr(const void* where, int value, size_t count) {
    const auto* p = static_cast<const unsigned char*>(where);
    for (; count > 0; --count, ++p) {
        // The value is narrowed to a byte first, so -1 finds 0xFF.
        if (*p == static_cast<unsigned char>(value)) {
            return const_cast<unsigned char*>(p);
        }
    }
    return nullptr;
}

size_t strlen(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    return n;
}

int strcmp(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    // Testing the end of one string is enough: if the other ends first, the bytes differ and the
    // loop stops.
    while (*p != '\0' && *p == *q) {
        ++p;
        ++q;
    }
    return *p == *q ? 0 : (*p < *q ? -1 : 1);
}

int strncmp(const char* a, const char* b, size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++p, ++q) {
        if (*p != *q) {
            return *p < *q ? -1 : 1;
        }
        // The bytes are equal here, so a zero ends both strings and nothing beyond it may be read.
        if (*p == '\0') {
            break;
        }
    }
    return 0;
}

char* strchr(const char* text, int value) {
    for (;; ++text) {
        // The match is tested before the end, so searching for 0 gives the closing zero's address
        // and not nullptr.
        if (*text == static_cast<char>(value)) {
            return const_cast<char*>(text);
        }
        if (*text == '\0') {
            return nullptr;
        }
    }
}

char* strrchr(const char* text, int value) {
    const char* last = nullptr;
    for (;; ++text) {
        // As in strchr, this order lets a search for 0 find the closing zero.
        if (*text == static_cast<char>(value)) {
            last = text;
        }
        if (*text == '\0') {
            return const_cast<char*>(last);
        }
    }
}

char* strstr(const char* text, const char* part) {
    const size_t n = strlen(part);
    for (const char* at = text;; ++at) {
        // An empty part has n = 0, which matches at once and gives text itself. Near the end,
        // strncmp stops at text's closing zero.
        if (strncmp(at, part, n) == 0) {
            return const_cast<char*>(at);
        }
        if (*at == '\0') {
            return nullptr;
        }
    }
}

char* strcpy(char* to, const char* from) {
    char* d = to;
    while ((*d++ = *from++) != '\0') {
    }
    return to;
}

char* strncpy(char* to, const char* from, size_t count) {
    size_t i = 0;
    for (; i < count && from[i] != '\0'; ++i) {
        to[i] = from[i];
    }
    // Fills the rest with zeros. When from has count or more characters no closing zero is
    // written: "abcd" with count 3 leaves just "abc".
    for (; i < count; ++i) {
        to[i] = '\0';
    }
    return to;
}

char* strcat(char* to, const char* from) {
    // The copy starts on to's closing zero, which is overwritten, and brings its own.
    strcpy(to + strlen(to), from);
    return to;
}

}  // extern "C"
