// The rules of Windows paths the uninstaller relies on, in one place: the one canonical form
// of a directory, where a path really leads, and whether one path lies inside another. Where
// a path really leads is told for an open handle by Windows Vista and later
// (GetFinalPathNameByHandleA), following every symbolic link and junction on the way; older
// systems have no such links in the places the uninstaller works and no such call, so the
// call is looked up at run time and the answer says when it is missing.
#pragma once

#include "framework/afxwin.h"
#include "win32/win32.h"

// TRUE when the system has GetFinalPathNameByHandleA.
BOOL CanTellFinalPaths();

// The path that opening strPath (a file or directory) reaches, as a plain path: C:\DIR\NAME
// or \\SERVER\SHARE\DIR, without the "\\?\" prefix and without a trailing backslash. FALSE
// when the system cannot tell it (no such call, the path cannot be opened, the call fails).
BOOL GetFinalPath(const CString& strPath, CString& strFinal);
// The same for an entry already open (any access, or none).
BOOL GetFinalPathOfHandle(HANDLE hEntry, CString& strFinal);

// TRUE when strPath is strFolder itself or lies inside it (a to z folded; a trailing
// backslash of either makes no difference).
BOOL IsSameOrInside(const CString& strPath, const CString& strFolder);

// The canonical form of a directory: FALSE when it is no full path of its own (relative,
// drive-relative, rooted without a drive, a device path), when a part of it is empty after
// its trailing dots and blanks go, names nothing that can exist, or is a link, or when
// the system reaches another folder when it opens it.
BOOL MakeCanonicalDir(const CString& strDir, CString& strCanonical);
