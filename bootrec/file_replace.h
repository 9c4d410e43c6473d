// Files written whole or not at all. A file is written under a temporary name in the folder of
// its own name, each part read back and compared as it is written, and only then put in the
// place of the file of that name:
//
//   1. the new contents go to ZELKNEW.$$$ (an earlier one of that name is deleted first);
//   2. the old file, when there is one, is renamed ZELKOLD.$$$ (its attributes cleared);
//   3. ZELKNEW.$$$ is renamed to the file's name and given its attributes;
//   4. the old file is deleted ("---" over its first bytes first, when asked).
//
// A failure at any step leaves the old file under its name (steps 2 and 3 are undone); a
// program ended between steps 2 and 3 leaves both files whole under their temporary names.
// Everything from the first write to the last step is one write sequence, so that a request
// to stop waits for its end.
#pragma once

#include <cstdint>

#include "bootrec/console_dialogue.h"

constexpr const char* kNewFileName = "ZELKNEW.$$$";
constexpr const char* kOldFileName = "ZELKOLD.$$$";

struct staged_file {
    const char* name;             // the file's own name
    char fresh[kNameBufferSize];  // the new contents until step 3
    char aside[kNameBufferSize];  // the old file during the swap
    uint32_t size;                // bytes written so far
    int16_t result;               // 0, or the write_file result of the failure (1 or 3)
    bool open;                    // begun, and neither put in place nor given up
};

// Begins the file `name`. protected_file: the old file may be read-only (the program's own
// C:\VELDOR.SYS); otherwise an old file that could not be written is refused as write_file
// refuses it. Answers 0, or 1 after the failure was reported.
int16_t stage_begin(staged_file& file, const char* name, bool protected_file);
// Writes count bytes behind what was written, and reads them back. Answers 0, or 3 after the
// failure was reported; then the file is given up. Nothing happens after a failure.
int16_t stage_append(staged_file& file, const uint8_t* data, uint16_t count);
// Puts the file in place (steps 2 to 4). attributes: the file's attributes afterwards, or -1
// for those a new file gets. unmark_old: "---" over the old file's first three bytes before
// it is deleted. Answers 0, or the failure's result after it was reported.
int16_t stage_commit(staged_file& file, int attributes, bool unmark_old);
// Gives the file up: the temporary one is deleted, the old file stays.
void stage_abandon(staged_file& file);
