// The one value shared across the run: set by SAVE of a hard disk.
#pragma once

extern bool hard_disk_save;
