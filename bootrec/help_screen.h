// The help screen: every command with its words and what it writes, on one screen.
#pragma once

// What a platform adds to the help: further words that ask for it (beside "/?") and its own
// settings, printed after the commands. Either may be null.
struct platform_help {
    const char* const* words;  // a list ended by a null entry
    const char* settings;
};

// True when `word` (upper-cased) asks for the help screen on this platform.
bool is_help_word(const char* word, const platform_help* platform);

// Prints the help screen and the platform's settings; ends the program with status 0 and
// waits for nothing.
[[noreturn]] void show_help(const platform_help* platform);
