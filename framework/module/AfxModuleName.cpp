#include "framework/AfxModuleName.h"

CString AfxGetModuleFileName(HINSTANCE hInstance) {
    CString strPath;
    // GetModuleFileNameA cuts a path that does not fit: grow until it leaves room spare.
    for (DWORD dwSize = MAX_PATH;; dwSize *= 2) {
        const DWORD dwLen =
            ::GetModuleFileNameA(hInstance, strPath.GetBuffer(static_cast<int>(dwSize)), dwSize);
        if (dwLen < dwSize) {
            strPath.ReleaseBuffer(static_cast<int>(dwLen));
            return strPath;
        }
    }
}
