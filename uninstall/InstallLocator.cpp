// Where the product is installed, and the command that starts the installer's uninstaller.
#include "uninstall/CUninstallApp.h"

#include "setuputil/CRegistry.h"
#include "uninstall/InstallDirCheck.h"

namespace {

// The Windows directory, or an empty text when the system does not give it.
CStringEx WindowsDirectory(UINT nBufferSize) {
    char szBuffer[MAX_PATH] = "";
    UINT nLength = GetWindowsDirectoryA(szBuffer, nBufferSize);
    if (nLength == 0 || nLength >= nBufferSize) {
        szBuffer[0] = '\0';
    }
    return CStringEx(szBuffer);
}

}  // namespace

BOOL CUninstallApp::LocateInstallDir() {
    CRegistry registry;
    CInstallDirLimits limits = GetMachineInstallDirLimits();

    // Each registry place names a file in the installation directory; the first one that can
    // be read and names a folder of the product's own, holding the installation's log,
    // decides.
    struct Probe {
        HKEY hRoot;
        const char* pszKey;
        const char* pszValue;
        BOOL bCommand;  // a command line: only the program before the first blank counts
    };
    const Probe probes[] = {
        {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds", "ZAV",
         FALSE},
        {HKEY_CLASSES_ROOT, "vld_auto_file\\shell\\open\\command", "", FALSE},
        {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELDOR 95",
         "UninstallString", TRUE},
    };
    for (const Probe& probe : probes) {
        CString strRead;
        if (!registry.ReadStringValue(probe.hRoot, probe.pszKey, probe.pszValue, strRead)) {
            continue;
        }
        // White space around the value is no part of the file it names.
        CStringEx strValue(strRead);
        if (probe.bCommand) {
            int nBlank = strValue.Find(" ");
            if (nBlank >= 0) {
                strValue = strValue.Left(nBlank);
            }
        }
        CStringEx strDir;
        strValue.GetDirectory(strDir);
        CString strCanonical;
        if (!IsProvenInstallDir(strDir, limits, strCanonical)) {
            continue;
        }
        // From here on every stage, and the uninstaller's command line, use the one form.
        m_strInstallDir = strCanonical;
        return TRUE;
    }
    return FALSE;
}

CString CUninstallApp::BuildUninstallCommand() {
    CStringEx strUninstaller = WindowsDirectory(255).Join("Uninst.exe");
    CStringEx strLog = m_strInstallDir.Join("DEISL1.ISU");
    return strUninstaller + " -f" + strLog;
}
