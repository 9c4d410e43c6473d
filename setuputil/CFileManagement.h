// File-system work of the uninstaller. CFileManagement tests and lists paths and patterns,
// deletes single files, tells whether a file is in use and waits until it is free against a
// time budget that successive calls share. CFileManagementPrompt empties and removes whole
// directory trees, asking the user Retry/Cancel when a file or directory resists deletion.
#pragma once

#include <vector>

#include "framework/afxwin.h"
#include "setuputil/CErrorInfo.h"
#include "setuputil/CStringEx.h"
#include "setuputil/CStringListEx.h"
#include "setuputil/DirectoryListing.h"

class CEntryHandle;

class CFileManagement {
public:
    CFileManagement();
    virtual ~CFileManagement();

    static BOOL IsWindowsNT();
    // TRUE when the pattern matches an entry whose name does not begin with a full stop.
    BOOL Exists(const CString& strPattern);
    // Bare names of the matching sub-directories / files that are not excluded, in the
    // reverse of the system's order.
    void GetSubdirectories(const CString& strPattern, CStringListEx& lstNames);
    void GetFiles(const CString& strPattern, CStringListEx& lstNames);
    // Names that listing and tree deletion leave alone, compared with a to z folded.
    void AddExclusion(const CString& strName);
    BOOL IsExcluded(const CString& strName);
    // TRUE when the file does not exist or cannot be opened for reading exclusively.
    BOOL IsFileBusy(const CString& strPath);
    // Waits, one second at a time, until the file is free or gone (a file that does not exist
    // is held by nobody). A non-zero nSeconds starts a new budget; 0 goes on with what the
    // previous calls left. Records 114 when it runs out.
    BOOL WaitForFile(const CString& strPath, const int& nSeconds);
    // Deletes one file, clearing its read-only attribute first; a missing file is no
    // failure. Where the system has links, the file is opened as itself and must be what
    // lies at its full path: a link there is removed as a link or, where the system shows
    // the linked object instead, left; a folder, device or pipe is left. Records 113.
    BOOL RemoveFile(const CString& strPath);

    // TRUE when the bare name, as a listing gives it, names that entry again once joined to
    // its directory: no \ / : * ? " < > |, no control character, no leading or trailing
    // white space and no trailing dot (which Win32 drops, reaching another entry).
    static BOOL IsAddressableName(const CString& strName);

    CErrorInfo m_errorInfo;
    CStringListEx m_lstExclusions;

protected:
    // Clears the read-only attribute of a file or directory that is no link and is what the
    // system reaches at its path, so that nothing a link points to is changed.
    void ClearReadOnly(const CString& strPath);

    // Told of each file or directory that was deleted, and of each one that stays and why
    // (once per path); the base class does nothing with them.
    virtual void OnRemoved(BOOL bDirectory, const CString& strPath);
    virtual void OnLeft(BOOL bDirectory, const CString& strPath, const CString& strReason);
    // OnLeft once per path; remembers the first path left since the last ForgetLeft.
    void ReportLeft(BOOL bDirectory, const CString& strPath, const CString& strReason);
    void ForgetLeft();

    // The first entry left alone since ForgetLeft (empty: none), and how many times one was.
    CString m_strFirstLeft;
    int m_nLeftCount;

private:
    void CollectNames(const CString& strPattern, BOOL bDirectories, CStringListEx& lstNames);

    // Paths already named as left, sorted as CompareNoCase orders them.
    std::vector<CString> m_vecReportedLeft;
};

class CFileManagementPrompt : public CFileManagement {
public:
    CFileManagementPrompt();

    // Deletes every matching file that is not excluded, clearing its read-only attribute
    // first and asking Retry/Cancel for each one that resists; records 113 after Cancel. A
    // file that the system reaches elsewhere than in the tree being cleared (a link, a swap),
    // or that is no plain file, is never deleted: it is left without asking, and the call
    // goes on with the rest.
    BOOL DeleteFiles(const CStringEx& strPattern);
    // Removes everything in the directory but excluded entries, at most m_nMaxDepth levels
    // deep counting the directory itself; records 113, 122 or 123. The first call of an
    // object takes the directory's final path once; from then on every entry is opened as
    // itself and acted on only when it lies at its own place under that path. The walk never
    // follows a link: a link is removed as a link or left. Entries left so (also names that
    // cannot be addressed) let the rest go on, and the call then answers FALSE with 123 and
    // the first such path; Cancel in a box and a tree too deep end it at once.
    BOOL ClearDirectory(const CStringEx& strDir);
    BOOL RemoveDirectoryTree(const CStringEx& strDir);
    // Removes the (empty) directory, asking Retry/Cancel while it resists; records 123.
    BOOL RemoveEmptyDirectory(const CStringEx& strDir);

    int m_nMaxDepth;

    // Nesting depth of ClearDirectory in this process: 0 whenever none is running.
    static int GetClearDepth();

    // TRUE when the last ClearDirectory left an entry for what or where it was when it was
    // opened (another entry than its folder lists, a link, a place outside the tree), and
    // was not stopped: another pass may find the entry the folder holds.
    BOOL LeftEntriesThatMayChange() const { return m_bLeftChanging && !m_bStopped; }

private:
    // Takes the tree's top and final path for the entries below it; FALSE when the top is
    // not where its own path says (reached through a link).
    BOOL TakeTree(const CString& strTop);
    // Where an entry below the top must lie: the tree's final path and the entry's names.
    CString ExpectedPlace(const CString& strPath);
    // Without handles: whether the entry, as the system reaches it by its path, is at its
    // place in the tree (always TRUE where the system cannot tell final paths).
    BOOL IsReachedInPlace(const CString& strPath);
    // Deletes one file of the tree; FALSE only after Cancel (113 recorded).
    BOOL DeleteTreeFile(const CString& strPath);
    // Clears and removes one sub-directory; FALSE when it stays.
    BOOL RemoveSubdirectory(const CString& strPath);
    // After a removal that failed with `dwError`: asks Retry/Cancel. On Cancel the walk stops,
    // the entry is left and named, and the box's error is recorded. TRUE: try again.
    BOOL RetryAfterFailure(BOOL bDirectory, const CString& strPath, DWORD dwError);

    // The identity chain, where the system lists file ids through a directory's handle: each
    // directory of the walk is held open once it is proved to be the one its parent lists
    // (the top: once it is proved to lie at its place), its entries are listed through that
    // handle, and an entry opened by its path is acted on only when it is the very entry
    // listed there. The directory being cleared, its volume and its listing:
    CEntryHandle* m_pDirectory;
    DWORD m_dwDirectoryVolume;
    const std::vector<ListedEntry>* m_pListing;
    const CListingIndex* m_pListingIndex;
    // Handed from RemoveSubdirectory to the ClearDirectory it calls for that directory.
    CEntryHandle* m_pNextDirectory;
    BOOL m_bLeftChanging;
    // Folders seen changing places during the walk (by path), and how deep the walk is inside
    // one: there it only names what it finds.
    CStringList m_lstChangingFolders;
    int m_nNamingOnly;
    // TRUE when the sub-directory, opened again a few times, is each time the listed one.
    BOOL StaysTheListedEntry(const CString& strPath, const ListedEntry& listed);
    BOOL IsChangingFolder(const CString& strPath) const;
    // Names the folder and everything in it as left, never deleting anything there.
    void NameWhatItHolds(const CString& strPath, CEntryHandle& directory);

    // Takes the directory's handle into the chain: lists it. FALSE when the listing failed
    // (named as left); bChain FALSE when the system lists no ids (the path walk goes on).
    BOOL ListThroughHandle(const CString& strDir, CEntryHandle& directory, BOOL& bChain,
                           std::vector<ListedEntry>& listing);
    void CollectListed(const CString& strDir, BOOL bDirectories, CStringListEx& lstNames);
    // The chain's walk of one file and one sub-directory of the directory being cleared.
    BOOL DeleteListedFile(const CString& strPath);
    BOOL RemoveListedSubdirectory(const CString& strPath);
    // Why the open entry is not the one listed under its name at its place (NULL: it is).
    const char* WhyNotTheListedEntry(const CString& strPath, CEntryHandle& entry,
                                     const ListedEntry& listed, DWORD& dwAttributes);
    // Opens the listed entry by its path until it is that entry (a few times at most, as
    // each open is checked alike). FALSE with the open's error, or with 0 when the entry is
    // named as left.
    BOOL OpenListedEntry(BOOL bDirectory, BOOL bToList, const CString& strPath,
                         const ListedEntry& listed, CEntryHandle& entry, DWORD& dwAttributes,
                         DWORD& dwOpenError);
    // Deletes the listed entry (an emptied directory, a file, a link as itself) through a
    // handle opened for it, asking Retry/Cancel while the system refuses; TRUE when it is gone
    // from its path (pending until its folder's next listing tells it removed or left).
    BOOL RemoveListedEntry(BOOL bDirectory, const CString& strPath, const ListedEntry& listed);
    // Entries of the directory being cleared that its listing must be asked about again: one
    // deleted through a handle that is now closed (removed when its folder no longer lists it,
    // else left), or one whose path led nowhere (left when its folder still lists it, as the
    // folder moved). They are kept and asked about together, with one listing per batch, so
    // that a folder's walk stays linear in its size.
    struct PendingEntry {
        BOOL bDirectory;
        BOOL bDeleted;
        CString strPath;
        ListedEntry listed;
    };
    std::vector<PendingEntry>* m_pPending;
    void AddPending(BOOL bDirectory, BOOL bDeleted, const CString& strPath,
                    const ListedEntry& listed);
    // Lists the directory being cleared again and names each pending entry as removed or left.
    void ConfirmPending();

    // The tree being cleared: its top as given (no trailing backslash) and its final path.
    CString m_strTreeTop;
    CString m_strTreeFinal;
    // The walk was ended by the user or by the depth limit, not by entries left alone.
    BOOL m_bStopped;
};
