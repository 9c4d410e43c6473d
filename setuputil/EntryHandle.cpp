/*
 * Changes and deletes files and directories through open handles, so that the object checked is
 * the object changed. CEntryHandle owns one handle, asks KERNEL32 where it lies and NTDLL to set
 * attributes or delete, and keeps the error of its last failure. RemoveEntryByHandle runs it in a
 * fixed order: open, compare the final path, read the attributes, clear read-only, delete, close.
 * The free functions after it work on a path or a caller's handle through
 * SetFileInformationByHandle and report by GetLastError, except RemoveEntryItself, which fills
 * dwError.
 */
#include "setuputil/EntryHandle.h"

#include <cstring>

#include "setuputil/CStringEx.h"
#include "setuputil/PathRules.h"
#include "win32/win32.h"

namespace {

typedef LONG(WINAPI* SetInformationFileFunction)(HANDLE, void*, void*, ULONG, int);

const int kFileBasicInformation = 4;
const int kFileDispositionInformation = 13;

// FILE_BASIC_INFORMATION: four 64-bit times (0 leaves each as it is), the attributes at
// offset 32, and the padding to its 8-byte alignment (40 bytes).
struct BasicInformation {
    DWORD dwTimes[8];
    DWORD dwAttributes;
    DWORD dwPadding;
};
// The size is handed to the system as the record's length, so the layout must not drift: 32 bytes
// of times, 4 of attributes and 4 of padding.
static_assert(sizeof(BasicInformation) == 40, "FILE_BASIC_INFORMATION layout");

// IO_STATUS_BLOCK: a status (or pointer) and a count.
struct IoStatusBlock {
    // The system call must have a block to write to, but SetInformation judges by the returned
    // status alone.
    void* pStatus;
    ULONG_PTR nInformation;
};

// A system library's function, or NULL; through the generic function type, which converts to
// any other.
template <typename Function>
Function LookUpFunction(LPCSTR pszModule, LPCSTR pszName) {
    // This finds only a library that is already loaded and takes no reference on it, so there is
    // nothing to free.
    HMODULE hModule = GetModuleHandleA(pszModule);
    if (hModule == NULL) {
        return NULL;
    }
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, pszName)));
}

SetInformationFileFunction LookUpSetInformation() {
    return LookUpFunction<SetInformationFileFunction>("NTDLL.DLL", "NtSetInformationFile");
}

// The Win32 error a failed NTSTATUS of these calls stands for.
DWORD ErrorOfStatus(LONG nStatus) {
    // Error statuses have the top bit set and are negative as a LONG; the cast lets them match the
    // unsigned labels. A status not listed becomes ERROR_GEN_FAILURE, and its exact value is lost
    // to the caller.
    switch (static_cast<DWORD>(nStatus)) {
        case 0xC0000101u:  // directory not empty
            return ERROR_DIR_NOT_EMPTY;
        case 0xC0000121u:  // cannot delete (read-only, a running program)
        case 0xC0000022u:  // access denied
            return ERROR_ACCESS_DENIED;
        case 0xC0000043u:  // sharing violation
            return ERROR_SHARING_VIOLATION;
        case 0xC0000034u:  // object name not found
            return ERROR_FILE_NOT_FOUND;
        default:
            return ERROR_GEN_FAILURE;
    }
}

typedef BOOL(WINAPI* SetInformationByHandleFunction)(HANDLE, int, LPVOID, DWORD);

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
    DWORD dwReplaceIfExists;
    // Left NULL, because the new name is a full path and not relative to an open folder.
    HANDLE hRootDirectory;
    DWORD cbName;
    // Has as many units as the buffer the name is converted in, so copying cannot overrun it. The
    // record is passed at full size, and cbName tells how much of the name counts.
    WORD szName[MAX_PATH + 8];
};

// The final path the entry at strPath has when it is no link: its folder's final path and
// its own name.
BOOL ExpectedFinalPath(const CString& strPath, CString& strExpected) {
    // The last name is not resolved, only its folder. A path that ends without a name, or whose
    // folder cannot be resolved, has no expected place and gives FALSE.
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

BOOL SetInformationByHandle(HANDLE hFile, int nClass, LPVOID pRecord, DWORD cbRecord) {
    SetInformationByHandleFunction pSetInformation = LookUpFunction<SetInformationByHandleFunction>(
        "KERNEL32.DLL", "SetFileInformationByHandle");
    if (pSetInformation == NULL) {
        // Set by hand so that callers can read GetLastError in the same way whether the function
        // is missing or has failed.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return pSetInformation(hFile, nClass, pRecord, cbRecord);
}

BOOL MarkForDeletion(HANDLE hFile) {
    DispositionRecord record = {1};
    return SetInformationByHandle(hFile, kDispositionClass, &record, sizeof(record));
}

}  // namespace

// m_dwError is not cleared by a later success, so GetError has meaning only right after a method
// answered FALSE.
CEntryHandle::CEntryHandle() : m_hEntry(INVALID_HANDLE_VALUE), m_dwError(0) {}

CEntryHandle::~CEntryHandle() {
    Close();
}

BOOL CEntryHandle::IsAvailable() {
    // Asks for the NTDLL call that SetAttributes and Delete use; CanRemoveByHandle below asks for
    // the KERNEL32 call of the free functions. One answer does not stand for the other.
    return CanTellFinalPaths() && LookUpSetInformation() != NULL;
}

BOOL CEntryHandle::Open(const CString& strPath) {
    // Each right serves a later call: DELETE for Delete, reading attributes for GetAttributes,
    // writing them for SetAttributes. The open fails as a whole if one of them is denied.
    return OpenWith(strPath, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
}

BOOL CEntryHandle::OpenDirectory(const CString& strPath) {
    return OpenWith(strPath, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
}

BOOL CEntryHandle::OpenWith(const CString& strPath, DWORD dwAccess) {
    // An object can be opened again: the former handle is closed first, so it does not leak, and
    // stays closed even if the new open fails.
    Close();
    m_hEntry =
        CreateFileA(strPath, dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (m_hEntry == INVALID_HANDLE_VALUE) {
        m_dwError = GetLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CEntryHandle::GetFinalPath(CString& strFinal) {
    if (m_hEntry == INVALID_HANDLE_VALUE || !GetFinalPathOfHandle(m_hEntry, strFinal)) {
        // Without an open handle no system call was made, and GetLastError would hold some older
        // error.
        m_dwError = m_hEntry == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : GetLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CEntryHandle::IsAt(const CString& strExpected) {
    CString strFinal;
    // Containment both ways means the same place. For C:\A and C:\A\B only one of the two tests
    // holds, so the answer is FALSE.
    return GetFinalPath(strFinal) && IsSameOrInside(strFinal, strExpected) &&
           IsSameOrInside(strExpected, strFinal);
}

BOOL CEntryHandle::GetAttributes(DWORD& dwAttributes) {
    BY_HANDLE_FILE_INFORMATION info;
    if (m_hEntry == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(m_hEntry, &info)) {
        m_dwError = m_hEntry == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : GetLastError();
        return FALSE;
    }
    dwAttributes = info.dwFileAttributes;
    return TRUE;
}

BOOL CEntryHandle::SetAttributes(DWORD dwAttributes) {
    BasicInformation info = {};
    // 0 would leave the attributes as they are; NORMAL stands for none.
    info.dwAttributes = dwAttributes != 0 ? dwAttributes : FILE_ATTRIBUTE_NORMAL;
    return SetInformation(&info, sizeof(info), kFileBasicInformation);
}

BOOL CEntryHandle::Delete() {
    unsigned char bDelete = 1;  // FILE_DISPOSITION_INFORMATION: one BOOLEAN
    return SetInformation(&bDelete, sizeof(bDelete), kFileDispositionInformation);
}

BOOL CEntryHandle::SetInformation(void* pInfo, ULONG nLength, int nClass) {
    SetInformationFileFunction pSetInformation = LookUpSetInformation();
    // A handle that is not open and a missing system function both end in ERROR_INVALID_FUNCTION.
    if (m_hEntry == INVALID_HANDLE_VALUE || pSetInformation == NULL) {
        m_dwError = ERROR_INVALID_FUNCTION;
        return FALSE;
    }
    IoStatusBlock ioStatus = {};
    LONG nStatus = pSetInformation(m_hEntry, &ioStatus, pInfo, nLength, nClass);
    // Only status 0 counts as success.
    if (nStatus != 0) {
        m_dwError = ErrorOfStatus(nStatus);
        return FALSE;
    }
    return TRUE;
}

void CEntryHandle::Close() {
    // Resetting the member makes a second Close harmless, which matters because the destructor
    // closes again after RemoveEntryByHandle has done so.
    if (m_hEntry != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hEntry);
        m_hEntry = INVALID_HANDLE_VALUE;
    }
}

CheckedRemoval RemoveEntryByHandle(const CString& strPath, const CString& strExpected,
                                   DWORD& dwError) {
    dwError = 0;
    CEntryHandle entry;
    if (!entry.Open(strPath)) {
        dwError = entry.GetError();
        return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ? removalMissing
                                                                                  : removalFailed;
    }
    CString strFinal;
    if (!entry.GetFinalPath(strFinal)) {
        dwError = entry.GetError();
        return removalFailed;
    }
    // The open may have followed a link or reached a moved entry. Nothing has been changed yet,
    // and dwError stays 0, since no call failed.
    if (!IsSameOrInside(strFinal, strExpected) || !IsSameOrInside(strExpected, strFinal)) {
        return removalElsewhere;
    }
    DWORD dwAttributes = 0;
    if (!entry.GetAttributes(dwAttributes)) {
        dwError = entry.GetError();
        return removalNotPlain;
    }
    // The system refuses to delete a read-only file, so the bit goes first. Attributes 0x21 become
    // 0x20; a lone 0x01 becomes 0, which SetAttributes writes as NORMAL.
    if ((dwAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // A failure here shows in the deletion that follows.
        entry.SetAttributes(dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    if (!entry.Delete()) {
        dwError = entry.GetError();
        return removalFailed;
    }
    // The entry goes when its handle closes, so the handle is closed before success is reported.
    // The earlier returns leave that to the destructor.
    entry.Close();
    return removalDone;
}

BOOL CanRemoveByHandle() {
    return CanTellFinalPaths() && LookUpFunction<SetInformationByHandleFunction>(
                                      "KERNEL32.DLL", "SetFileInformationByHandle") != NULL;
}

BOOL IsHandleAtPath(HANDLE hFile, const CString& strPath) {
    // Without final paths there is nothing to compare, and the answer is TRUE. A caller that needs
    // a real comparison asks CanRemoveByHandle first, as RemoveEntryItself does.
    if (!CanTellFinalPaths()) {
        return TRUE;
    }
    CString strExpected;
    CString strFinal;
    if (!ExpectedFinalPath(strPath, strExpected) || !GetFinalPathOfHandle(hFile, strFinal)) {
        return FALSE;
    }
    return strFinal.CompareNoCase(strExpected) == 0;
}

BOOL IsSameFileAtPath(HANDLE hFile, const CString& strPath) {
    // Opened without the reparse flag, so links are followed to the file the name now leads to.
    // The backup flag allows directories too.
    HANDLE hAgain = CreateFileA(strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hAgain == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BY_HANDLE_FILE_INFORMATION open = {};
    BY_HANDLE_FILE_INFORMATION again = {};
    // The file index is unique only within a volume, so the serial number has to match as well. If
    // either query fails the answer is FALSE.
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
        dwError = GetLastError();
        // A link whose target is missing reports nothing either; the exclusive create that
        // follows a removal finds it.
        return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ? entryAbsent
                                                                                  : entryFailed;
    }
    bLink = (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The directory bit alone is not enough to refuse: a link to a folder has it as well, and such
    // a link may be removed.
    if ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) && !bLink) {
        return entryRefused;
    }
    if (!CanRemoveByHandle()) {
        // No links on such a system: a name that reports one is left alone.
        if (bLink) {
            return entryRefused;
        }
        // Deleting by path is kept for systems without the handle calls, and only for names that
        // do not show as links.
        if (!DeleteFileA(strPath)) {
            dwError = GetLastError();
            return entryFailed;
        }
        return entryRemoved;
    }
    HANDLE hEntry =
        CreateFileA(strPath, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hEntry == INVALID_HANDLE_VALUE) {
        dwError = GetLastError();
        return entryFailed;
    }
    // This check must come before the mark: once marked, whatever the handle reached is deleted at
    // the close.
    if (!IsHandleAtPath(hEntry, strPath)) {
        // The open reached something else: a link the system follows even when asked not to
        // (Wine's links to Unix files). Deleting through it would delete its target.
        CloseHandle(hEntry);
        bLink = TRUE;
        return entryRefused;
    }
    BOOL bMarked = MarkForDeletion(hEntry);
    if (!bMarked) {
        // Saved before CloseHandle can replace it.
        dwError = GetLastError();
    }
    CloseHandle(hEntry);
    if (!bMarked) {
        return entryFailed;
    }
    // Closing the handle carries out the deletion, so only now can the name tell whether something
    // still stands there. ERROR_ACCESS_DENIED is chosen here; it does not come from a failed call.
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
    int nUnits = MultiByteToWideChar(CP_ACP, 0, strName, strName.GetLength(), szWide, MAX_PATH + 8);
    if (nUnits <= 0) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    RenameRecord record;
    // Zeroing also sets the two fields not filled below: no replacing of an existing file, and no
    // root directory.
    std::memset(&record, 0, sizeof(record));
    for (int nUnit = 0; nUnit < nUnits; ++nUnit) {
        record.szName[nUnit] = static_cast<WORD>(szWide[nUnit]);
    }
    // Counted in bytes without a terminator: 12 units give 24.
    record.cbName = static_cast<DWORD>(nUnits) * sizeof(WORD);
    return SetInformationByHandle(hFile, kRenameClass, &record, sizeof(record));
}

BOOL SetAttributesThroughHandle(HANDLE hFile, DWORD dwAttributes) {
    BasicRecord record;
    // Times of 0 leave the file's own times as they are, so only the attributes change.
    std::memset(&record, 0, sizeof(record));
    // No attributes at all would mean "unchanged": a file without any is a normal one.
    record.dwAttributes = dwAttributes != 0 ? dwAttributes : FILE_ATTRIBUTE_NORMAL;
    return SetInformationByHandle(hFile, kBasicClass, &record, sizeof(record));
}
