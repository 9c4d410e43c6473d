#include "setuputil/CRegistry.h"

#include <array>

#include "setuputil/SetupUtilStrings.h"

namespace {
// Values are read into 500 bytes, sub-key names into 500 characters. One more byte always
// stays zero, so the text taken from the buffer ends inside it whatever the system wrote.
constexpr DWORD kValueBufferSize = 500;
constexpr DWORD kNameBufferSize = 500;
using ValueBuffer = std::array<BYTE, kValueBufferSize + 1>;
using NameBuffer = std::array<char, kNameBufferSize + 1>;

CStringEx Normalized(const CString& strPath) {
    CStringEx strResult(strPath);
    while (!strResult.IsEmpty() && strResult.GetAt(0) == '\\') {
        strResult = strResult.Mid(1);
    }
    strResult.StripTrailingBackslashes();
    return strResult;
}

// A key opened by one operation, closed when the operation is done with it. An empty path
// opens the root itself, for which the system hands back the root's own handle: that one
// belongs to the caller and is not closed.
class COpenKey {
public:
    COpenKey(const HKEY& hRoot, const CString& strPath, REGSAM samDesired, DWORD dwOptions = 0)
        : m_hKey(NULL), m_bOwned(FALSE) {
        if (RegOpenKeyExA(hRoot, strPath, dwOptions, samDesired, &m_hKey) != ERROR_SUCCESS) {
            m_hKey = NULL;
        }
        m_bOwned = m_hKey != NULL && m_hKey != hRoot;
    }
    ~COpenKey() { Close(); }
    COpenKey(const COpenKey&) = delete;
    COpenKey& operator=(const COpenKey&) = delete;

    BOOL IsOpen() const { return m_hKey != NULL; }
    const HKEY& Get() const { return m_hKey; }
    void Close() {
        if (m_bOwned) {
            RegCloseKey(m_hKey);
        }
        m_hKey = NULL;
        m_bOwned = FALSE;
    }

private:
    HKEY m_hKey;
    BOOL m_bOwned;
};

// Whether keys can be opened as links themselves: asked of the system, never of the version
// it reports (Wine has links whatever it reports). Windows 95 has none and refuses any options
// of an open but 0.
BOOL HasRegistryLinks() {
    HKEY hKey = NULL;
    LONG lResult =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &hKey);
    if (lResult == ERROR_SUCCESS) {
        RegCloseKey(hKey);
    }
    return lResult != ERROR_INVALID_PARAMETER;
}

// TRUE when the key of an open handle (opened itself) is a registry link.
BOOL IsLinkHandle(HKEY hKey) {
    DWORD dwType = 0;
    BYTE data[4];
    DWORD cbData = sizeof(data);
    LONG lResult = RegQueryValueExA(hKey, "SymbolicLinkValue", NULL, &dwType, data, &cbData);
    return (lResult == ERROR_SUCCESS || lResult == ERROR_MORE_DATA) && dwType == REG_LINK;
}

// TRUE when the sub-key strName of hParent is itself a registry link.
BOOL IsLinkKey(const HKEY& hParent, const CString& strName) {
    if (!HasRegistryLinks()) {
        return FALSE;
    }
    HKEY hKey = NULL;
    if (RegOpenKeyExA(hParent, strName, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL bLink = hKey != hParent && IsLinkHandle(hKey);
    if (hKey != hParent) {
        RegCloseKey(hKey);
    }
    return bLink;
}

typedef LONG(WINAPI* DeleteKeyFunction)(HANDLE);

// Deletes the link key strName of hParent itself, never the key it leads to: opened as the
// link, deleted through that handle (NtDeleteKey where the system has it, else an empty
// sub-key name, which Wine takes as the handle's own key).
LONG DeleteLinkItself(const HKEY& hParent, const CString& strName) {
    HKEY hLink = NULL;
    LONG lResult = RegOpenKeyExA(hParent, strName, REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &hLink);
    if (lResult != ERROR_SUCCESS) {
        return lResult;
    }
    if (!IsLinkHandle(hLink)) {
        RegCloseKey(hLink);
        return ERROR_ACCESS_DENIED;
    }
    HMODULE hNtdll = GetModuleHandleA("NTDLL.DLL");
    DeleteKeyFunction pDeleteKey =
        hNtdll == NULL ? NULL
                       : reinterpret_cast<DeleteKeyFunction>(
                             reinterpret_cast<void (*)()>(GetProcAddress(hNtdll, "NtDeleteKey")));
    if (pDeleteKey != NULL) {
        lResult = pDeleteKey(hLink) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    } else {
        lResult = RegDeleteKeyA(hLink, "");
    }
    RegCloseKey(hLink);
    return lResult;
}

// Queries one value into a zeroed buffer of kValueBufferSize bytes (plus the guard byte).
LONG QueryValue(const HKEY& hKey, const CString& strName, DWORD& dwType, ValueBuffer& data) {
    data.fill(0);
    DWORD cbData = kValueBufferSize;
    dwType = 0;
    return RegQueryValueExA(hKey, strName, NULL, &dwType, data.data(), &cbData);
}

CString TextOf(const ValueBuffer& data) {
    return CString(reinterpret_cast<LPCSTR>(data.data()));
}
}  // namespace

CRegistry::CRegistry() {
    m_errorInfo.LoadTitle(IDS_TITLE_REGISTRY);
}

void CRegistry::NormalizeKeyPath(CStringEx& strPath) {
    strPath = Normalized(strPath);
}

BOOL CRegistry::KeyExists(const HKEY& hRoot, const CString& strPath) {
    COpenKey key(hRoot, Normalized(strPath), KEY_READ);
    return key.IsOpen();
}

BOOL CRegistry::ValueExists(const HKEY& hRoot, const CString& strPath, const CString& strName) {
    COpenKey key(hRoot, Normalized(strPath), KEY_READ);
    if (!key.IsOpen()) {
        return FALSE;
    }
    DWORD dwType;
    ValueBuffer data;
    if (QueryValue(key.Get(), strName, dwType, data) != ERROR_SUCCESS) {
        return FALSE;
    }
    // An unnamed value without text is how the system shows a key's empty default.
    if (strName.IsEmpty() && data[0] == 0) {
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::IsKeyMissing(const HKEY& hRoot, const CString& strPath) {
    HKEY hKey = NULL;
    LONG lResult = RegOpenKeyExA(hRoot, Normalized(strPath), 0, KEY_READ, &hKey);
    if (lResult == ERROR_SUCCESS && hKey != hRoot) {
        RegCloseKey(hKey);
    }
    return lResult == ERROR_FILE_NOT_FOUND;
}

BOOL CRegistry::IsValueMissing(const HKEY& hRoot, const CString& strPath, const CString& strName) {
    HKEY hKey = NULL;
    LONG lResult = RegOpenKeyExA(hRoot, Normalized(strPath), 0, KEY_READ, &hKey);
    if (lResult != ERROR_SUCCESS) {
        return lResult == ERROR_FILE_NOT_FOUND;
    }
    DWORD dwType;
    ValueBuffer data;
    lResult = QueryValue(hKey, strName, dwType, data);
    if (hKey != hRoot) {
        RegCloseKey(hKey);
    }
    // An unnamed value without text is how the system shows a key's empty default; a value
    // too long for the buffer is left alone, as the existence test counts it absent.
    return lResult == ERROR_FILE_NOT_FOUND || lResult == ERROR_MORE_DATA ||
           (lResult == ERROR_SUCCESS && strName.IsEmpty() && data[0] == 0);
}

BOOL CRegistry::ReadStringValue(const HKEY& hRoot, const CString& strPath, const CString& strName,
                                CString& strValue) {
    CStringEx strKey = Normalized(strPath);
    COpenKey key(hRoot, strKey, KEY_READ);
    if (!key.IsOpen()) {
        m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strKey);
        return FALSE;
    }
    DWORD dwType;
    ValueBuffer data;
    if (QueryValue(key.Get(), strName, dwType, data) != ERROR_SUCCESS) {
        m_errorInfo.SetError(IDS_ERR_VALUE_READ, strPath);
        return FALSE;
    }
    strValue = TextOf(data);
    if (dwType == REG_MULTI_SZ) {
        m_errorInfo.SetError(IDS_ERR_VALUE_TYPE, strPath);
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::DeleteValue(const HKEY& hRoot, const CString& strPath, const CString& strName) {
    CStringEx strKey = Normalized(strPath);
    if (IsValueMissing(hRoot, strKey, strName)) {
        return TRUE;
    }
    COpenKey key(hRoot, strKey, KEY_ALL_ACCESS);
    if (!key.IsOpen()) {
        m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strKey);
        return FALSE;
    }
    if (RegDeleteValueA(key.Get(), strName) != ERROR_SUCCESS) {
        m_errorInfo.SetError(IDS_ERR_KEY_DELETE, strKey);
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::DeleteSingleKey(const HKEY& hParent, const CString& strName) {
    CStringEx strKey = Normalized(strName);
    if (IsLinkKey(hParent, strKey)) {
        if (DeleteLinkItself(hParent, strKey) != ERROR_SUCCESS || IsLinkKey(hParent, strKey)) {
            m_errorInfo.SetError(IDS_ERR_KEY_DELETE, strKey);
            return FALSE;
        }
        return TRUE;
    }
    if (IsKeyMissing(hParent, strKey)) {
        return TRUE;
    }
    if (RegDeleteKeyA(hParent, strKey) != ERROR_SUCCESS) {
        m_errorInfo.SetError(IDS_ERR_KEY_DELETE, strKey);
        return FALSE;
    }
    if (!IsKeyMissing(hParent, strKey)) {
        m_errorInfo.SetError(IDS_ERR_KEY_SURVIVED, strKey);
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::DeleteSubKeys(const HKEY& hRoot, const CString& strPath) {
    const CStringEx strKey = Normalized(strPath);
    // What lies below a link is another key's: it is never entered.
    if (IsLinkKey(hRoot, strKey)) {
        return TRUE;
    }
    if (IsKeyMissing(hRoot, strPath)) {
        return TRUE;
    }
    CStringEx strLastCleared;
    CString strLastDeleted;
    BOOL bDeletedOne = FALSE;
    for (;;) {
        // The key itself, should it have become a link meanwhile: nothing behind it is listed.
        COpenKey key(hRoot, strKey, KEY_ALL_ACCESS, HasRegistryLinks() ? REG_OPTION_OPEN_LINK : 0);
        if (!key.IsOpen()) {
            m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strKey);
            return FALSE;
        }
        NameBuffer name{};
        DWORD cchName = kNameBufferSize;
        FILETIME ftLastWrite;
        LONG lListed =
            RegEnumKeyExA(key.Get(), 0, name.data(), &cchName, NULL, NULL, NULL, &ftLastWrite);
        if (lListed == ERROR_NO_MORE_ITEMS) {
            return TRUE;
        }
        if (lListed != ERROR_SUCCESS) {
            // A listing that breaks off says nothing about the sub-keys still there.
            m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strKey);
            return FALSE;
        }
        CString strSubKey(name.data());
        CStringEx strSubPath = strKey.Join(strSubKey);
        // A sub-key that is still listed right after it counted as deleted (it is listed but
        // cannot be opened) would be met again and again: it cannot be deleted.
        if (bDeletedOne && strSubKey == strLastDeleted) {
            m_errorInfo.SetError(IDS_ERR_KEY_DELETE, strSubPath);
            return FALSE;
        }
        if (DeleteSingleKey(key.Get(), strSubKey)) {
            strLastDeleted = strSubKey;
            bDeletedOne = TRUE;
            continue;
        }
        bDeletedOne = FALSE;
        // Refused: clear the sub-key's own tree once, then try it again. Refused again after
        // that, it cannot be deleted.
        if (strSubPath == strLastCleared) {
            m_errorInfo.SetError(IDS_ERR_KEY_DELETE, strSubPath);
            return FALSE;
        }
        if (!DeleteSubKeys(hRoot, strSubPath)) {
            return FALSE;
        }
        strLastCleared = strSubPath;
    }
}

BOOL CRegistry::IsLink(const HKEY& hRoot, const CString& strPath) {
    return IsLinkKey(hRoot, Normalized(strPath));
}

BOOL CRegistry::FindLinkOnTheWay(const HKEY& hRoot, const CString& strPath, CString& strLink) {
    CStringEx strRest = Normalized(strPath);
    CStringEx strSoFar;
    for (;;) {
        int nSeparator = strRest.Find('\\');
        if (nSeparator < 0) {
            return FALSE;
        }
        CString strName = strRest.Left(nSeparator);
        strRest = strRest.Mid(nSeparator + 1);
        CString strParent = strSoFar;
        strSoFar = strSoFar.IsEmpty() ? CStringEx(strName) : strSoFar.Join(strName);
        COpenKey parent(hRoot, strParent, KEY_QUERY_VALUE);
        if (parent.IsOpen() && IsLinkKey(parent.Get(), strName)) {
            strLink = strSoFar;
            return TRUE;
        }
    }
}

BOOL CRegistry::DeleteKey(const HKEY& hRoot, const CString& strPath) {
    CString strLink;
    if (FindLinkOnTheWay(hRoot, strPath, strLink)) {
        // The key is reached through a link: it is some other key's sub-key.
        m_errorInfo.SetError(IDS_ERR_KEY_DELETE, strLink);
        return FALSE;
    }
    if (!DeleteSubKeys(hRoot, strPath)) {
        return FALSE;
    }
    CStringEx strAsPassed(strPath);
    CStringEx strParent;
    strAsPassed.GetDirectory(strParent);
    strParent = Normalized(strParent);
    COpenKey parent(hRoot, strParent, KEY_ALL_ACCESS);
    if (!parent.IsOpen()) {
        m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strParent);
        return FALSE;
    }
    CStringEx strName;
    strAsPassed.GetFileName(strName);
    return DeleteSingleKey(parent.Get(), strName);
}

BOOL CRegistry::EnumSubKeys(const HKEY& hRoot, const CString& strPath, CStringListEx& lstNames) {
    CStringEx strKey = Normalized(strPath);
    COpenKey key(hRoot, strKey, KEY_ALL_ACCESS);
    if (!key.IsOpen()) {
        m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strKey);
        return FALSE;
    }
    lstNames.Clear();
    for (DWORD dwIndex = 0;; ++dwIndex) {
        NameBuffer name{};
        DWORD cchName = kNameBufferSize;
        FILETIME ftLastWrite;
        LONG lResult = RegEnumKeyExA(key.Get(), dwIndex, name.data(), &cchName, NULL, NULL, NULL,
                                     &ftLastWrite);
        if (lResult == ERROR_NO_MORE_ITEMS) {
            return TRUE;
        }
        if (lResult != ERROR_SUCCESS) {
            // A listing that breaks off is not a complete answer: the names read so far stay
            // in the list, but the caller is told that it failed.
            m_errorInfo.SetError(IDS_ERR_KEY_OPEN, strKey);
            return FALSE;
        }
        lstNames.AddHead(CString(name.data()));
    }
}
