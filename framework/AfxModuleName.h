// The full path of a module's file, as GetModuleFileNameA tells it, of any length.
#pragma once

#include "framework/CString.h"

CString AfxGetModuleFileName(HINSTANCE hInstance);
