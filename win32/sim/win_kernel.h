// KERNEL32 and ADVAPI32 of the simulated machine: files, registry, processes, time.
#pragma once

#include "win32/sim/win_types.h"
