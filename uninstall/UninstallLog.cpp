#include "uninstall/UninstallLog.h"

#include "setuputil/EntryHandle.h"

const char kLogRegistryKey[] = "registry key";
const char kLogRegistryValue[] = "registry value";
const char kLogFile[] = "file";
const char kLogFolder[] = "folder";
const char kLogInstallFolder[] = "installation folder";

namespace {

const char kLogName[] = "VL95UNST.LOG";

HANDLE& LogHandle() {
    static HANDLE hLog = INVALID_HANDLE_VALUE;
    return hLog;
}

// A line holds no line ends or other control characters of its own, whatever a name held.
CString Printable(const CString& strText) {
    CString strResult(strText);
    for (int nIndex = 0; nIndex < strResult.GetLength(); ++nIndex) {
        unsigned char ch = static_cast<unsigned char>(strResult[nIndex]);
        if (ch < 0x20 || ch == 0x7F) {
            strResult.SetAt(nIndex, '?');
        }
    }
    return strResult;
}

void WriteLine(const CString& strLine) {
    HANDLE hLog = LogHandle();
    if (hLog == INVALID_HANDLE_VALUE) {
        return;
    }
    CString strText = Printable(strLine) + "\r\n";
    DWORD dwWritten = 0;
    WriteFile(hLog, static_cast<LPCSTR>(strText), static_cast<DWORD>(strText.GetLength()),
              &dwWritten, NULL);
}

// A new, empty log file of the run's own, or INVALID_HANDLE_VALUE.
HANDLE CreateLogFile(const CString& strPath) {
    BOOL bLink = FALSE;
    DWORD dwError = 0;
    EntryRemoval removal = RemoveEntryItself(strPath, bLink, dwError);
    if (removal != entryAbsent && removal != entryRemoved) {
        return INVALID_HANDLE_VALUE;
    }
    // Exclusive: whatever stands at the name now (one put there since, a link whose target
    // is missing) makes the creation fail instead of being written through.
    HANDLE hLog = CreateFileA(strPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hLog == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    if (!IsHandleAtPath(hLog, strPath)) {
        CloseHandle(hLog);
        return INVALID_HANDLE_VALUE;
    }
    return hLog;
}

}  // namespace

CString UninstallLogPath() {
    char szTemp[MAX_PATH + 1] = "";
    DWORD dwLength = GetTempPathA(sizeof(szTemp), szTemp);
    if (dwLength == 0 || dwLength >= sizeof(szTemp)) {
        return CString();
    }
    CString strPath(szTemp, static_cast<int>(dwLength));
    if (strPath[strPath.GetLength() - 1] != '\\') {
        strPath += '\\';
    }
    return strPath + kLogName;
}

BOOL OpenUninstallLog(const CString& strInstallDir) {
    CloseUninstallLog();
    CString strPath = UninstallLogPath();
    if (strPath.IsEmpty()) {
        return FALSE;
    }
    LogHandle() = CreateLogFile(strPath);
    if (LogHandle() == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString strFirst;
    strFirst.Format("VL95UNST run of %04u-%02u-%02u %02u:%02u:%02u for the installation in %s",
                    now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                    static_cast<LPCSTR>(strInstallDir));
    WriteLine(strFirst);
    return TRUE;
}

void CloseUninstallLog() {
    if (LogHandle() != INVALID_HANDLE_VALUE) {
        CloseHandle(LogHandle());
        LogHandle() = INVALID_HANDLE_VALUE;
    }
}

BOOL IsUninstallLogOpen() {
    return LogHandle() != INVALID_HANDLE_VALUE;
}

void LogRemoved(LPCSTR pszKind, const CString& strWhat) {
    WriteLine(CString("Removed ") + pszKind + " " + strWhat);
}

void LogLeft(LPCSTR pszKind, const CString& strWhat, const CString& strReason) {
    WriteLine(CString("Left ") + pszKind + " " + strWhat + ": " + strReason);
}

void LogRemovedDosStartLine(const CString& strLine) {
    WriteLine("Removed DOSSTART.BAT line: " + strLine);
}

void LogLeftDosStart(const CString& strReason) {
    WriteLine("Left DOSSTART.BAT: " + strReason);
}

CString ErrorReason(DWORD dwError) {
    struct Wording {
        DWORD dwError;
        LPCSTR pszWords;
    };
    static const Wording kWordings[] = {
        {ERROR_FILE_NOT_FOUND, "not found"},
        {ERROR_PATH_NOT_FOUND, "its folder is not there"},
        {ERROR_ACCESS_DENIED, "access denied"},
        {ERROR_SHARING_VIOLATION, "in use by another program"},
        {ERROR_FILE_EXISTS, "the name is taken"},
        {ERROR_ALREADY_EXISTS, "the name is taken"},
        {ERROR_DISK_FULL, "the disk is full"},
        {ERROR_INVALID_NAME, "its name cannot be addressed"},
        {ERROR_DIR_NOT_EMPTY, "the folder is not empty"},
    };
    LPCSTR pszWords = "the system refused";
    for (const Wording& wording : kWordings) {
        if (wording.dwError == dwError) {
            pszWords = wording.pszWords;
        }
    }
    CString strReason;
    strReason.Format("%s (error %lu)", pszWords, static_cast<unsigned long>(dwError));
    return strReason;
}

CString RegistryKeyName(HKEY hRoot, const CString& strKey) {
    LPCSTR pszRoot = "HKEY_?";
    if (hRoot == HKEY_CLASSES_ROOT) {
        pszRoot = "HKEY_CLASSES_ROOT";
    } else if (hRoot == HKEY_CURRENT_USER) {
        pszRoot = "HKEY_CURRENT_USER";
    } else if (hRoot == HKEY_LOCAL_MACHINE) {
        pszRoot = "HKEY_LOCAL_MACHINE";
    } else if (hRoot == HKEY_USERS) {
        pszRoot = "HKEY_USERS";
    }
    CString strPath(strKey);
    while (strPath.GetLength() > 0 && strPath[0] == '\\') {
        strPath = strPath.Mid(1);
    }
    return strPath.IsEmpty() ? CString(pszRoot) : CString(pszRoot) + "\\" + strPath;
}

CString RegistryValueName(HKEY hRoot, const CString& strKey, const CString& strValue) {
    return RegistryKeyName(hRoot, strKey) + "\\" +
           (strValue.IsEmpty() ? CString("(unnamed)") : strValue);
}
