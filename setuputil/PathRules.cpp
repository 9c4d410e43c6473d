#include "setuputil/PathRules.h"

#include "common/ascii_case.h"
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

const char kWhiteSpace[] = " \t\n\v\f\r";
// Characters that no file or directory name holds.
const char kNotInNames[] = "<>:\"|*?";

BOOL IsLetter(TCHAR ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The part without its trailing dots and white space, which Win32 or this program's own path
// joining would drop.
CString WithoutTrailingDotsAndBlanks(const CString& strPart) {
    int nLength = strPart.GetLength();
    while (nLength > 0) {
        TCHAR ch = strPart[nLength - 1];
        if (ch != '.' && CString(kWhiteSpace).Find(ch) < 0) {
            break;
        }
        --nLength;
    }
    return strPart.Left(nLength);
}

BOOL CanBeAName(const CString& strPart) {
    for (int i = 0; i < strPart.GetLength(); ++i) {
        TCHAR ch = strPart[i];
        if (static_cast<unsigned char>(ch) < 32 || CString(kNotInNames).Find(ch) >= 0) {
            return FALSE;
        }
    }
    return TRUE;
}

// The text as GetFullPathNameA makes it absolute and collapses it; FALSE when it cannot.
BOOL FullPath(const CString& strPath, CString& strFull) {
    char szFull[MAX_PATH] = "";
    LPSTR pszFilePart = NULL;
    DWORD dwLength = GetFullPathNameA(strPath, MAX_PATH, szFull, &pszFilePart);
    if (dwLength == 0 || dwLength >= MAX_PATH) {
        return FALSE;
    }
    strFull = CString(szFull, static_cast<int>(dwLength));
    return TRUE;
}

// A path that names its drive or share itself: X:\... or \\server\share...; the device
// forms \\?\X:\ and \\?\UNC\server\share are taken as the plain paths they name.
BOOL TakeFullyQualified(const CString& strText, CString& strPath) {
    CString strSlashed(strText);
    for (int i = 0; i < strSlashed.GetLength(); ++i) {
        if (strSlashed[i] == '/') {
            strSlashed.SetAt(i, '\\');
        }
    }
    if (strSlashed.Left(4) == "\\\\?\\" || strSlashed.Left(4) == "\\\\.\\") {
        CString strRest = strSlashed.Mid(4);
        if (strRest.Left(4).CompareNoCase("UNC\\") == 0) {
            strSlashed = "\\\\" + strRest.Mid(4);
        } else if (strRest.GetLength() >= 3 && IsLetter(strRest[0]) && strRest[1] == ':' &&
                   strRest[2] == '\\') {
            strSlashed = strRest;
        } else {
            return FALSE;
        }
    }
    BOOL bDrive = strSlashed.GetLength() >= 3 && IsLetter(strSlashed[0]) && strSlashed[1] == ':' &&
                  strSlashed[2] == '\\';
    BOOL bShare =
        strSlashed.Left(2) == "\\\\" && strSlashed.GetLength() > 2 && strSlashed[2] != '\\';
    if (!bDrive && !bShare) {
        return FALSE;
    }
    strPath = strSlashed;
    return TRUE;
}

// Splits a full path into its root (X:\ or \\server\share\) and its parts.
BOOL SplitFullPath(const CString& strFull, CString& strRoot, CStringList& lstParts) {
    int nStart = 0;
    BOOL bShare = strFull.Left(2) == "\\\\";
    CStringList lstRootParts;
    if (bShare) {
        nStart = 2;
    } else {
        strRoot = strFull.Left(3);
        strRoot.SetAt(0, ascii_upper(strRoot[0]));
        nStart = 3;
    }
    CString strRest = strFull.Mid(nStart) + "\\";
    int nRootParts = bShare ? 2 : 0;
    while (!strRest.IsEmpty()) {
        int nSeparator = strRest.Find('\\');
        CString strPart = strRest.Left(nSeparator);
        strRest = strRest.Mid(nSeparator + 1);
        if (strPart.IsEmpty() && strRest.IsEmpty()) {
            break;  // the trailing backslash
        }
        CString strBare = WithoutTrailingDotsAndBlanks(strPart);
        if (strBare.IsEmpty() || !CanBeAName(strBare)) {
            return FALSE;
        }
        if (nRootParts > 0) {
            lstRootParts.AddTail(strBare);
            --nRootParts;
        } else {
            lstParts.AddTail(strBare);
        }
    }
    if (bShare) {
        if (lstRootParts.GetCount() < 2) {
            return FALSE;  // a server without a share names no folder
        }
        POSITION pos = lstRootParts.GetHeadPosition();
        strRoot = "\\\\" + lstRootParts.GetNext(pos);
        strRoot += "\\" + lstRootParts.GetNext(pos) + "\\";
    }
    return TRUE;
}

// Puts each existing part in its long name and stored case; FALSE when one of them is a link
// or a file.
BOOL UseLongNames(const CString& strRoot, CStringList& lstParts) {
    CString strSoFar(strRoot);
    POSITION pos = lstParts.GetHeadPosition();
    while (pos != NULL) {
        POSITION posPart = pos;
        CString strPart = lstParts.GetNext(pos);
        CString strPath = strSoFar + strPart;
        WIN32_FIND_DATAA data;
        HANDLE hFind = FindFirstFileA(strPath, &data);
        if (hFind == INVALID_HANDLE_VALUE) {
            return TRUE;  // the rest does not exist: its names stay as written
        }
        FindClose(hFind);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return FALSE;
        }
        lstParts.SetAt(posPart, CString(data.cFileName));
        strSoFar += CString(data.cFileName) + "\\";
    }
    return TRUE;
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

BOOL MakeCanonicalDir(const CString& strDir, CString& strCanonical) {
    CString strText(strDir);
    strText.TrimLeft();
    strText.TrimRight();
    CString strQualified;
    if (!TakeFullyQualified(strText, strQualified)) {
        return FALSE;
    }
    CString strFull;
    if (!FullPath(strQualified, strFull)) {
        return FALSE;
    }
    CString strRoot;
    CStringList lstParts;
    if (!SplitFullPath(strFull, strRoot, lstParts) || !UseLongNames(strRoot, lstParts)) {
        return FALSE;
    }
    CString strResult(strRoot);
    POSITION pos = lstParts.GetHeadPosition();
    while (pos != NULL) {
        strResult += lstParts.GetNext(pos) + "\\";
    }
    // The form must be one that Win32 leaves as it is, or the two could still disagree.
    CString strAgain;
    if (!FullPath(strResult, strAgain) || strAgain != strResult) {
        return FALSE;
    }
    // A folder that the system reaches through a link somewhere on its way is not this one.
    if (CanTellFinalPaths() && GetFileAttributesA(strResult) != INVALID_FILE_ATTRIBUTES) {
        CString strFinal;
        if (!GetFinalPath(strResult, strFinal) || !IsSameOrInside(strFinal, strResult) ||
            !IsSameOrInside(strResult, strFinal)) {
            return FALSE;
        }
    }
    strCanonical = strResult;
    return TRUE;
}
