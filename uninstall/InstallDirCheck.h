// Whether a directory taken from the registry may be emptied as the product's installation.
// The file stage clears the installation directory and the other stages work inside it, so
// the directory is first put in the one form that Win32 and this program's own path joining
// both read the same way (canonical: absolute, one backslash between parts, no "." or ".."
// parts, no trailing dots or blanks, long names, ending in a backslash), and that form is
// refused when it is a root, a folder holding the Windows, system or Program Files folder, or
// lies inside the Windows or system folder. The locator then goes on as if that registry
// place could not be read; an accepted directory is used in its canonical form from then on.
#pragma once

#include "framework/afxwin.h"
#include "setuputil/PathRules.h"

// The folders an installation directory must neither be, nor hold, nor (the first two and the
// system folders) lie in.
struct CInstallDirLimits {
    enum { kMaxFolders = 256 };

    CInstallDirLimits();
    // Adds a folder the system names for itself: the directory must not be it, hold it or
    // lie inside it (desktop, Start Menu, documents, fonts and the like).
    void AddSystemFolder(const CString& strFolder);
    // Adds a folder products are put in (Program Files, common files, application and program
    // data, profiles): the directory may lie inside it, but neither be it nor hold it.
    void AddHostFolder(const CString& strFolder);

    CString m_strWindowsDir;
    CString m_strSystemDir;
    CString m_strProgramFiles[3];  // empty where unknown
    CString m_strSystemFolders[kMaxFolders];
    int m_nSystemFolders;
    CString m_strHostFolders[kMaxFolders];
    int m_nHostFolders;
};

// The limits of this machine: its Windows and system directories, its Program Files folders
// (as the registry names them, and the one beside the Windows directory), and the shell
// folders of every user and of all users as the registry names them (Shell Folders and User
// Shell Folders of the current user, of each user under HKEY_USERS and of the machine; the
// profiles of the profile list; the common files folders).
CInstallDirLimits GetMachineInstallDirLimits();

// TRUE when the directory may be emptied; strCanonical then holds its canonical form.
BOOL IsUsableInstallDir(const CString& strDir, const CInstallDirLimits& limits,
                        CString& strCanonical);

// The name of the installer's log, which the uninstaller's command line names.
extern const char kInstallLogName[];

// TRUE when the directory (canonical) holds the installation's log as a plain file of that
// very name: no folder, link, device or pipe, and (where the system tells final paths) the
// file itself at that place. Without it nothing shows that the folder is the product's.
BOOL HoldsInstallLog(const CString& strCanonicalDir);

// Both: a folder of its own that holds the installation's log.
BOOL IsProvenInstallDir(const CString& strDir, const CInstallDirLimits& limits,
                        CString& strCanonical);
