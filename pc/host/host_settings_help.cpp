// The hosted PC's settings in brief, for the help screen.
#include "pc/host/host_settings_help.h"

namespace pc::host {

// Only the header's extern declaration gives this const array external linkage, so the include
// above must stay. The adjacent literals join into one string, and each piece carries its own line
// end. Because the header gives no length, other files cannot use sizeof here and must go by the
// terminating zero.
const char kSettingsHelp[] =
    "Settings of this PC (environment; nothing else is configured):\n"
    "ZELKARD_FLOPPY0 ... ZELKARD_FLOPPY3    raw diskette image in floppy unit 0 (A:)\n"
    "                                       ... 3; its size gives its format\n"
    "ZELKARD_FLOPPYn_DRIVE                  the drive: 360K, 1.2M, 720K, 1.44M or\n"
    "                                       2.88M (default: the image's format)\n"
    "ZELKARD_HARDDISK1 ... ZELKARD_HARDDISK4\n"
    "                                       raw image or block device as BIOS drive\n"
    "                                       80h ... 83h, numbered without gaps\n"
    "ZELKARD_HARDDISKn_CHS                  geometry, cylinders/heads/sectors\n"
    "ZELKARD_DRIVE_L                        host folder that is DOS drive L:\n"
    "ZELKARD_DRIVE_L_CLUSTER                its cluster size in bytes (default 2048)\n"
    "ZELKARD_DOS_VERSION                    DOS version (default 6.22)\n"
    "ZELKARD_BOOT_DRIVE                     drive DOS was started from (default C:,\n"
    "                                       else A:); also the current drive\n"
    "A: and B: are the diskettes, C:, D:, ... the FAT partitions of the hard disks\n"
    "(mtools reads them). --help and -h show this help too. See zelkard(1).\n";

// The null entry lets a reader walk the list without a count, so a new word goes in before it, in
// capitals like the others.
const char* const kHelpWords[] = {"--HELP", "-H", nullptr};

}  // namespace pc::host
