// First clean-up stage: the product's running programs are asked to close, then their program
// files and libraries are waited for, all on one shared allowance of about 30 seconds.
#include "uninstall/CUninstallApp.h"

#include "setuputil/CExecute.h"
#include "setuputil/CFileManagement.h"

BOOL CUninstallApp::CloseDownPrograms() {
    CExecute execute("", "");
    execute.CloseWindowByTitle("VELDOR Professional");

    CFileManagement files;
    if (!files.WaitForFile(m_strInstallDir.Join("VELDOR32.EXE"), 30)) {
        return FALSE;
    }
    if (!CFileManagement::IsWindowsNT()) {
        // The resident protection exists on Windows 95 only.
        execute.CloseWindowByTitle("ZAV for Windows 95");
        if (!files.WaitForFile(m_strInstallDir.Join("ZAV95.EXE"), 0)) {
            return FALSE;
        }
        if (!files.WaitForFile(m_strInstallDir.Join("ZAVENG.DLL"), 0)) {
            return FALSE;
        }
    }
    if (!files.WaitForFile(m_strInstallDir.Join("NWCALLS.dll"), 0)) {
        return FALSE;
    }
    // The shell may keep its extension loaded; that does not stop the uninstall.
    files.WaitForFile(m_strInstallDir.Join("VLSHEXT.DLL"), 0);
    return TRUE;
}
