// The native program's entry: runs the application object on the simulated machine's
// program module, without a command line, in a normal window.
#include "framework/CWinApp.h"

int main() {
    static char szCmdLine[] = "";
    return AfxWinMain(::GetModuleHandleA(NULL), NULL, szCmdLine, SW_SHOWNORMAL);
}
