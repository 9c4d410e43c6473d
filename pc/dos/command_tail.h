// The words of a DOS command tail, as a DOS C run-time splits them for main: blanks and tabs
// separate words, double quotes group (and are dropped), the tail ends at its CR or zero.
#pragma once

namespace pc::dos {

// A tail of 127 characters holds at most 64 words.
constexpr int kMostWords = 64;

// DOS hands a program at most 126 characters of its command line (and a CR) and cuts a longer
// line there without a word; a tail of that length may therefore have lost its end.
constexpr unsigned kLongestWholeTail = 125;

// Whether a tail of `length` characters (the PSP's length byte) is known to be whole.
constexpr bool command_tail_whole(unsigned length) {
    return length <= kLongestWholeTail;
}

// Copies the words of `tail` into `words` (room for the tail's length + 2 bytes), each ended
// by a zero, and points argv[0..] at them; answers how many there are (at most kMostWords).
inline int split_command_tail(const char* tail, char* words, char** argv) {
    int count = 0;
    const char* c = tail;
    char* out = words;
    for (;;) {
        while (*c == ' ' || *c == '\t') {
            ++c;
        }
        if (*c == '\0' || *c == '\r' || count == kMostWords) {
            return count;
        }
        argv[count++] = out;
        bool quoted = false;
        while (*c != '\0' && *c != '\r' && (quoted || (*c != ' ' && *c != '\t'))) {
            if (*c == '"') {
                quoted = !quoted;
            } else {
                *out++ = *c;
            }
            ++c;
        }
        *out++ = '\0';
    }
}

}  // namespace pc::dos
