// The run's log, VL95UNST.LOG in the Windows temporary folder: one plain-text line, CR LF
// ended, for each registry item, file, folder and DOSSTART.BAT line that the clean-up removed
// and for each one it left, with the reason. The first line tells when the run was and which
// installation it removed. Each run replaces the log of the one before; whatever else stands
// at that name (a link, a folder) is never written through. Entries made while no log is open
// are dropped.
#pragma once

#include "framework/afxwin.h"
#include "win32/win32.h"

// What an entry names: "Removed <kind> <what>", "Left <kind> <what>: <reason>".
extern const char kLogRegistryKey[];    // "registry key"
extern const char kLogRegistryValue[];  // "registry value"
extern const char kLogFile[];           // "file"
extern const char kLogFolder[];         // "folder"
extern const char kLogInstallFolder[];  // "installation folder"

// Starts the log of a run for the installation in strInstallDir (C:\VELDOR\). FALSE when no
// log can be written; the run goes on without one.
BOOL OpenUninstallLog(const CString& strInstallDir);
// Ends the log; entries after this are dropped.
void CloseUninstallLog();
BOOL IsUninstallLogOpen();
// Where the log is written: the temporary folder and VL95UNST.LOG; empty when the system
// does not name that folder.
CString UninstallLogPath();

void LogRemoved(LPCSTR pszKind, const CString& strWhat);
void LogLeft(LPCSTR pszKind, const CString& strWhat, const CString& strReason);
// "Removed DOSSTART.BAT line: <text>", "Left DOSSTART.BAT: <reason>".
void LogRemovedDosStartLine(const CString& strLine);
void LogLeftDosStart(const CString& strReason);

// A reason for a failed call: short words and the error number, "access denied (error 5)".
CString ErrorReason(DWORD dwError);
// A registry key's full name: HKEY_CURRENT_USER\Software\Orvane, and with a value name
// HKEY_CURRENT_USER\Software\...\Name (an empty name is the key's unnamed value).
CString RegistryKeyName(HKEY hRoot, const CString& strKey);
CString RegistryValueName(HKEY hRoot, const CString& strKey, const CString& strValue);
