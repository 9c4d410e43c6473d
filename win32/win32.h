// The one place that chooses the Win32 platform: the real <windows.h> in the Windows build,
// the simulated Windows machine everywhere else. Code above this seam calls Win32 by its own
// names and never tests the platform itself.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <direct.h>
#else
#include "sim/windows.h"
#endif
