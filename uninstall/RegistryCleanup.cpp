// Second clean-up stage: the product's registry keys and values that the installer's log does
// not remove. Every item is tried; the stage answers FALSE when any counted one failed.
#include "uninstall/CUninstallApp.h"

#include "setuputil/CRegistry.h"
#include "setuputil/CStringListEx.h"
#include "uninstall/UninstallLog.h"

namespace {

const char kMakerKey[] = "\\Software\\Orvane";
const char kCompanyKey[] = "\\Software\\Orvane Systems, Inc.";
const char kExtensionKey[] = "\\.VLD";

// Deletions that count toward the answer, after the two company keys have been handled.
struct RegistryItem {
    HKEY hRoot;
    const char* pszKey;
    const char* pszValue;  // NULL: the whole key goes; else this value of the key
};

const RegistryItem kProductItems[] = {
    {HKEY_LOCAL_MACHINE, "\\System\\CurrentControlSet\\Control\\SessionManager\\KnownVxDs", "ZAV"},
    {HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "ZAV95"},
    {HKEY_CLASSES_ROOT, "\\VELDOR.DOCUMENT", NULL},
    {HKEY_CLASSES_ROOT, "\\vld_auto_file", NULL},
    {HKEY_CLASSES_ROOT, "\\CLSID\\{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}", NULL},
    {HKEY_CLASSES_ROOT, "\\ZAV", NULL},
    {HKEY_CLASSES_ROOT, "\\*\\shellex\\ContextMenuHandlers\\VeldorMenu", NULL},
    {HKEY_CLASSES_ROOT, "\\Folder\\shellex\\ContextMenuHandlers\\VeldorMenu", NULL},
    {HKEY_CLASSES_ROOT, "\\*\\shellex\\ContextMenuHandlers", ""},
    {HKEY_CLASSES_ROOT, "\\Folder\\shellex\\ContextMenuHandlers", ""},
};

// Why a key or value stayed: a link on the way to it, or the system's refusal.
CString LeftReason(CRegistry& registry, const HKEY& hRoot, const CString& strKey) {
    CString strLink;
    if (registry.FindLinkOnTheWay(hRoot, strKey, strLink)) {
        return "reached through the registry link " + RegistryKeyName(hRoot, strLink);
    }
    return ErrorReason(ERROR_ACCESS_DENIED);
}

// Deletes a key with its tree (a link as a link) and writes the outcome to the run's log.
BOOL DeleteKeyLogged(CRegistry& registry, const HKEY& hRoot, const CString& strKey) {
    BOOL bWasThere = registry.IsLink(hRoot, strKey) || !registry.IsKeyMissing(hRoot, strKey);
    if (registry.DeleteKey(hRoot, strKey)) {
        if (bWasThere) {
            LogRemoved(kLogRegistryKey, RegistryKeyName(hRoot, strKey));
        }
        return TRUE;
    }
    LogLeft(kLogRegistryKey, RegistryKeyName(hRoot, strKey), LeftReason(registry, hRoot, strKey));
    return FALSE;
}

BOOL DeleteValueLogged(CRegistry& registry, const HKEY& hRoot, const CString& strKey,
                       const CString& strValue) {
    // The value of a key that is a link would be another key's value.
    if (registry.IsLink(hRoot, strKey)) {
        LogLeft(kLogRegistryValue, RegistryValueName(hRoot, strKey, strValue),
                "its key is a registry link");
        return FALSE;
    }
    BOOL bWasThere = !registry.IsValueMissing(hRoot, strKey, strValue);
    if (registry.DeleteValue(hRoot, strKey, strValue)) {
        if (bWasThere) {
            LogRemoved(kLogRegistryValue, RegistryValueName(hRoot, strKey, strValue));
        }
        return TRUE;
    }
    LogLeft(kLogRegistryValue, RegistryValueName(hRoot, strKey, strValue),
            ErrorReason(ERROR_ACCESS_DENIED));
    return FALSE;
}

// Deletes a key of the current user when it has no sub-keys, which would belong to other
// programs. A key that cannot be listed is not deleted (on Windows 95 the deletion would take
// whatever it holds); that counts as a failure unless the key is not there at all. A link
// standing at the key's name is deleted as a link.
BOOL DeleteIfEmpty(CRegistry& registry, const char* pszKey) {
    if (registry.IsLink(HKEY_CURRENT_USER, pszKey)) {
        return DeleteKeyLogged(registry, HKEY_CURRENT_USER, pszKey);
    }
    CStringListEx lstSubKeys;
    if (!registry.EnumSubKeys(HKEY_CURRENT_USER, pszKey, lstSubKeys)) {
        if (registry.IsKeyMissing(HKEY_CURRENT_USER, pszKey)) {
            return TRUE;
        }
        LogLeft(kLogRegistryKey, RegistryKeyName(HKEY_CURRENT_USER, pszKey),
                "its sub-keys cannot be listed");
        return FALSE;
    }
    if (lstSubKeys.GetCount() != 0) {
        LogLeft(kLogRegistryKey, RegistryKeyName(HKEY_CURRENT_USER, pszKey),
                "it holds other programs' keys");
        return TRUE;
    }
    return DeleteKeyLogged(registry, HKEY_CURRENT_USER, pszKey);
}

}  // namespace

BOOL CUninstallApp::RemoveRegistryItems() {
    CRegistry registry;
    BOOL bResult = TRUE;

    // The per-user settings of the agent and of the main program, then the maker's keys when
    // nothing of another program is left under them.
    if (!DeleteKeyLogged(registry, HKEY_CURRENT_USER, "\\Software\\Orvane\\Tarnic")) {
        bResult = FALSE;
    }
    if (!DeleteKeyLogged(registry, HKEY_CURRENT_USER, "\\Software\\Orvane\\VELDOR32")) {
        bResult = FALSE;
    }
    if (!DeleteIfEmpty(registry, kMakerKey)) {
        bResult = FALSE;
    }
    if (!DeleteKeyLogged(registry, HKEY_CURRENT_USER,
                         "\\Software\\Orvane Systems, Inc.\\VELDOR Professional for Windows 95")) {
        bResult = FALSE;
    }
    if (!DeleteIfEmpty(registry, kCompanyKey)) {
        bResult = FALSE;
    }

    for (const RegistryItem& item : kProductItems) {
        BOOL bDone = item.pszValue == NULL
                         ? DeleteKeyLogged(registry, item.hRoot, item.pszKey)
                         : DeleteValueLogged(registry, item.hRoot, item.pszKey, item.pszValue);
        if (!bDone) {
            bResult = FALSE;
        }
    }

    // The association of .VLD goes only while it still names one of the product's types.
    CString strType;
    if (!registry.ReadStringValue(HKEY_CLASSES_ROOT, kExtensionKey, "", strType)) {
        LogLeft(kLogRegistryKey, RegistryKeyName(HKEY_CLASSES_ROOT, kExtensionKey),
                "the file type it names cannot be read");
        return FALSE;
    }
    if (strType == "vld_auto_file" || strType == "VELDOR.Document") {
        if (!DeleteKeyLogged(registry, HKEY_CLASSES_ROOT, kExtensionKey)) {
            bResult = FALSE;
        }
    }
    return bResult;
}
