// The library's access to the registry. Keys are named by a root and a key path with
// backslashes between the names; every operation first drops the path's leading and trailing
// backslashes, opens what it needs, works and closes it again before it returns.
#pragma once

#include "framework/afxwin.h"
#include "setuputil/CErrorInfo.h"
#include "setuputil/CStringEx.h"
#include "setuputil/CStringListEx.h"
#include "win32/win32.h"

class CRegistry {
public:
    CRegistry();

    // Drops all leading, then all trailing backslashes.
    void NormalizeKeyPath(CStringEx& strPath);
    // Existence tests never record an error.
    BOOL KeyExists(const HKEY& hRoot, const CString& strPath);
    // An empty name is the unnamed value, which counts only when it holds text.
    BOOL ValueExists(const HKEY& hRoot, const CString& strPath, const CString& strName);
    // TRUE only when the system says there is no such key (or value): a key that cannot be
    // opened for another reason may still be there, so deletions do not count it as gone.
    BOOL IsKeyMissing(const HKEY& hRoot, const CString& strPath);
    BOOL IsValueMissing(const HKEY& hRoot, const CString& strPath, const CString& strName);
    // The value's bytes up to the first zero; records 115, 116 or 135 (REG_MULTI_SZ).
    BOOL ReadStringValue(const HKEY& hRoot, const CString& strPath, const CString& strName,
                         CString& strValue);
    // TRUE when the value is gone (also when it never was); records 115 or 117.
    BOOL DeleteValue(const HKEY& hRoot, const CString& strPath, const CString& strName);
    // Deletes one sub-key of an open key and checks that it is gone; records 117 or 134.
    BOOL DeleteSingleKey(const HKEY& hParent, const CString& strName);
    // Removes everything below the key, not the key itself; records 115 or 117.
    BOOL DeleteSubKeys(const HKEY& hRoot, const CString& strPath);
    // Removes the key with its whole tree; records 115, 117 or 134. The path must not end
    // with a backslash: the key's own name is taken from its end.
    BOOL DeleteKey(const HKEY& hRoot, const CString& strPath);
    // TRUE when a key on the way to strPath (not strPath itself) is a registry link; strLink
    // is then its path. Keys that are links are deleted as links and never entered.
    BOOL IsLink(const HKEY& hRoot, const CString& strPath);
    BOOL FindLinkOnTheWay(const HKEY& hRoot, const CString& strPath, CString& strLink);
    // The sub-keys' names, in the reverse of the system's order; records 115.
    BOOL EnumSubKeys(const HKEY& hRoot, const CString& strPath, CStringListEx& lstNames);

    CErrorInfo m_errorInfo;
};
