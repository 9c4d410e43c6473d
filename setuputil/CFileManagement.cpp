#include "setuputil/CFileManagement.h"

#include <algorithm>

#include "setuputil/EntryHandle.h"
#include "setuputil/PathRules.h"
#include "setuputil/SetupUtilStrings.h"
#include "win32/win32.h"

namespace {
constexpr DWORD kWaitStepMs = 1000;
constexpr char kAllEntries[] = "*.*";

// The waiting budget of WaitForFile, shared by every object of the process: a limit and the
// one-second waits spent against it.
struct WaitBudget {
    int nLimit = 0;
    int nWaits = 0;
};
WaitBudget g_waitBudget;

// How many ClearDirectory calls are running, nested in one another.
int g_nClearDepth = 0;

// More entries than a FAT directory can hold: a listing that goes on beyond it is no listing
// of a real directory, and is cut there.
constexpr int kMaxListedEntries = 65536;

// Characters that no name Win32 can address holds.
constexpr char kNotInNames[] = "\\/:*?\"<>|";

CString WithoutTrailingBackslashes(const CString& strPath) {
    CString strResult(strPath);
    while (strResult.GetLength() > 0 && strResult[strResult.GetLength() - 1] == '\\') {
        strResult = strResult.Left(strResult.GetLength() - 1);
    }
    return strResult;
}

// The reason text for a failed call.
CString ErrorReason(const char* pszWhat, DWORD dwError) {
    CString strReason;
    strReason.Format("%s (error %lu)", pszWhat, static_cast<unsigned long>(dwError));
    return strReason;
}

const char kReasonElsewhere[] = "it lies outside the installation folder";
const char kReasonNotPlain[] = "it is no plain file or folder";
const char kReasonUnaddressable[] = "its name cannot be addressed";
const char kReasonHoldsLeft[] = "something in it stays";
const char kReasonLink[] = "a link to another place: left alone";
const char kReasonNotListed[] = "it is not the entry its folder lists (it changed meanwhile)";
const char kReasonStillThere[] = "it is still there after its deletion";
// Entries whose folder is listed again together, at the latest: one listing per so many.
const size_t kPendingBatch = 256;
// Opens of one listed entry while it keeps being another: each open is checked as the first.
const int kOpenAttempts = 8;
// Opens of a sub-directory, once it proved to be the listed one, that must each reach it again
// before anything below it is deleted.
const int kSteadyOpens = 8;
const char kReasonChanging[] =
    "it kept changing places while it was checked: nothing in it is deleted";
const char kReasonInChanging[] = "its folder kept changing places: left alone";

// Equality with only the letters a to z folded.
BOOL EqualNoCase(const CString& strA, const CString& strB) {
    return strA.CompareNoCase(strB) == 0;
}
}  // namespace

CFileManagement::CFileManagement() : m_nLeftCount(0) {
    m_errorInfo.LoadTitle(IDS_TITLE_FILE_MANAGEMENT);
}

CFileManagement::~CFileManagement() {}

void CFileManagement::OnRemoved(BOOL, const CString&) {}

void CFileManagement::OnLeft(BOOL, const CString&, const CString&) {}

void CFileManagement::ReportLeft(BOOL bDirectory, const CString& strPath,
                                 const CString& strReason) {
    ++m_nLeftCount;
    if (m_strFirstLeft.IsEmpty()) {
        m_strFirstLeft = strPath;
    }
    std::vector<CString>::iterator it = std::lower_bound(
        m_vecReportedLeft.begin(), m_vecReportedLeft.end(), strPath,
        [](const CString& strA, const CString& strB) { return strA.CompareNoCase(strB) < 0; });
    if (it != m_vecReportedLeft.end() && it->CompareNoCase(strPath) == 0) {
        return;
    }
    m_vecReportedLeft.insert(it, strPath);
    OnLeft(bDirectory, strPath, strReason);
}

void CFileManagement::ForgetLeft() {
    m_strFirstLeft.Empty();
}

BOOL CFileManagement::IsAddressableName(const CString& strName) {
    int nLength = strName.GetLength();
    if (nLength == 0) {
        return FALSE;
    }
    for (int i = 0; i < nLength; ++i) {
        unsigned char ch = static_cast<unsigned char>(strName[i]);
        if (ch < 32 || CString(kNotInNames).Find(static_cast<TCHAR>(ch)) >= 0) {
            return FALSE;
        }
    }
    CString strTrimmed(strName);
    strTrimmed.TrimLeft();
    strTrimmed.TrimRight();
    return strTrimmed == strName && strName[nLength - 1] != '.';
}

BOOL CFileManagement::IsWindowsNT() {
    OSVERSIONINFOA osvi = {};
    osvi.dwOSVersionInfoSize = sizeof(osvi);
    static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA layout");
    if (!GetVersionExA(&osvi)) {
        return FALSE;
    }
    return osvi.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL CFileManagement::Exists(const CString& strPattern) {
    CFileFind finder;
    BOOL bMore = finder.FindFile(strPattern);
    while (bMore) {
        bMore = finder.FindNextFile();
        CString strName = finder.GetFileName();
        if (strName.IsEmpty() || strName.GetAt(0) != '.') {
            return TRUE;
        }
    }
    return FALSE;
}

void CFileManagement::CollectNames(const CString& strPattern, BOOL bDirectories,
                                   CStringListEx& lstNames) {
    lstNames.Clear();
    CFileFind finder;
    CStringEx strLastAdded;
    BOOL bAddedOne = FALSE;
    BOOL bMore = finder.FindFile(strPattern);
    CStringEx strDir;
    CStringEx(strPattern).GetDirectory(strDir);
    for (int nListed = 0; bMore && nListed < kMaxListedEntries; ++nListed) {
        bMore = finder.FindNextFile();
        if (bDirectories) {
            if (finder.IsDots() || !finder.IsDirectory()) {
                continue;
            }
        } else if (finder.IsDirectory()) {
            continue;
        }
        const CString strListed = finder.GetFileName();
        if (!IsAddressableName(strListed)) {
            // Joined to its directory, it would name another entry or none: never passed on.
            if (!IsExcluded(strListed)) {
                ReportLeft(bDirectories, WithoutTrailingBackslashes(strDir) + "\\" + strListed,
                           kReasonUnaddressable);
            }
            continue;
        }
        CStringEx strName(strListed);
        if (bAddedOne && EqualNoCase(strName, strLastAdded)) {
            continue;
        }
        if (IsExcluded(strName)) {
            continue;
        }
        lstNames.AddHead(strName);
        strLastAdded = strName;
        bAddedOne = TRUE;
    }
}

void CFileManagement::GetSubdirectories(const CString& strPattern, CStringListEx& lstNames) {
    CollectNames(strPattern, TRUE, lstNames);
}

void CFileManagement::GetFiles(const CString& strPattern, CStringListEx& lstNames) {
    CollectNames(strPattern, FALSE, lstNames);
}

void CFileManagement::AddExclusion(const CString& strName) {
    m_lstExclusions.AddHead(strName);
}

BOOL CFileManagement::IsExcluded(const CString& strName) {
    m_lstExclusions.ResetCursor();
    while (!m_lstExclusions.IsAtEnd()) {
        CString strExcluded;
        m_lstExclusions.GetNext(strExcluded);
        if (EqualNoCase(strExcluded, strName)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CFileManagement::IsFileBusy(const CString& strPath) {
    if (!Exists(strPath)) {
        return TRUE;
    }
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareExclusive)) {
        return TRUE;
    }
    file.Close();
    return FALSE;
}

BOOL CFileManagement::WaitForFile(const CString& strPath, const int& nSeconds) {
    if (nSeconds != 0) {
        g_waitBudget.nWaits = 0;
        g_waitBudget.nLimit = nSeconds;
    }
    while (Exists(strPath) && IsFileBusy(strPath)) {
        if (g_waitBudget.nWaits > g_waitBudget.nLimit) {
            m_errorInfo.SetError(IDS_ERR_TIME_EXCEEDED, CString());
            return FALSE;
        }
        ++g_waitBudget.nWaits;
        SleepEx(kWaitStepMs, TRUE);
    }
    return TRUE;
}

BOOL CFileManagement::RemoveFile(const CString& strPath) {
    if (!Exists(strPath)) {
        // Gone only when the system says so: a search that failed proves nothing.
        if (GetFileAttributesA(strPath) == INVALID_FILE_ATTRIBUTES) {
            DWORD dwError = GetLastError();
            if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
                return TRUE;
            }
        }
    }
    if (CEntryHandle::IsAvailable()) {
        char szFull[MAX_PATH] = "";
        DWORD dwLength = GetFullPathNameA(strPath, MAX_PATH, szFull, NULL);
        DWORD dwError = 0;
        CheckedRemoval removal = removalFailed;
        if (dwLength == 0 || dwLength >= MAX_PATH) {
            dwError = GetLastError();
        } else {
            removal = RemoveEntryByHandle(strPath, szFull, dwError);
        }
        switch (removal) {
            case removalDone:
                OnRemoved(FALSE, strPath);
                return TRUE;
            case removalMissing:
                return TRUE;
            case removalElsewhere:
                ReportLeft(FALSE, strPath, kReasonLink);
                break;
            case removalNotPlain:
                ReportLeft(FALSE, strPath, kReasonNotPlain);
                break;
            case removalFailed:
                ReportLeft(FALSE, strPath, ErrorReason("it cannot be deleted", dwError));
                break;
        }
        m_errorInfo.SetError(IDS_ERR_FILE_DELETE, strPath);
        return FALSE;
    }
    DWORD dwAttributes = GetFileAttributesA(strPath);
    CString strFinal;
    char szFull[MAX_PATH] = "";
    DWORD dwLength = GetFullPathNameA(strPath, MAX_PATH, szFull, NULL);
    if (CanTellFinalPaths() &&
        (dwLength == 0 || dwLength >= MAX_PATH || !GetFinalPath(strPath, strFinal) ||
         !IsSameOrInside(strFinal, szFull) || !IsSameOrInside(szFull, strFinal))) {
        // Reached through a link: deleting by path would delete what it points to.
        ReportLeft(FALSE, strPath, kReasonLink);
        m_errorInfo.SetError(IDS_ERR_FILE_DELETE, strPath);
        return FALSE;
    }
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ReportLeft(FALSE, strPath, kReasonNotPlain);
        m_errorInfo.SetError(IDS_ERR_FILE_DELETE, strPath);
        return FALSE;
    }
    ClearReadOnly(strPath);
    if (!DeleteFileA(strPath)) {
        ReportLeft(FALSE, strPath, ErrorReason("it cannot be deleted", GetLastError()));
        m_errorInfo.SetError(IDS_ERR_FILE_DELETE, strPath);
        return FALSE;
    }
    OnRemoved(FALSE, strPath);
    return TRUE;
}

void CFileManagement::ClearReadOnly(const CString& strPath) {
    DWORD dwAttributes = GetFileAttributesA(strPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return;
    }
    // A link that does not show as one would pass its attribute change on to its target.
    if (CanTellFinalPaths()) {
        CString strFinal;
        CString strFull;
        char szFull[MAX_PATH] = "";
        DWORD dwLength = GetFullPathNameA(strPath, MAX_PATH, szFull, NULL);
        if (dwLength == 0 || dwLength >= MAX_PATH || !GetFinalPath(strPath, strFinal) ||
            !IsSameOrInside(strFinal, szFull) || !IsSameOrInside(szFull, strFinal)) {
            return;
        }
    }
    SetFileAttributesA(strPath, dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

CFileManagementPrompt::CFileManagementPrompt()
    : m_nMaxDepth(7),
      m_pDirectory(NULL),
      m_dwDirectoryVolume(0),
      m_pListing(NULL),
      m_pListingIndex(NULL),
      m_pNextDirectory(NULL),
      m_bLeftChanging(FALSE),
      m_nNamingOnly(0),
      m_pPending(NULL),
      m_bStopped(FALSE) {
    m_errorInfo.LoadTitle(IDS_TITLE_FILE_MANAGEMENT_PROMPT);
}

int CFileManagementPrompt::GetClearDepth() {
    return g_nClearDepth;
}

BOOL CFileManagementPrompt::TakeTree(const CString& strTop) {
    CString strGiven = WithoutTrailingBackslashes(strTop);
    if (!m_strTreeTop.IsEmpty() && m_strTreeTop.CompareNoCase(strGiven) == 0) {
        return TRUE;  // taken once for the object's tree, and kept
    }
    m_strTreeTop = strGiven;
    m_strTreeFinal = strGiven;
    if (!CanTellFinalPaths()) {
        return TRUE;
    }
    char szFull[MAX_PATH] = "";
    DWORD dwLength = GetFullPathNameA(strTop, MAX_PATH, szFull, NULL);
    CString strFinal;
    if (dwLength == 0 || dwLength >= MAX_PATH || !GetFinalPath(strTop, strFinal) ||
        !IsSameOrInside(strFinal, szFull) || !IsSameOrInside(szFull, strFinal)) {
        // Nothing below a top that is not where its path says can be told apart from what
        // lies elsewhere: nothing is touched.
        m_strTreeTop.Empty();
        m_strTreeFinal.Empty();
        return FALSE;
    }
    m_strTreeFinal = strFinal;
    return TRUE;
}

CString CFileManagementPrompt::ExpectedPlace(const CString& strPath) {
    CString strGiven = WithoutTrailingBackslashes(strPath);
    if (m_strTreeTop.IsEmpty()) {
        return CString();  // no tree: matches nothing
    }
    if (strGiven.CompareNoCase(m_strTreeTop) == 0) {
        return m_strTreeFinal;
    }
    CString strUpper(strGiven);
    CString strTopUpper(m_strTreeTop + "\\");
    strUpper.MakeUpper();
    strTopUpper.MakeUpper();
    if (strUpper.Left(strTopUpper.GetLength()) != strTopUpper) {
        return CString();  // not in the tree: matches nothing
    }
    return m_strTreeFinal + "\\" + strGiven.Mid(strTopUpper.GetLength());
}

BOOL CFileManagementPrompt::DeleteFiles(const CStringEx& strPattern) {
    if (!Exists(strPattern)) {
        return TRUE;
    }
    CStringEx strDir;
    strPattern.GetDirectory(strDir);
    if (g_nClearDepth == 0) {
        // Called on its own: the files must lie in the directory the pattern names.
        ForgetLeft();
        if (!TakeTree(strDir)) {
            ReportLeft(TRUE, strDir, kReasonElsewhere);
            return TRUE;
        }
    }
    CStringListEx lstFiles;
    GetFiles(strPattern, lstFiles);
    lstFiles.ResetCursor();
    while (!lstFiles.IsAtEnd()) {
        CString strName;
        lstFiles.GetNext(strName);
        if (!DeleteTreeFile(strDir.Join(strName))) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CFileManagementPrompt::IsReachedInPlace(const CString& strPath) {
    if (!CanTellFinalPaths()) {
        return TRUE;
    }
    CString strFinal;
    CString strExpected = ExpectedPlace(strPath);
    return GetFinalPath(strPath, strFinal) && IsSameOrInside(strFinal, strExpected) &&
           IsSameOrInside(strExpected, strFinal);
}

BOOL CFileManagementPrompt::RetryAfterFailure(BOOL bDirectory, const CString& strPath,
                                              DWORD dwError) {
    const int nError = bDirectory ? IDS_ERR_DIRECTORY_REMOVE : IDS_ERR_FILE_DELETE;
    if (m_errorInfo.ShowErrorBox(nError, strPath)) {
        return TRUE;
    }
    m_bStopped = TRUE;
    ReportLeft(bDirectory, strPath,
               ErrorReason(bDirectory ? "it cannot be removed" : "it cannot be deleted", dwError));
    m_errorInfo.SetError(nError, strPath);
    return FALSE;
}

BOOL CFileManagementPrompt::DeleteTreeFile(const CString& strPath) {
    if (!CEntryHandle::IsAvailable()) {
        if (!IsReachedInPlace(strPath)) {
            ReportLeft(FALSE, strPath, kReasonElsewhere);
            return TRUE;
        }
        ClearReadOnly(strPath);
        while (!DeleteFileA(strPath)) {
            if (!RetryAfterFailure(FALSE, strPath, GetLastError())) {
                return FALSE;
            }
        }
        OnRemoved(FALSE, strPath);
        return TRUE;
    }
    for (;;) {
        DWORD dwError = 0;
        switch (RemoveEntryByHandle(strPath, ExpectedPlace(strPath), dwError)) {
            case removalDone:
                OnRemoved(FALSE, strPath);
                return TRUE;
            case removalMissing:
                return TRUE;
            case removalElsewhere:
                // A link the system follows (Wine shows a Unix one as a plain file, and deleting
                // it would delete what it points to), or an entry swapped for one: no use asking.
                ReportLeft(FALSE, strPath, kReasonElsewhere);
                return TRUE;
            case removalNotPlain:
                ReportLeft(FALSE, strPath, kReasonNotPlain);
                return TRUE;
            case removalFailed:
                if (!RetryAfterFailure(FALSE, strPath, dwError)) {
                    return FALSE;
                }
                break;
        }
    }
}

BOOL CFileManagementPrompt::ClearDirectory(const CStringEx& strDir) {
    ++g_nClearDepth;
    CEntryHandle* pHanded = m_pNextDirectory;
    m_pNextDirectory = NULL;
    if (g_nClearDepth > m_nMaxDepth) {
        --g_nClearDepth;
        m_bStopped = TRUE;
        ReportLeft(TRUE, strDir, "it lies too deep in the tree");
        m_errorInfo.SetError(IDS_ERR_MAX_RECURSION, CString());
        return FALSE;
    }
    CEntryHandle top;
    if (g_nClearDepth == 1) {
        m_bStopped = FALSE;
        m_bLeftChanging = FALSE;
        ForgetLeft();
        BOOL bTaken = TakeTree(strDir);
        if (bTaken && CEntryHandle::IsAvailable()) {
            // The top, proved once to lie at its place, starts the chain.
            bTaken = top.OpenDirectory(strDir) && top.IsAt(m_strTreeFinal);
            pHanded = &top;
        }
        if (!bTaken) {
            --g_nClearDepth;
            ReportLeft(TRUE, strDir, kReasonElsewhere);
            m_errorInfo.SetError(IDS_ERR_DIRECTORY_REMOVE, strDir);
            return FALSE;
        }
    }
    std::vector<ListedEntry> listing;
    BOOL bChain = FALSE;
    if (pHanded != NULL && !ListThroughHandle(strDir, *pHanded, bChain, listing)) {
        --g_nClearDepth;
        m_errorInfo.SetError(IDS_ERR_DIRECTORY_REMOVE, strDir);
        return FALSE;
    }
    CEntryHandle* pOuterDirectory = m_pDirectory;
    const DWORD dwOuterVolume = m_dwDirectoryVolume;
    const std::vector<ListedEntry>* pOuterListing = m_pListing;
    const CListingIndex* pOuterListingIndex = m_pListingIndex;
    std::vector<PendingEntry>* pOuterPending = m_pPending;
    const CListingIndex index(listing);
    std::vector<PendingEntry> pending;
    EntryIdentity identity = {};
    if (bChain && GetIdentityOfHandle(pHanded->GetHandle(), identity)) {
        m_pDirectory = pHanded;
        m_dwDirectoryVolume = identity.dwVolume;
        m_pListing = &listing;
        m_pListingIndex = &index;
        m_pPending = &pending;
    } else {
        m_pDirectory = NULL;
        m_pListing = NULL;
        m_pListingIndex = NULL;
        m_pPending = NULL;
    }
    const int nLeftBefore = m_nLeftCount;
    CStringListEx lstDirs;
    if (m_pListing != NULL) {
        CollectListed(strDir, TRUE, lstDirs);
    } else {
        GetSubdirectories(strDir.Join(kAllEntries), lstDirs);
    }
    BOOL bResult = TRUE;
    lstDirs.ResetCursor();
    while (bResult && !lstDirs.IsAtEnd()) {
        CString strName;
        lstDirs.GetNext(strName);
        const CString strPath = strDir.Join(strName);
        BOOL bRemoved =
            m_pListing != NULL ? RemoveListedSubdirectory(strPath) : RemoveSubdirectory(strPath);
        if (!bRemoved && m_bStopped) {
            bResult = FALSE;
        }
    }
    BOOL bStoppedInside = !bResult;
    if (bResult) {
        if (m_pListing != NULL) {
            CStringListEx lstFiles;
            CollectListed(strDir, FALSE, lstFiles);
            lstFiles.ResetCursor();
            while (bResult && !lstFiles.IsAtEnd()) {
                CString strName;
                lstFiles.GetNext(strName);
                bResult = DeleteListedFile(strDir.Join(strName));
            }
        } else {
            bResult = DeleteFiles(strDir.Join(kAllEntries));
        }
    }
    // Whatever went here is named before it is told whether something here stays.
    ConfirmPending();
    m_pDirectory = pOuterDirectory;
    m_dwDirectoryVolume = dwOuterVolume;
    m_pListing = pOuterListing;
    m_pListingIndex = pOuterListingIndex;
    m_pPending = pOuterPending;
    --g_nClearDepth;
    if (bStoppedInside) {
        return FALSE;
    }
    if (bResult &&
        (m_nLeftCount > nLeftBefore || (g_nClearDepth == 0 && !m_strFirstLeft.IsEmpty()))) {
        // Something here stays, so this directory cannot go either: no use asking.
        m_errorInfo.SetError(IDS_ERR_DIRECTORY_REMOVE, m_strFirstLeft);
        return FALSE;
    }
    return bResult;
}

BOOL CFileManagementPrompt::ListThroughHandle(const CString& strDir, CEntryHandle& directory,
                                              BOOL& bChain, std::vector<ListedEntry>& listing) {
    DWORD dwError = 0;
    switch (ListDirectoryOfHandle(directory.GetHandle(), kMaxListedEntries, listing, dwError)) {
        case listingDone:
            bChain = TRUE;
            return TRUE;
        case listingUnavailable:
            bChain = FALSE;
            return TRUE;
        case listingFailed:
            break;
    }
    ReportLeft(TRUE, strDir, ErrorReason("it cannot be listed", dwError));
    return FALSE;
}

void CFileManagementPrompt::CollectListed(const CString& strDir, BOOL bDirectories,
                                          CStringListEx& lstNames) {
    lstNames.Clear();
    CStringEx strLastAdded;
    BOOL bAddedOne = FALSE;
    for (size_t i = 0; i < m_pListing->size(); ++i) {
        const ListedEntry& listed = (*m_pListing)[i];
        const BOOL bDirectory = (listed.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (bDirectory != bDirectories) {
            continue;
        }
        if (!IsAddressableName(listed.strName)) {
            if (!IsExcluded(listed.strName)) {
                ReportLeft(bDirectories, WithoutTrailingBackslashes(strDir) + "\\" + listed.strName,
                           kReasonUnaddressable);
            }
            continue;
        }
        CStringEx strName(listed.strName);
        if ((bAddedOne && EqualNoCase(strName, strLastAdded)) || IsExcluded(strName)) {
            continue;
        }
        lstNames.AddHead(strName);
        strLastAdded = strName;
        bAddedOne = TRUE;
    }
}

const char* CFileManagementPrompt::WhyNotTheListedEntry(const CString& strPath, CEntryHandle& entry,
                                                        const ListedEntry& listed,
                                                        DWORD& dwAttributes) {
    EntryIdentity identity = {};
    if (!entry.GetAttributes(dwAttributes) || !GetIdentityOfHandle(entry.GetHandle(), identity)) {
        return kReasonNotPlain;
    }
    const BOOL bListedLink = (listed.dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const BOOL bOpenedLink = (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (bListedLink && !bOpenedLink) {
        // The open went through the link (as Wine's does): what was opened is its target.
        return kReasonLink;
    }
    if (!entry.IsAt(ExpectedPlace(strPath))) {
        return kReasonElsewhere;
    }
    if (!IsListedIdentity(identity, m_dwDirectoryVolume, listed)) {
        return kReasonNotListed;
    }
    return NULL;
}

BOOL CFileManagementPrompt::OpenListedEntry(BOOL bDirectory, BOOL bToList, const CString& strPath,
                                            const ListedEntry& listed, CEntryHandle& entry,
                                            DWORD& dwAttributes, DWORD& dwOpenError) {
    dwOpenError = 0;
    const char* pszReason = NULL;
    for (int nAttempt = 0; nAttempt < kOpenAttempts; ++nAttempt) {
        if (!(bToList ? entry.OpenDirectory(strPath) : entry.Open(strPath))) {
            dwOpenError = entry.GetError();
            return FALSE;
        }
        pszReason = WhyNotTheListedEntry(strPath, entry, listed, dwAttributes);
        if (pszReason == NULL) {
            return TRUE;
        }
        entry.Close();
        if (pszReason == kReasonNotPlain ||
            (listed.dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            break;  // what the listing itself says: another open tells nothing new
        }
    }
    m_bLeftChanging = TRUE;
    ReportLeft(bDirectory, strPath, pszReason);
    return FALSE;
}

void CFileManagementPrompt::NameWhatItHolds(const CString& strPath, CEntryHandle& directory) {
    // A folder that another program keeps exchanging: a system that deletes by path (as Wine's
    // does when the last handle closes) could reach through whatever stands at its name at
    // that instant. What it holds is only named, listed through its own handle.
    if (m_nNamingOnly == 0) {
        m_lstChangingFolders.AddTail(strPath);
    }
    m_bLeftChanging = TRUE;
    ReportLeft(TRUE, strPath, m_nNamingOnly > 0 ? kReasonInChanging : kReasonChanging);
    ++m_nNamingOnly;
    m_pNextDirectory = &directory;
    ClearDirectory(strPath);
    m_pNextDirectory = NULL;
    --m_nNamingOnly;
}

BOOL CFileManagementPrompt::StaysTheListedEntry(const CString& strPath, const ListedEntry& listed) {
    for (int nOpen = 0; nOpen < kSteadyOpens; ++nOpen) {
        CEntryHandle again;
        DWORD dwAttributes = 0;
        if (!again.OpenDirectory(strPath) ||
            WhyNotTheListedEntry(strPath, again, listed, dwAttributes) != NULL) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CFileManagementPrompt::IsChangingFolder(const CString& strPath) const {
    POSITION pos = m_lstChangingFolders.GetHeadPosition();
    while (pos != NULL) {
        if (m_lstChangingFolders.GetNext(pos).CompareNoCase(strPath) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

void CFileManagementPrompt::AddPending(BOOL bDirectory, BOOL bDeleted, const CString& strPath,
                                       const ListedEntry& listed) {
    PendingEntry entry = {bDirectory, bDeleted, strPath, listed};
    m_pPending->push_back(entry);
    if (m_pPending->size() >= kPendingBatch) {
        ConfirmPending();
    }
}

void CFileManagementPrompt::ConfirmPending() {
    if (m_pPending == NULL || m_pPending->empty()) {
        return;
    }
    std::vector<PendingEntry> pending;
    pending.swap(*m_pPending);
    std::vector<ListedEntry> now;
    DWORD dwError = 0;
    const BOOL bListed = ListDirectoryOfHandle(m_pDirectory->GetHandle(), kMaxListedEntries, now,
                                               dwError) == listingDone;
    const CListingIndex index(now);
    for (size_t i = 0; i < pending.size(); ++i) {
        const PendingEntry& entry = pending[i];
        const ListedEntry* pStill = bListed ? index.Find(entry.listed.strName) : NULL;
        const BOOL bStillListed = pStill != NULL && pStill->dwIdHigh == entry.listed.dwIdHigh &&
                                  pStill->dwIdLow == entry.listed.dwIdLow;
        if (!entry.bDeleted) {
            if (!bListed || bStillListed) {
                // Its folder still holds it, but its path no longer leads there: the folder
                // moved.
                m_bLeftChanging = TRUE;
                ReportLeft(entry.bDirectory, entry.strPath, kReasonNotListed);
            }
            // Otherwise it is gone, as its path says.
        } else if (!bListed) {
            ReportLeft(entry.bDirectory, entry.strPath,
                       ErrorReason("its folder cannot be listed again", dwError));
        } else if (bStillListed) {
            // The system took the deletion and did not carry it out (Wine does not when the
            // path it keeps for the handle leads elsewhere by the time the handle closes).
            m_bLeftChanging = TRUE;
            ReportLeft(entry.bDirectory, entry.strPath, kReasonStillThere);
        } else {
            OnRemoved(entry.bDirectory, entry.strPath);
        }
    }
}

BOOL CFileManagementPrompt::DeleteListedFile(const CString& strPath) {
    CStringEx strName;
    CStringEx(strPath).GetFileName(strName);
    const ListedEntry* pListed = m_pListingIndex->Find(strName);
    if (pListed == NULL) {
        return TRUE;
    }
    if (m_nNamingOnly > 0) {
        ReportLeft(FALSE, strPath, kReasonInChanging);
        return TRUE;
    }
    RemoveListedEntry(FALSE, strPath, *pListed);
    return !m_bStopped;
}

BOOL CFileManagementPrompt::RemoveListedEntry(BOOL bDirectory, const CString& strPath,
                                              const ListedEntry& listed) {
    for (;;) {
        CEntryHandle entry;
        DWORD dwAttributes = 0;
        DWORD dwError = 0;
        if (!OpenListedEntry(bDirectory, FALSE, strPath, listed, entry, dwAttributes, dwError)) {
            if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
                AddPending(bDirectory, FALSE, strPath, listed);
                return TRUE;
            }
            if (dwError == 0) {
                return FALSE;  // left and named
            }
            if (!RetryAfterFailure(bDirectory, strPath, dwError)) {
                return FALSE;
            }
            continue;
        }
        const BOOL bLink = (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!bLink && ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != bDirectory) {
            ReportLeft(bDirectory, strPath, kReasonNotPlain);
            return FALSE;
        }
        if (!bLink && (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            // A failure here shows in the deletion that follows.
            entry.SetAttributes(dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        }
        if (!entry.Delete()) {
            dwError = entry.GetError();
            entry.Close();
            if (bLink) {
                ReportLeft(bDirectory, strPath,
                           ErrorReason("a link that cannot be removed", dwError));
                return FALSE;
            }
            if (!RetryAfterFailure(bDirectory, strPath, dwError)) {
                return FALSE;
            }
            continue;
        }
        entry.Close();
        AddPending(bDirectory, TRUE, strPath, listed);
        return TRUE;
    }
}

BOOL CFileManagementPrompt::RemoveListedSubdirectory(const CString& strPath) {
    CStringEx strName;
    CStringEx(strPath).GetFileName(strName);
    const ListedEntry* pListed = m_pListingIndex->Find(strName);
    if (pListed == NULL) {
        return TRUE;
    }
    const ListedEntry listed = *pListed;
    {
        // Opened to be listed only: someone's current directory shares no deletion.
        CEntryHandle directory;
        DWORD dwAttributes = 0;
        DWORD dwError = 0;
        if (!OpenListedEntry(TRUE, TRUE, strPath, listed, directory, dwAttributes, dwError)) {
            if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
                AddPending(TRUE, FALSE, strPath, listed);
                return TRUE;
            }
            if (dwError != 0) {
                ReportLeft(TRUE, strPath, ErrorReason("it cannot be opened", dwError));
            }
            return FALSE;
        }
        const BOOL bLink = (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (m_nNamingOnly > 0 && bLink) {
            ReportLeft(TRUE, strPath, kReasonInChanging);
            return FALSE;
        }
        if (!bLink && (m_nNamingOnly > 0 || IsChangingFolder(strPath) ||
                       !StaysTheListedEntry(strPath, listed))) {
            NameWhatItHolds(strPath, directory);
            return FALSE;
        }
        if (!bLink) {
            // The very directory its folder lists: it is cleared through its own handle. A
            // link opened as itself is never entered.
            m_pNextDirectory = &directory;
            BOOL bCleared = ClearDirectory(strPath);
            m_pNextDirectory = NULL;
            if (!bCleared) {
                if (!m_bStopped) {
                    ReportLeft(TRUE, strPath, kReasonHoldsLeft);
                }
                return FALSE;
            }
        }
    }
    // Emptied: it goes through a handle of its own, which must reach the listed entry again.
    return RemoveListedEntry(TRUE, strPath, listed);
}

BOOL CFileManagementPrompt::RemoveSubdirectory(const CString& strPath) {
    if (!CEntryHandle::IsAvailable()) {
        DWORD dwAttributes = GetFileAttributesA(strPath);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
            (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A link goes as a link; what it points to is never entered.
            if (!RemoveDirectoryA(strPath)) {
                ReportLeft(TRUE, strPath,
                           ErrorReason("a link that cannot be removed", GetLastError()));
                return FALSE;
            }
            OnRemoved(TRUE, strPath);
            return TRUE;
        }
        if (!IsReachedInPlace(strPath)) {
            ReportLeft(TRUE, strPath, kReasonElsewhere);
            return FALSE;
        }
        if (!RemoveDirectoryTree(strPath)) {
            if (!m_bStopped) {
                ReportLeft(TRUE, strPath, kReasonHoldsLeft);
            }
            return FALSE;
        }
        return TRUE;
    }
    CEntryHandle entry;
    if (!entry.Open(strPath)) {
        DWORD dwError = entry.GetError();
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
            return TRUE;
        }
        ReportLeft(TRUE, strPath, ErrorReason("it cannot be opened", dwError));
        return FALSE;
    }
    DWORD dwAttributes = 0;
    if (!entry.IsAt(ExpectedPlace(strPath))) {
        ReportLeft(TRUE, strPath, kReasonElsewhere);
        return FALSE;
    }
    if (!entry.GetAttributes(dwAttributes)) {
        ReportLeft(TRUE, strPath, kReasonNotPlain);
        return FALSE;
    }
    if ((dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // The link itself, opened as such: it goes as a link, and is never entered.
        if (!entry.Delete()) {
            ReportLeft(TRUE, strPath,
                       ErrorReason("a link that cannot be removed", entry.GetError()));
            return FALSE;
        }
        entry.Close();
        OnRemoved(TRUE, strPath);
        return TRUE;
    }
    entry.Close();
    if (!RemoveDirectoryTree(strPath)) {
        if (!m_bStopped) {
            ReportLeft(TRUE, strPath, kReasonHoldsLeft);
        }
        return FALSE;
    }
    return TRUE;
}

BOOL CFileManagementPrompt::RemoveDirectoryTree(const CStringEx& strDir) {
    return ClearDirectory(strDir) && RemoveEmptyDirectory(strDir);
}

BOOL CFileManagementPrompt::RemoveEmptyDirectory(const CStringEx& strDir) {
    if (!CEntryHandle::IsAvailable()) {
        ClearReadOnly(strDir);
        while (!RemoveDirectoryA(strDir)) {
            if (!RetryAfterFailure(TRUE, strDir, GetLastError())) {
                return FALSE;
            }
        }
        OnRemoved(TRUE, strDir);
        return TRUE;
    }
    CString strExpected = ExpectedPlace(strDir);
    if (strExpected.IsEmpty()) {
        // Called on its own, outside a tree: the directory is taken where it stands now.
        ForgetLeft();
        m_strTreeTop.Empty();
        CStringEx strGiven(WithoutTrailingBackslashes(strDir));
        CStringEx strParentDir;
        strGiven.GetDirectory(strParentDir);
        if (!TakeTree(strParentDir)) {
            ReportLeft(TRUE, strDir, kReasonElsewhere);
            m_errorInfo.SetError(IDS_ERR_DIRECTORY_REMOVE, strDir);
            return FALSE;
        }
        strExpected = ExpectedPlace(strGiven);
    }
    for (;;) {
        DWORD dwError = 0;
        switch (RemoveEntryByHandle(strDir, strExpected, dwError)) {
            case removalDone:
                OnRemoved(TRUE, strDir);
                return TRUE;
            case removalMissing:
                return TRUE;
            case removalElsewhere:
            case removalNotPlain:
                ReportLeft(TRUE, strDir, kReasonElsewhere);
                m_errorInfo.SetError(IDS_ERR_DIRECTORY_REMOVE, strDir);
                return FALSE;
            case removalFailed:
                if (!RetryAfterFailure(TRUE, strDir, dwError)) {
                    return FALSE;
                }
                break;
        }
    }
}
