#include "setuputil/FinalPath.h"

#include "win32/win32.h"

namespace {

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);

FinalPathFunction LookUpFinalPathFunction() {
    HMODULE hKernel = GetModuleHandleA("KERNEL32.DLL");
    if (hKernel == NULL) {
        return NULL;
    }
    FARPROC pProc = GetProcAddress(hKernel, "GetFinalPathNameByHandleA");
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<FinalPathFunction>(reinterpret_cast<void (*)()>(pProc));
}

CString WithoutTrailingBackslash(const CString& strPath) {
    CString strResult(strPath);
    while (strResult.GetLength() > 0 && strResult[strResult.GetLength() - 1] == '\\') {
        strResult = strResult.Left(strResult.GetLength() - 1);
    }
    return strResult;
}

}  // namespace

BOOL CanTellFinalPaths() {
    return LookUpFinalPathFunction() != NULL;
}

BOOL GetFinalPath(const CString& strPath, CString& strFinal) {
    if (LookUpFinalPathFunction() == NULL) {
        return FALSE;
    }
    // No data access: the handle only names the file or directory, and never stands in the
    // way of anyone else.
    HANDLE hFile = CreateFileA(strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL bFound = GetFinalPathOfHandle(hFile, strFinal);
    CloseHandle(hFile);
    return bFound;
}

BOOL GetFinalPathOfHandle(HANDLE hEntry, CString& strFinal) {
    FinalPathFunction pFinalPath = LookUpFinalPathFunction();
    if (pFinalPath == NULL) {
        return FALSE;
    }
    char szFinal[MAX_PATH + 8] = "";
    DWORD dwLength = pFinalPath(hEntry, szFinal, sizeof(szFinal), 0);
    if (dwLength == 0 || dwLength >= sizeof(szFinal)) {
        return FALSE;
    }
    CString strText(szFinal, static_cast<int>(dwLength));
    if (strText.Left(8).CompareNoCase("\\\\?\\UNC\\") == 0) {
        strText = "\\\\" + strText.Mid(8);
    } else if (strText.Left(4) == "\\\\?\\") {
        strText = strText.Mid(4);
    } else {
        return FALSE;
    }
    strFinal = WithoutTrailingBackslash(strText);
    return TRUE;
}

BOOL IsSameOrInside(const CString& strPath, const CString& strFolder) {
    CString strInner = WithoutTrailingBackslash(strPath);
    CString strOuter = WithoutTrailingBackslash(strFolder);
    strInner.MakeUpper();
    strOuter.MakeUpper();
    if (strOuter.IsEmpty()) {
        return FALSE;
    }
    if (strInner == strOuter) {
        return TRUE;
    }
    CString strPrefix = strOuter + "\\";
    return strInner.Left(strPrefix.GetLength()) == strPrefix;
}
