/*
 * Removes a single file or link by name without touching what a link leads to, and changes open
 * files through their handles. RemoveEntryItself reads the attributes at the path and refuses
 * plain folders. It then deletes by path on systems without the handle calls; elsewhere it opens
 * the entry as itself, has IsHandleAtPath compare final paths, marks the entry for deletion and
 * closes it. Deleting, renaming and setting attributes all pass through SetInformation, which
 * looks the system call up on each use and leaves its error in GetLastError.
 */
#include "setuputil/EntryByHandle.h"

#include <cstring>

#include "setuputil/CStringEx.h"
#include "setuputil/FinalPath.h"
#include "win32/win32.h"

namespace {

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SetInformationFunction)(HANDLE, int, LPVOID, DWORD);

// The class numbers and records of SetFileInformationByHandle, as the system declares them.
const int kBasicClass = 0;
const int kRenameClass = 3;
const int kDispositionClass = 4;
struct DispositionRecord {
    BYTE bDelete;
};
struct BasicRecord {
    LONGLONG times[4];  // 0: unchanged
    DWORD dwAttributes;
};
// The new name in UTF-16 code units, "\\??\\" and the full path.
struct RenameRecord {
    // Stays 0 in RenameThroughHandle, so a rename onto an existing name fails instead of replacing
    // that file.
    DWORD dwReplaceIfExists;
    HANDLE hRootDirectory;
    DWORD cbName;
    WORD szName[MAX_PATH + 8];
};

// The generic function type converts to any other.
template <typename Function>
Function LookUpKernelFunction(LPCSTR pszName) {
    // KERNEL32 is already loaded in the process, so nothing has to be released. A static import
    // would keep the program from starting on a system that lacks the function.
    HMODULE hKernel = GetModuleHandleA("KERNEL32.DLL");
    if (hKernel == NULL) {
        return NULL;
    }
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(hKernel, pszName)));
}

BOOL FinalPathOfHandle(HANDLE hFile, CString& strFinal) {
    FinalPathFunction pFinalPath =
        LookUpKernelFunction<FinalPathFunction>("GetFinalPathNameByHandleA");
    if (pFinalPath == NULL) {
        return FALSE;
    }
    char szFinal[MAX_PATH + 8] = "";
    DWORD dwLength = pFinalPath(hFile, szFinal, sizeof(szFinal), 0);
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed. A result of 268 or more therefore means that szFinal holds no
    // path.
    if (dwLength == 0 || dwLength >= sizeof(szFinal)) {
        return FALSE;
    }
    CString strText(szFinal, static_cast<int>(dwLength));
    // The longer prefix is tested first because it begins with the shorter one: \\?\UNC\SRV\DIR
    // becomes \\SRV\DIR, and \\?\C:\DIR becomes C:\DIR.
    if (strText.Left(8).CompareNoCase("\\\\?\\UNC\\") == 0) {
        strFinal = "\\\\" + strText.Mid(8);
    } else if (strText.Left(4) == "\\\\?\\") {
        strFinal = strText.Mid(4);
    } else {
        return FALSE;
    }
    return TRUE;
}

// The final path the entry at strPath has when it is no link: its folder's final path and
// its own name.
BOOL ExpectedFinalPath(const CString& strPath, CString& strExpected) {
    // Only the folder is resolved and the last name is added as given. With C:\L leading to D:\R,
    // C:\L\A.TXT gives D:\R\A.TXT: links higher up are accepted, a followed link in the last part
    // is not.
    CStringEx strWhole(strPath);
    CStringEx strFolder;
    CStringEx strName;
    strWhole.GetDirectory(strFolder);
    strWhole.GetFileName(strName);
    CString strFolderFinal;
    if (strName.IsEmpty() || !GetFinalPath(strFolder, strFolderFinal)) {
        return FALSE;
    }
    strExpected = strFolderFinal + "\\" + strName;
    return TRUE;
}

BOOL SetInformation(HANDLE hFile, int nClass, LPVOID pRecord, DWORD cbRecord) {
    SetInformationFunction pSetInformation =
        LookUpKernelFunction<SetInformationFunction>("SetFileInformationByHandle");
    if (pSetInformation == NULL) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return pSetInformation(hFile, nClass, pRecord, cbRecord);
}

BOOL MarkForDeletion(HANDLE hFile) {
    DispositionRecord record = {1};
    return SetInformation(hFile, kDispositionClass, &record, sizeof(record));
}

}  // namespace

BOOL CanRemoveByHandle() {
    return LookUpKernelFunction<FinalPathFunction>("GetFinalPathNameByHandleA") != NULL &&
           LookUpKernelFunction<SetInformationFunction>("SetFileInformationByHandle") != NULL;
}

BOOL IsHandleAtPath(HANDLE hFile, const CString& strPath) {
    if (!CanTellFinalPaths()) {
        return TRUE;
    }
    CString strExpected;
    CString strFinal;
    if (!ExpectedFinalPath(strPath, strExpected) || !FinalPathOfHandle(hFile, strFinal)) {
        return FALSE;
    }
    return strFinal.CompareNoCase(strExpected) == 0;
}

BOOL IsSameFileAtPath(HANDLE hFile, const CString& strPath) {
    // Access 0 asks only for metadata. The reparse flag is left out on purpose: this open follows
    // links, since the question is which file the name leads to.
    HANDLE hAgain = CreateFileA(strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hAgain == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BY_HANDLE_FILE_INFORMATION open = {};
    BY_HANDLE_FILE_INFORMATION again = {};
    BOOL bSame =
        GetFileInformationByHandle(hFile, &open) && GetFileInformationByHandle(hAgain, &again) &&
        open.dwVolumeSerialNumber == again.dwVolumeSerialNumber &&
        open.nFileIndexHigh == again.nFileIndexHigh && open.nFileIndexLow == again.nFileIndexLow;
    CloseHandle(hAgain);
    return bSame;
}

EntryRemoval RemoveEntryItself(const CString& strPath, BOOL& bLink, DWORD& dwError) {
    bLink = FALSE;
    dwError = 0;
    DWORD dwAttributes = GetFileAttributesA(strPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        // dwError keeps the system's code even when the answer is entryAbsent, so callers must go
        // by the result and not by dwError alone.
        dwError = GetLastError();
        // A link whose target is missing reports nothing either; the exclusive create that
        // follows a removal finds it.
        return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ? entryAbsent
                                                                                  : entryFailed;
    }
    bLink = (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A link to a folder carries both bits (0x410) and goes on to be removed as a link; a plain
    // folder (0x10) stops here.
    if ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) && !bLink) {
        return entryRefused;
    }
    if (!CanRemoveByHandle()) {
        // No links on such a system: a name that reports one is left alone.
        if (bLink) {
            return entryRefused;
        }
        if (!DeleteFileA(strPath)) {
            dwError = GetLastError();
            return entryFailed;
        }
        return entryRemoved;
    }
    // The reparse flag opens a link instead of its target, and the backup flag is what lets a link
    // to a folder be opened at all.
    HANDLE hEntry =
        CreateFileA(strPath, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hEntry == INVALID_HANDLE_VALUE) {
        dwError = GetLastError();
        return entryFailed;
    }
    if (!IsHandleAtPath(hEntry, strPath)) {
        // The open reached something else: a link the system follows even when asked not to
        // (Wine's links to Unix files). Deleting through it would delete its target.
        CloseHandle(hEntry);
        bLink = TRUE;
        return entryRefused;
    }
    BOOL bMarked = MarkForDeletion(hEntry);
    if (!bMarked) {
        // Read before CloseHandle, which may overwrite the last error.
        dwError = GetLastError();
    }
    CloseHandle(hEntry);
    if (!bMarked) {
        return entryFailed;
    }
    // The mark takes effect only once the handle is closed, so the name is asked for again
    // afterwards; if it still shows attributes, the removal counts as failed.
    if (GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES) {
        dwError = ERROR_ACCESS_DENIED;
        return entryFailed;
    }
    return entryRemoved;
}

BOOL DeleteThroughHandle(HANDLE hFile) {
    return MarkForDeletion(hFile);
}

BOOL RenameThroughHandle(HANDLE hFile, const CString& strNewPath) {
    CString strName = "\\?\?\\" + strNewPath;
    WCHAR szWide[MAX_PATH + 8];
    // The length is passed, so no terminator is converted or counted. A name that does not fit the
    // buffer gives 0 and ends as ERROR_INVALID_NAME.
    int nUnits = MultiByteToWideChar(CP_ACP, 0, strName, strName.GetLength(), szWide, MAX_PATH + 8);
    if (nUnits <= 0) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    RenameRecord record;
    std::memset(&record, 0, sizeof(record));
    for (int nUnit = 0; nUnit < nUnits; ++nUnit) {
        record.szName[nUnit] = static_cast<WORD>(szWide[nUnit]);
    }
    // The length is in bytes: C:\A.TXT with its four-character prefix is 12 units, thus 24.
    record.cbName = static_cast<DWORD>(nUnits) * sizeof(WORD);
    return SetInformation(hFile, kRenameClass, &record, sizeof(record));
}

BOOL SetAttributesThroughHandle(HANDLE hFile, DWORD dwAttributes) {
    BasicRecord record;
    std::memset(&record, 0, sizeof(record));
    // No attributes at all would mean "unchanged": a file without any is a normal one.
    record.dwAttributes = dwAttributes != 0 ? dwAttributes : FILE_ATTRIBUTE_NORMAL;
    return SetInformation(hFile, kBasicClass, &record, sizeof(record));
}
