#include "uninstall/InstallDirCheck.h"

#include "setuputil/CRegistry.h"
#include "setuputil/EntryHandle.h"
#include "setuputil/PathRules.h"
#include "win32/win32.h"

namespace {

BOOL HasNoParts(const CString& strCanonical) {
    if (strCanonical.Left(2) == "\\\\") {
        // \\server\share\ : four backslashes and nothing after the last.
        int nCount = 0;
        for (int i = 0; i < strCanonical.GetLength(); ++i) {
            nCount += strCanonical[i] == '\\' ? 1 : 0;
        }
        return nCount <= 4;
    }
    return strCanonical.GetLength() <= 3;
}

// The limit folder in canonical form, or its text as given when it has none.
CString CanonicalLimit(const CString& strDir) {
    CString strCanonical;
    if (MakeCanonicalDir(strDir, strCanonical)) {
        return strCanonical;
    }
    return strDir;
}

CString DirectoryFrom(UINT(WINAPI* pGetDirectory)(LPSTR, UINT)) {
    char szDir[MAX_PATH] = "";
    UINT nLength = pGetDirectory(szDir, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH) {
        return CString();
    }
    return CString(szDir);
}

// The text of a string value (REG_SZ, or REG_EXPAND_SZ with its variables expanded); empty
// when it is no such value.
CString StringValue(DWORD dwType, const char* pData, DWORD cbData) {
    if ((dwType != REG_SZ && dwType != REG_EXPAND_SZ) || cbData == 0) {
        return CString();
    }
    CString strText(pData, static_cast<int>(cbData));
    int nZero = strText.Find('\0');
    if (nZero >= 0) {
        strText = strText.Left(nZero);
    }
    if (dwType == REG_EXPAND_SZ || strText.Find('%') >= 0) {
        char szExpanded[MAX_PATH] = "";
        DWORD dwLength = ExpandEnvironmentStringsA(strText, szExpanded, MAX_PATH);
        if (dwLength == 0 || dwLength > MAX_PATH) {
            return CString();
        }
        strText = szExpanded;
    }
    return strText;
}

// Every string value of a key, each added as a system folder (or, for the names of folders
// products live in, as a host folder).
void AddFolderValues(HKEY hRoot, const CString& strKey, CInstallDirLimits& limits) {
    HKEY hKey = NULL;
    if (RegOpenKeyExA(hRoot, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return;
    }
    // Folders that products are installed in, or keep their data in.
    const char* const pszHostNames[] = {"AppData", "Local AppData", "Common AppData", "Profile"};
    for (DWORD dwIndex = 0; dwIndex < 4096; ++dwIndex) {
        char szName[256] = "";
        DWORD cchName = sizeof(szName);
        char data[MAX_PATH * 2] = "";
        DWORD cbData = sizeof(data);
        DWORD dwType = 0;
        LONG lResult = RegEnumValueA(hKey, dwIndex, szName, &cchName, NULL, &dwType,
                                     reinterpret_cast<LPBYTE>(data), &cbData);
        if (lResult == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (lResult != ERROR_SUCCESS) {
            continue;
        }
        CString strFolder = StringValue(dwType, data, cbData);
        if (strFolder.IsEmpty()) {
            continue;
        }
        BOOL bHost = FALSE;
        for (const char* pszHost : pszHostNames) {
            bHost = bHost || CString(szName).CompareNoCase(pszHost) == 0;
        }
        if (bHost) {
            limits.AddHostFolder(strFolder);
        } else {
            limits.AddSystemFolder(strFolder);
        }
    }
    RegCloseKey(hKey);
}

// The Program Files and common files values of the machine's CurrentVersion key in one view
// of the registry, each added as a host folder; a system that knows no such view adds none.
void AddHostValuesOfView(REGSAM samView, CInstallDirLimits& limits) {
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ | samView, &hKey) != ERROR_SUCCESS) {
        return;
    }
    const char* const pszHostValues[] = {"ProgramFilesDir",      "ProgramFilesDir (x86)",
                                         "ProgramW6432Dir",      "CommonFilesDir",
                                         "CommonFilesDir (x86)", "CommonW6432Dir"};
    for (const char* pszValue : pszHostValues) {
        char data[MAX_PATH * 2] = "";
        DWORD cbData = sizeof(data);
        DWORD dwType = 0;
        if (RegQueryValueExA(hKey, pszValue, NULL, &dwType, reinterpret_cast<LPBYTE>(data),
                             &cbData) == ERROR_SUCCESS) {
            CString strFolder = StringValue(dwType, data, cbData);
            if (!strFolder.IsEmpty()) {
                limits.AddHostFolder(strFolder);
            }
        }
    }
    RegCloseKey(hKey);
}

const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

void AddShellFoldersOf(HKEY hRoot, const CString& strPrefix, CInstallDirLimits& limits) {
    AddFolderValues(hRoot, strPrefix + kShellFolders, limits);
    AddFolderValues(hRoot, strPrefix + kUserShellFolders, limits);
}

// The sub-key names of a key (at most a bounded number).
void SubKeyNames(HKEY hRoot, const CString& strKey, CStringList& lstNames) {
    HKEY hKey = NULL;
    if (RegOpenKeyExA(hRoot, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return;
    }
    for (DWORD dwIndex = 0; dwIndex < 1024; ++dwIndex) {
        char szName[256] = "";
        DWORD cchName = sizeof(szName);
        FILETIME ftWritten;
        LONG lResult = RegEnumKeyExA(hKey, dwIndex, szName, &cchName, NULL, NULL, NULL, &ftWritten);
        if (lResult != ERROR_SUCCESS) {
            break;
        }
        lstNames.AddTail(CString(szName));
    }
    RegCloseKey(hKey);
}

// TRUE when the two paths, or what the system reaches at them, name the same folder or one
// lies in the other as asked.
BOOL IsInsideEither(const CString& strInner, const CString& strOuter) {
    return IsSameOrInside(strInner, strOuter);
}

// The folder's canonical form and, where the system tells it, the place it really is.
void FormsOf(const CString& strDir, CString& strCanonical, CString& strFinal) {
    strCanonical = CanonicalLimit(strDir);
    strFinal = strCanonical;
    CString strReached;
    if (CanTellFinalPaths() && GetFinalPath(strCanonical, strReached)) {
        strFinal = strReached;
    }
}

// Whether one of the candidate's forms and one of the limit's forms stand so.
BOOL AnyFormInside(const CString (&inner)[2], const CString (&outer)[2]) {
    for (const CString& strInner : inner) {
        for (const CString& strOuter : outer) {
            if (IsInsideEither(strInner, strOuter)) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

}  // namespace

const char kInstallLogName[] = "DEISL1.ISU";

CInstallDirLimits::CInstallDirLimits() : m_nSystemFolders(0), m_nHostFolders(0) {}

void CInstallDirLimits::AddSystemFolder(const CString& strFolder) {
    if (m_nSystemFolders < kMaxFolders) {
        m_strSystemFolders[m_nSystemFolders++] = strFolder;
    }
}

void CInstallDirLimits::AddHostFolder(const CString& strFolder) {
    if (m_nHostFolders < kMaxFolders) {
        m_strHostFolders[m_nHostFolders++] = strFolder;
    }
}

CInstallDirLimits GetMachineInstallDirLimits() {
    CInstallDirLimits limits;
    limits.m_strWindowsDir = DirectoryFrom(GetWindowsDirectoryA);
    limits.m_strSystemDir = DirectoryFrom(GetSystemDirectoryA);
    CRegistry registry;
    const char* const pszValues[] = {"ProgramFilesDir", "ProgramFilesDir (x86)"};
    for (int i = 0; i < 2; ++i) {
        CString strValue;
        if (registry.ReadStringValue(HKEY_LOCAL_MACHINE,
                                     "Software\\Microsoft\\Windows\\CurrentVersion", pszValues[i],
                                     strValue)) {
            limits.m_strProgramFiles[i] = strValue;
        }
    }
    if (limits.m_strWindowsDir.GetLength() >= 2 && limits.m_strWindowsDir[1] == ':') {
        limits.m_strProgramFiles[2] = limits.m_strWindowsDir.Left(2) + "\\Program Files";
    }
    // Program Files and common files, as the machine names them in this program's view of the
    // registry and in both views of a 64-bit system (a 32-bit program sees only the 32-bit
    // names in its own); and the common files beside the Windows directory.
    const REGSAM samViews[] = {0, KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    for (REGSAM samView : samViews) {
        AddHostValuesOfView(samView, limits);
    }
    if (!limits.m_strProgramFiles[2].IsEmpty()) {
        limits.AddHostFolder(limits.m_strProgramFiles[2] + "\\Common Files");
    }
    // The shell folders of the current user, of all users and of every user loaded.
    AddShellFoldersOf(HKEY_CURRENT_USER, "", limits);
    AddShellFoldersOf(HKEY_LOCAL_MACHINE, "", limits);
    CStringList lstUsers;
    SubKeyNames(HKEY_USERS, "", lstUsers);
    POSITION pos = lstUsers.GetHeadPosition();
    while (pos != NULL) {
        AddShellFoldersOf(HKEY_USERS, lstUsers.GetNext(pos) + "\\", limits);
    }
    // The profiles of the NT family: each user's folder, and the folder that holds them.
    const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    HKEY hProfiles = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ, &hProfiles) == ERROR_SUCCESS) {
        RegCloseKey(hProfiles);
        CInstallDirLimits profileValues;
        AddFolderValues(HKEY_LOCAL_MACHINE, kProfileList, profileValues);
        CStringList lstProfiles;
        SubKeyNames(HKEY_LOCAL_MACHINE, kProfileList, lstProfiles);
        POSITION posProfile = lstProfiles.GetHeadPosition();
        while (posProfile != NULL) {
            AddFolderValues(HKEY_LOCAL_MACHINE,
                            CString(kProfileList) + "\\" + lstProfiles.GetNext(posProfile),
                            profileValues);
        }
        // Every folder named there holds profiles or is one: products may not be them, nor
        // hold them, but live below them (application data).
        for (int i = 0; i < profileValues.m_nSystemFolders; ++i) {
            limits.AddHostFolder(profileValues.m_strSystemFolders[i]);
        }
        for (int i = 0; i < profileValues.m_nHostFolders; ++i) {
            limits.AddHostFolder(profileValues.m_strHostFolders[i]);
        }
    }
    return limits;
}

BOOL IsUsableInstallDir(const CString& strDir, const CInstallDirLimits& limits,
                        CString& strCanonical) {
    CString strCandidate;
    if (!MakeCanonicalDir(strDir, strCandidate) || HasNoParts(strCandidate)) {
        return FALSE;
    }
    // Neither these folders nor anything that holds them, nor anything inside them.
    const CString* const pInsideNot[] = {&limits.m_strWindowsDir, &limits.m_strSystemDir};
    for (const CString* pLimit : pInsideNot) {
        if (pLimit->IsEmpty()) {
            continue;
        }
        CString strLimit = CanonicalLimit(*pLimit);
        if (IsSameOrInside(strCandidate, strLimit) || IsSameOrInside(strLimit, strCandidate)) {
            return FALSE;
        }
    }
    // A product may live inside Program Files, but never be it or hold it.
    for (const CString& strProgramFiles : limits.m_strProgramFiles) {
        if (strProgramFiles.IsEmpty()) {
            continue;
        }
        if (IsSameOrInside(CanonicalLimit(strProgramFiles), strCandidate)) {
            return FALSE;
        }
    }
    // The shell folders, by their names and by where the system really keeps them (a drive
    // letter may stand for a folder, and many shell folders are links).
    CString candidateForms[2];
    FormsOf(strCandidate, candidateForms[0], candidateForms[1]);
    for (int i = 0; i < limits.m_nSystemFolders; ++i) {
        CString limitForms[2];
        FormsOf(limits.m_strSystemFolders[i], limitForms[0], limitForms[1]);
        if (AnyFormInside(candidateForms, limitForms) ||
            AnyFormInside(limitForms, candidateForms)) {
            return FALSE;
        }
    }
    for (int i = 0; i < limits.m_nHostFolders; ++i) {
        CString limitForms[2];
        FormsOf(limits.m_strHostFolders[i], limitForms[0], limitForms[1]);
        if (AnyFormInside(limitForms, candidateForms)) {
            return FALSE;
        }
    }
    // The Windows, system and Program Files folders as the system really keeps them.
    const CString* const pReached[] = {&limits.m_strWindowsDir, &limits.m_strSystemDir};
    for (const CString* pLimit : pReached) {
        if (pLimit->IsEmpty()) {
            continue;
        }
        CString limitForms[2];
        FormsOf(*pLimit, limitForms[0], limitForms[1]);
        if (AnyFormInside(candidateForms, limitForms) ||
            AnyFormInside(limitForms, candidateForms)) {
            return FALSE;
        }
    }
    for (const CString& strProgramFiles : limits.m_strProgramFiles) {
        if (strProgramFiles.IsEmpty()) {
            continue;
        }
        CString limitForms[2];
        FormsOf(strProgramFiles, limitForms[0], limitForms[1]);
        if (AnyFormInside(limitForms, candidateForms)) {
            return FALSE;
        }
    }
    // Nor a drive's root, however it is reached.
    if (HasNoParts(candidateForms[1] + "\\")) {
        return FALSE;
    }
    strCanonical = strCandidate;
    return TRUE;
}

BOOL HoldsInstallLog(const CString& strCanonicalDir) {
    CString strLog = strCanonicalDir + kInstallLogName;
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(strLog, &data);
    if (hFind == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    FindClose(hFind);
    // The entry of that very name (not one that a short name or a dropped dot leads to).
    if (CString(data.cFileName).CompareNoCase(kInstallLogName) != 0 ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return FALSE;
    }
    if (!CanTellFinalPaths()) {
        return TRUE;
    }
    CEntryHandle log;
    DWORD dwAttributes = 0;
    return log.Open(strLog) && log.IsAt(strLog) && log.GetAttributes(dwAttributes) &&
           (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

BOOL IsProvenInstallDir(const CString& strDir, const CInstallDirLimits& limits,
                        CString& strCanonical) {
    CString strCandidate;
    if (!IsUsableInstallDir(strDir, limits, strCandidate) || !HoldsInstallLog(strCandidate)) {
        return FALSE;
    }
    strCanonical = strCandidate;
    return TRUE;
}
