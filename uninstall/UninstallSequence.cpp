// The uninstall run itself: find the installation, hand the user to the installer's
// uninstaller, and clean up behind it while it is held still.
#include "uninstall/CUninstallApp.h"

#include "setuputil/CExecute.h"
#include "uninstall/CUninstallDlg.h"
#include "uninstall/UninstallLog.h"
#include "uninstall/res/resource.h"

namespace {

// The uninstaller's window that asks the user whether to remove the product; it goes away
// once the user has answered.
const char kConfirmWindowTitle[] = "Confirm File Deletion";
// The uninstaller's main window, brought to the front when it may run on.
const char kUninstallerWindowTitle[] = "Remove Programs From Your Computer";

// One clean-up stage: the status line shown before it, the stage, the box after a failure.
struct CleanupStage {
    UINT nStatusText;
    BOOL (CUninstallApp::*pfnRun)();
    UINT nFailureText;
};

const CleanupStage kCleanupStages[] = {
    {IDS_STATUS_CLOSING_PROGRAMS, &CUninstallApp::CloseDownPrograms, IDS_FAILED_CLOSING_PROGRAMS},
    {IDS_STATUS_REMOVING_REGISTRY, &CUninstallApp::RemoveRegistryItems,
     IDS_FAILED_REMOVING_REGISTRY},
    {IDS_STATUS_CLEANING_DOSSTART, &CUninstallApp::CleanDosStartBatch,
     IDS_FAILED_CLEANING_DOSSTART},
    {IDS_STATUS_REMOVING_FILES, &CUninstallApp::RemoveFiles, IDS_FAILED_REMOVING_FILES},
};

// The run's log, from the moment the installation is known to the end of the run.
class CRunLog {
public:
    explicit CRunLog(const CString& strInstallDir) { OpenUninstallLog(strInstallDir); }
    ~CRunLog() { CloseUninstallLog(); }
    CRunLog(const CRunLog&) = delete;
    CRunLog& operator=(const CRunLog&) = delete;
};

}  // namespace

BOOL CUninstallApp::InitInstance() {
    if (!LocateInstallDir()) {
        ShowUninstallError(IDS_NO_INSTALL_DIR, CString());
        return FALSE;
    }
    CRunLog runLog(m_strInstallDir);
    CString strCommand = BuildUninstallCommand();
    ShutDownAgent();

    CExecute uninstaller("", "");
    if (!uninstaller.RunNormal(strCommand)) {
        // No answer of the user's: the uninstaller never ran. Its start's failure is shown in
        // the error record's own words before the agent runs again.
        DWORD dwError = GetLastError();
        ShowRecordedError(uninstaller.m_errorInfo);
        LogLeft(kLogInstallFolder, m_strInstallDir,
                "the uninstaller could not be started, " + ErrorReason(dwError));
        RestartAgent();
        return FALSE;
    }
    Sleep(1000);
    uninstaller.WaitWhileWindowExists(kConfirmWindowTitle);
    uninstaller.SuspendProcess();
    if (!uninstaller.IsProcessAlive()) {
        // The user declined: the uninstaller has ended and nothing is to be cleaned.
        RestartAgent();
        return FALSE;
    }

    CUninstallDlg* pProgress = new CUninstallDlg(NULL);
    m_pMainWnd = pProgress;
    if (!pProgress->Create(IDD_VL95UNST_DIALOG, NULL)) {
        ShowUninstallError(IDS_NO_PROGRESS_DIALOG, CString());
    }
    for (const CleanupStage& stage : kCleanupStages) {
        pProgress->SetStatusText(stage.nStatusText);
        if (!(this->*stage.pfnRun)()) {
            ShowUninstallError(stage.nFailureText, CString());
        }
    }

    _chdir("C:\\");
    uninstaller.ResumeProcess();
    uninstaller.RaiseWindow(kUninstallerWindowTitle);

    delete pProgress;
    m_pMainWnd = NULL;
    return FALSE;
}
