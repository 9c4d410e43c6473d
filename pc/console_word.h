// How the PCs read a word from standard input: blanks (space, tab, CR, LF) before it are
// skipped; it ends at the next blank or at the end of the input. A CR ends it at once, as a
// DOS keyboard sends Enter as a CR alone: nothing more is read, and an LF that a file or a
// pipe has behind the CR is dropped by the next read, of a word or of a key. An LF behind the
// word is taken with it; a space or tab is left for the next read. The word goes into buffer,
// cut to size - 1 characters and always ended by a zero (an empty string at the end of input).
// Answers the word's whole length, or -1 when the input ended before a word began.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Whether the last word read ended at a CR, whose LF may still come.
struct line_end_state {
    bool after_cr = false;
};

// next() answers the next input byte, or -1 at the end of the input; put_back(c) makes c the
// next byte again (at most one byte is put back between two reads).
template <typename Next, typename PutBack>
int read_word(char* buffer, size_t size, line_end_state& line_end, Next next, PutBack put_back) {
    auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    line_end.after_cr = false;  // an LF behind the last CR is a blank like any other here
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
        line_end.after_cr = true;
    } else if (c == ' ' || c == '\t') {
        put_back(c);
    }
    return static_cast<int>(length > INT32_MAX ? INT32_MAX : length);
}

// A key read after a word: read_key() answers the next key (or -1); an LF that follows the CR
// that ended the word is dropped and the key behind it answered.
template <typename ReadKey>
int read_key_after_word(line_end_state& line_end, ReadKey read_key) {
    const bool after_cr = line_end.after_cr;
    line_end.after_cr = false;
    int key = read_key();
    if (after_cr && key == '\n') {
        key = read_key();
    }
    return key;
}

}  // namespace pc
