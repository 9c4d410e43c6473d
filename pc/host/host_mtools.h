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
// nothing (minfo, and mdir with its output captured) are kept and given again for the same
// question until the next change: any other program run, or forget_mtools_answers().
MtoolsRun run_mtools(const char* program, const FatVolume& volume,
                     const std::vector<std::string>& arguments, int source_fd = -1,
                     int output_fd = -1);

// Drops the kept answers; called whenever a disk image may have changed (a write through the
// BIOS or from outside, a machine closed).
void forget_mtools_answers();

}  // namespace pc::host
