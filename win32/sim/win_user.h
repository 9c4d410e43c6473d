// USER32 and GDI32 of the simulated machine: windows, dialogs, message boxes, resources.
#pragma once

#include "win32/sim/win_types.h"
