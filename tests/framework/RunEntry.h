// Runs the framework's entry, AfxWinMain, as the program's WinMain would: with this module,
// an empty command line and a normal show state. Answers what the application's run answered.
#pragma once

#include "framework/afxwin.h"

inline int RunEntry() {
    static char szCmdLine[] = "";
    return AfxWinMain(GetModuleHandleA(NULL), NULL, szCmdLine, SW_SHOWNORMAL);
}
