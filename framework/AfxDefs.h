// The framework's basic names: the text types of a byte-string (non-Unicode) build, the list
// position type and the markers MFC-style declarations use. Everything else comes from Win32.
#pragma once

#include "win32/win32.h"

// Text is bytes in the system's code page; no wide characters anywhere.
typedef char TCHAR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
#ifndef _T
#define _T(x) x
#endif

// A place in a list: opaque to callers, NULL before the first and after the last element.
struct AfxPositionTag {};
typedef AfxPositionTag* POSITION;

// Marks message handlers in class declarations; it expands to nothing.
#ifndef afx_msg
#define afx_msg
#endif
