// Console dialogue: yes/no questions, file names, banner, usage pages, failure notice.
#pragma once

#include <cstddef>

constexpr size_t kNameBufferSize = 256;  // 255 characters and a terminating zero

// Prints printf-style text to standard output.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints printf-style text to standard error.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 'Y' or 'N'; any other key ends the program with status 1.
char ask_yes_no(const char* prompt);
// Fills buffer (at least kNameBufferSize bytes) with an upper-cased name that names no
// existing file or that the user agreed to overwrite; returns buffer.
char* ask_file_name(char* buffer);
void show_banner();
// Reads one word from standard input (leading blanks, tabs and line ends skipped; it ends at
// the next one) into buffer (at least kNameBufferSize bytes), as typed. When the input has
// ended, or the word is longer than 255 characters, prints why and ends with status 1.
char* read_word(char* buffer);
// Upper-cases the letters a to z of text in place; returns text.
char* upper_case(char* text);
[[noreturn]] void show_usage();
[[noreturn]] void show_failure_notice();
