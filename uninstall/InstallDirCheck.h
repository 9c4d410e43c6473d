// Whether a directory taken from the registry may be emptied as the product's installation.
// The file stage clears the installation directory and the other stages work inside it, so a
// directory that is not a folder of its own (empty, a drive root, the Windows directory or
// one of the folders holding it, or a path that climbs out with "..") is refused, and the
// locator then goes on as if that registry place could not be read.
#pragma once

#include "framework/afxwin.h"

BOOL IsUsableInstallDir(const CString& strDir, const CString& strWindowsDir);
