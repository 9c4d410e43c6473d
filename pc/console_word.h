// How both PCs read a word from standard input: blanks (space, tab, CR, LF) before it are
// skipped; it ends at the next blank or at the end of the input; a CR, LF or CR LF behind it
// is taken with it, a space or tab is left for the next read. The word goes into buffer, cut
// to size - 1 characters and always ended by a zero (an empty string at the end of input).
// Answers the word's whole length, or -1 when the input ended before a word began.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// next() answers the next input byte, or -1 at the end of the input; put_back(c) makes c the
// next byte again (at most one byte is put back between two reads).
template <typename Next, typename PutBack>
int read_word(char* buffer, size_t size, Next next, PutBack put_back) {
    auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    int c = next();
    while (c >= 0 && blank(c)) {
        c = next();
    }
    if (size > 0) {
        buffer[0] = '\0';
    }
    if (c < 0) {
        return -1;
    }
    size_t length = 0;
    while (c >= 0 && !blank(c)) {
        if (length + 1 < size) {
            buffer[length] = static_cast<char>(c);
        }
        ++length;
        c = next();
    }
    if (size > 0) {
        buffer[length + 1 < size ? length : size - 1] = '\0';
    }
    if (c == '\r') {
        const int after = next();
        if (after >= 0 && after != '\n') {
            put_back(after);
        }
    } else if (c == ' ' || c == '\t') {
        put_back(c);
    }
    return static_cast<int>(length > INT32_MAX ? INT32_MAX : length);
}

}  // namespace pc
