// The application object of VL95UNST. Its InitInstance runs one whole uninstall: it finds the
// installation, closes the agent, starts the installer's uninstaller and, once the user has
// agreed there, holds that program still while four clean-up stages remove what its log does
// not cover. InitInstance always answers FALSE, so the program ends when it returns.
#pragma once

#include "framework/afxwin.h"
#include "setuputil/CErrorInfo.h"
#include "setuputil/CStringEx.h"

class CUninstallApp : public CWinApp {
public:
    CUninstallApp();
    ~CUninstallApp() override;

    BOOL InitInstance() override;

    // Finding the installation (InstallLocator.cpp).
    BOOL LocateInstallDir();
    CString BuildUninstallCommand();

    // The product's agent (AgentControl.cpp).
    void ShutDownAgent();
    void RestartAgent();

    // The four clean-up stages, in the order they run; each answers TRUE when it did all it
    // counts as its job.
    BOOL CloseDownPrograms();
    BOOL RemoveRegistryItems();
    BOOL CleanDosStartBatch();
    BOOL RemoveFiles();

    // The sequence's own failure box: the text with the given id, owned by the progress window
    // while there is one.
    void ShowUninstallError(UINT nTextId, const CString& strArg);
    // The box of a utility object's error record: its title, and the message of the code it
    // holds with its argument; the record is cleared.
    void ShowRecordedError(CErrorInfo& errorInfo);

    // Where the product is installed, ending in a backslash (C:\VELDOR\).
    CStringEx m_strInstallDir;
    // The agent's window was found and told to close, so a declined uninstall restarts it.
    BOOL m_bAgentClosed;
};
