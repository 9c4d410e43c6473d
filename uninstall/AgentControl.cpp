// The product's scheduling agent: closed before the installer's uninstaller starts, so that
// its library is free, and started again when the user declines the uninstall.
#include "uninstall/CUninstallApp.h"

#include "setuputil/CExecute.h"
#include "setuputil/CFileManagement.h"

void CUninstallApp::ShutDownAgent() {
    m_bAgentClosed = FALSE;
    CExecute execute("", "");
    if (execute.CloseWindowByTitle("Tarnic")) {
        m_bAgentClosed = TRUE;
    }
    CFileManagement files;
    files.WaitForFile(m_strInstallDir.Join("PELLAM.dll"), 30);
}

void CUninstallApp::RestartAgent() {
    if (!m_bAgentClosed) {
        return;
    }
    CStringEx strAgent = m_strInstallDir.Join("TARNIC.EXE");
    CExecute execute("", "");
    execute.RunMinimized(strAgent);
}
