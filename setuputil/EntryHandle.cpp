#include "setuputil/EntryHandle.h"

#include "setuputil/FinalPath.h"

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
static_assert(sizeof(BasicInformation) == 40, "FILE_BASIC_INFORMATION layout");

// IO_STATUS_BLOCK: a status (or pointer) and a count.
struct IoStatusBlock {
    void* pStatus;
    ULONG_PTR nInformation;
};

SetInformationFileFunction LookUpSetInformation() {
    HMODULE hNtdll = GetModuleHandleA("NTDLL.DLL");
    if (hNtdll == NULL) {
        return NULL;
    }
    FARPROC pProc = GetProcAddress(hNtdll, "NtSetInformationFile");
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<SetInformationFileFunction>(reinterpret_cast<void (*)()>(pProc));
}

// The Win32 error a failed NTSTATUS of these calls stands for.
DWORD ErrorOfStatus(LONG nStatus) {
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

}  // namespace

CEntryHandle::CEntryHandle() : m_hEntry(INVALID_HANDLE_VALUE), m_dwError(0) {}

CEntryHandle::~CEntryHandle() {
    Close();
}

BOOL CEntryHandle::IsAvailable() {
    return CanTellFinalPaths() && LookUpSetInformation() != NULL;
}

BOOL CEntryHandle::Open(const CString& strPath) {
    Close();
    m_hEntry =
        CreateFileA(strPath, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (m_hEntry == INVALID_HANDLE_VALUE) {
        m_dwError = GetLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CEntryHandle::GetFinalPath(CString& strFinal) {
    if (m_hEntry == INVALID_HANDLE_VALUE || !GetFinalPathOfHandle(m_hEntry, strFinal)) {
        m_dwError = m_hEntry == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : GetLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CEntryHandle::IsAt(const CString& strExpected) {
    CString strFinal;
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
    if (m_hEntry == INVALID_HANDLE_VALUE || pSetInformation == NULL) {
        m_dwError = ERROR_INVALID_FUNCTION;
        return FALSE;
    }
    IoStatusBlock ioStatus = {};
    LONG nStatus = pSetInformation(m_hEntry, &ioStatus, pInfo, nLength, nClass);
    if (nStatus != 0) {
        m_dwError = ErrorOfStatus(nStatus);
        return FALSE;
    }
    return TRUE;
}

void CEntryHandle::Close() {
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
    if (!IsSameOrInside(strFinal, strExpected) || !IsSameOrInside(strExpected, strFinal)) {
        return removalElsewhere;
    }
    DWORD dwAttributes = 0;
    if (!entry.GetAttributes(dwAttributes)) {
        dwError = entry.GetError();
        return removalNotPlain;
    }
    if ((dwAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // A failure here shows in the deletion that follows.
        entry.SetAttributes(dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    if (!entry.Delete()) {
        dwError = entry.GetError();
        return removalFailed;
    }
    entry.Close();
    return removalDone;
}
