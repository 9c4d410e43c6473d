// The hosted PC's file-system engine: the mtools programs, run as child processes on a FAT
// volume of a disk image ("-i image@@offset").
#pragma once

#include <string>
#include <vector>

#include "pc/host/host_machine.h"

namespace pc::host {

struct MtoolsRun {
    bool started = false;  // false: the program could not be run at all (not installed)
    int status = -1;       // its exit status; 0 = success
    std::string out;       // its standard output, unless it went to `output_fd`
    std::string err;       // its standard error
};

// Runs the mtools program `program` (such as "mcopy") with "-i <volume>" and `arguments`.
// The child sees the volume's image as /dev/fd/3, `source_fd` (when not -1) as /dev/fd/4,
// and writes its standard output to `output_fd` when that is not -1. Its environment is its
// own: no configuration of the user's, checks relaxed for images made by other tools, no
// long names, the C locale. Waits for the child's end.
//
// The programs are found on PATH once per process. The answers of the queries that change
// nothing (minfo, mdir and mattrib without attributes to set, with their output captured) are
// kept and given again for the same question until a change drops them: a run of a program
// that changes files (mcopy into the image, mattrib setting attributes, mren, mdel) drops all
// but those of minfo that show only a boot sector (a FAT12 or FAT16 volume's); a run of any
// other program, or forget_mtools_answers(), drops them all. Reading a file out of the image
// (mcopy to `output_fd`) changes nothing and drops none.
MtoolsRun run_mtools(const char* program, const FatVolume& volume,
                     const std::vector<std::string>& arguments, int source_fd = -1,
                     int output_fd = -1);

// Drops the kept answers that `change` may have made stale; called whenever a disk image may
// have changed (a write through the BIOS or from outside, a machine closed).
void forget_mtools_answers(ImageChange change = ImageChange::anything);

// How many mtools programs this process has started (for tests of the kept answers).
int mtools_started();

}  // namespace pc::host
