// The entries of a directory as the directory's own open handle lists them, each with the
// identity (file id) and attributes the listing gives: NTDLL's NtQueryDirectoryFile with
// FileIdFullDirectoryInformation, looked up at run time. The listing reads the directory the
// handle stands for, wherever that now is, never a path; so an entry opened by its path can be
// told to be, or not to be, the one its checked directory holds. Systems without the call
// (Windows 95) or without file ids in listings (Windows NT 4.0) answer listingUnavailable.
#pragma once

#include <vector>

#include "framework/afxwin.h"
#include "win32/win32.h"

// An entry's identity: the volume's serial number and the file's index on that volume, as
// GetFileInformationByHandle tells them and a listing gives them.
struct EntryIdentity {
    DWORD dwVolume;
    DWORD dwIndexHigh;
    DWORD dwIndexLow;
};

// Reads the identity of an open entry; FALSE with GetLastError set when the system cannot.
BOOL GetIdentityOfHandle(HANDLE hEntry, EntryIdentity& identity);

struct ListedEntry {
    CString strName;
    DWORD dwAttributes;
    DWORD dwIdHigh;
    DWORD dwIdLow;
};

enum ListingResult {
    listingDone,
    listingUnavailable,  // the system lists no file ids through handles
    listingFailed,       // the call failed (dwError)
};

// Every entry but "." and ".." of the directory open as hDirectory (opened with
// FILE_LIST_DIRECTORY), in the system's order, from its first entry; at most nMaxEntries.
ListingResult ListDirectoryOfHandle(HANDLE hDirectory, int nMaxEntries,
                                    std::vector<ListedEntry>& entries, DWORD& dwError);

// The entries of one listing found by name, a to z folded as names compare: sorted once, so
// that each look-up costs the logarithm of the listing's size.
class CListingIndex {
public:
    // The listing must outlive the index.
    explicit CListingIndex(const std::vector<ListedEntry>& entries);
    // The first listed entry of that name, or NULL.
    const ListedEntry* Find(const CString& strName) const;

private:
    struct Key {
        CString strFolded;
        size_t nAt;
    };
    const std::vector<ListedEntry>& m_entries;
    std::vector<Key> m_byName;
};

// TRUE when the identity is the listed entry's on the directory's volume.
BOOL IsListedIdentity(const EntryIdentity& identity, DWORD dwDirectoryVolume,
                      const ListedEntry& listed);
