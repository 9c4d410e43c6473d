#include "setuputil/DirectoryListing.h"

#include <algorithm>
#include <cstring>

namespace {

// UNICODE_STRING and IO_STATUS_BLOCK as NTDLL takes them.
struct CountedName {
    USHORT nLength;
    USHORT nMaximumLength;
    WCHAR* pBuffer;
};
struct IoStatusBlock {
    void* pStatus;
    ULONG_PTR nInformation;
};

typedef LONG(WINAPI* QueryDirectoryFunction)(HANDLE, HANDLE, void*, void*, IoStatusBlock*, void*,
                                             ULONG, int, BOOLEAN, CountedName*, BOOLEAN);

const int kFileIdFullDirectoryInformation = 38;

// FILE_ID_FULL_DIR_INFORMATION up to its name: the offset of the next entry (0 for the last),
// six 64-bit times and sizes, the attributes, the name's length in bytes, the extended
// attributes' size, the 64-bit file id, then the name in UTF-16.
const size_t kNextOffset = 0;
const size_t kAttributesOffset = 56;
const size_t kNameLengthOffset = 60;
const size_t kFileIdOffset = 72;
const size_t kNameOffset = 80;

const LONG kStatusNoMoreFiles = static_cast<LONG>(0x80000006u);
const LONG kStatusNoSuchFile = static_cast<LONG>(0xC000000Fu);
const LONG kStatusInvalidInfoClass = static_cast<LONG>(0xC0000003u);
const LONG kStatusNotImplemented = static_cast<LONG>(0xC0000002u);

const ULONG kBufferSize = 16384;

QueryDirectoryFunction LookUpQueryDirectory() {
    HMODULE hNtdll = GetModuleHandleA("NTDLL.DLL");
    if (hNtdll == NULL) {
        return NULL;
    }
    FARPROC pProc = GetProcAddress(hNtdll, "NtQueryDirectoryFile");
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<QueryDirectoryFunction>(reinterpret_cast<void (*)()>(pProc));
}

DWORD ReadDword(const unsigned char* pAt) {
    DWORD dwValue = 0;
    std::memcpy(&dwValue, pAt, sizeof(dwValue));
    return dwValue;
}

DWORD ErrorOfListingStatus(LONG nStatus) {
    switch (static_cast<DWORD>(nStatus)) {
        case 0xC0000022u:  // access denied
            return ERROR_ACCESS_DENIED;
        case 0xC000000Du:  // invalid parameter: no directory
            return ERROR_DIRECTORY;
        case 0xC0000008u:  // invalid handle
            return ERROR_INVALID_HANDLE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// The name, given in UTF-16, as the system's ANSI page spells it; FALSE when it has no such
// spelling (a character the page has no letter for).
BOOL NameOf(const unsigned char* pName, ULONG nBytes, CString& strName) {
    const int nChars = static_cast<int>(nBytes / 2);
    std::vector<WCHAR> wide(static_cast<size_t>(nChars) + 1, 0);
    for (int i = 0; i < nChars; ++i) {
        wide[static_cast<size_t>(i)] = static_cast<WCHAR>(pName[2 * i] | (pName[2 * i + 1] << 8));
    }
    strName.Empty();
    if (nChars == 0) {
        return FALSE;
    }
    std::vector<char> narrow(static_cast<size_t>(nChars) * 2 + 1, '\0');
    BOOL bDefaultUsed = FALSE;
    int nLength = WideCharToMultiByte(CP_ACP, 0, &wide[0], nChars, &narrow[0],
                                      static_cast<int>(narrow.size()) - 1, NULL, &bDefaultUsed);
    if (nLength <= 0) {
        return FALSE;
    }
    strName = CString(&narrow[0], nLength);
    return !bDefaultUsed;
}

}  // namespace

BOOL GetIdentityOfHandle(HANDLE hEntry, EntryIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(hEntry, &info)) {
        return FALSE;
    }
    identity.dwVolume = info.dwVolumeSerialNumber;
    identity.dwIndexHigh = info.nFileIndexHigh;
    identity.dwIndexLow = info.nFileIndexLow;
    return TRUE;
}

ListingResult ListDirectoryOfHandle(HANDLE hDirectory, int nMaxEntries,
                                    std::vector<ListedEntry>& entries, DWORD& dwError) {
    entries.clear();
    dwError = 0;
    QueryDirectoryFunction pQuery = LookUpQueryDirectory();
    if (pQuery == NULL) {
        return listingUnavailable;
    }
    std::vector<unsigned char> buffer(kBufferSize + 8);
    // Entries start at 8-byte boundaries: the buffer does too.
    unsigned char* pBuffer = &buffer[0];
    while ((reinterpret_cast<ULONG_PTR>(pBuffer) & 7) != 0) {
        ++pBuffer;
    }
    BOOLEAN bRestart = TRUE;
    for (;;) {
        IoStatusBlock ioStatus = {};
        LONG nStatus = pQuery(hDirectory, NULL, NULL, NULL, &ioStatus, pBuffer, kBufferSize,
                              kFileIdFullDirectoryInformation, FALSE, NULL, bRestart);
        bRestart = FALSE;
        if (nStatus == kStatusNoMoreFiles || nStatus == kStatusNoSuchFile) {
            return listingDone;
        }
        if (nStatus == kStatusInvalidInfoClass || nStatus == kStatusNotImplemented) {
            return listingUnavailable;
        }
        if (nStatus != 0) {
            dwError = ErrorOfListingStatus(nStatus);
            return listingFailed;
        }
        size_t nAt = 0;
        for (;;) {
            if (nAt + kNameOffset > kBufferSize) {
                dwError = ERROR_GEN_FAILURE;
                return listingFailed;
            }
            const unsigned char* pEntry = pBuffer + nAt;
            const ULONG nNameBytes = ReadDword(pEntry + kNameLengthOffset);
            if (nAt + kNameOffset + nNameBytes > kBufferSize) {
                dwError = ERROR_GEN_FAILURE;
                return listingFailed;
            }
            ListedEntry listed;
            const BOOL bSpelt = NameOf(pEntry + kNameOffset, nNameBytes, listed.strName);
            listed.dwAttributes = ReadDword(pEntry + kAttributesOffset);
            listed.dwIdLow = ReadDword(pEntry + kFileIdOffset);
            listed.dwIdHigh = ReadDword(pEntry + kFileIdOffset + 4);
            if (!bSpelt) {
                // Kept under a name no entry can have, so that it is named as unaddressable.
                listed.strName += "?";
            }
            if (listed.strName != "." && listed.strName != "..") {
                if (static_cast<int>(entries.size()) >= nMaxEntries) {
                    return listingDone;
                }
                entries.push_back(listed);
            }
            const DWORD dwNext = ReadDword(pEntry + kNextOffset);
            if (dwNext == 0) {
                break;
            }
            nAt += dwNext;
        }
    }
}

CListingIndex::CListingIndex(const std::vector<ListedEntry>& entries) : m_entries(entries) {
    m_byName.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        Key key = {entries[i].strName, i};
        key.strFolded.MakeUpper();
        m_byName.push_back(key);
    }
    // Of names that fold alike, the first listed comes first.
    std::sort(m_byName.begin(), m_byName.end(), [](const Key& a, const Key& b) {
        return a.strFolded < b.strFolded || (a.strFolded == b.strFolded && a.nAt < b.nAt);
    });
}

const ListedEntry* CListingIndex::Find(const CString& strName) const {
    CString strFolded(strName);
    strFolded.MakeUpper();
    std::vector<Key>::const_iterator it = std::lower_bound(
        m_byName.begin(), m_byName.end(), strFolded,
        [](const Key& key, const CString& strWanted) { return key.strFolded < strWanted; });
    if (it == m_byName.end() || it->strFolded != strFolded) {
        return NULL;
    }
    return &m_entries[it->nAt];
}

BOOL IsListedIdentity(const EntryIdentity& identity, DWORD dwDirectoryVolume,
                      const ListedEntry& listed) {
    return identity.dwVolume == dwDirectoryVolume && identity.dwIndexHigh == listed.dwIdHigh &&
           identity.dwIndexLow == listed.dwIdLow;
}
