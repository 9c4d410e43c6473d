// The native build's stand-in while the simulated machine serves no GetModuleFileNameA:
// the program module has no file name, so a CWinApp built without a name gets an empty one.
// The programs never show that name.
#include "framework/AfxModuleName.h"

CString AfxGetModuleFileName(HINSTANCE /*hInstance*/) {
    return CString();
}
