// The bare PC's console as its command prompt uses it too.
#pragma once

#include <cstddef>

namespace pc::bare {

// Reads one line from the keyboard as DOS reads a line from the console: typed keys are
// echoed, Backspace takes back the last character, Esc the whole line, a full line refuses
// more with a beep, and Enter ends it (echoed as a line end, not stored). Stores at most
// `size` - 1 characters and a terminating zero. Answers the length, or -1 when Ctrl-C was
// typed (echoed as ^C and a line end).
int read_line(char* line, size_t size);

// Writes a zero-terminated text to the console.
void write_text(const char* text);

}  // namespace pc::bare
