// Fourth clean-up stage: the boot-record save file in C:\ and everything inside the
// installation directory but the uninstaller's log and VLUNINST.EXE. A file that the user
// gives up on in the Retry/Cancel box is left wherever its name occurs, and the rest goes;
// the stage then answers FALSE, since something of the product stayed. The directory is
// proved to be the installation once more before anything in it goes, and every entry
// removed or left is written to the run's log.
#include "uninstall/CUninstallApp.h"

#include "setuputil/CFileManagement.h"
#include "setuputil/SetupUtilStrings.h"
#include "uninstall/InstallDirCheck.h"
#include "uninstall/UninstallLog.h"
#include "uninstall/res/resource.h"

namespace {

// More passes than names a tree of the depth the walk reaches could make the user give up on.
const int kMaxPasses = 4096;
// Passes made again because entries were left for what or where they were when opened (an
// entry exchanged for another, or a link, while the walk ran): enough for a walk to meet the
// entries its folders hold while someone keeps changing them, few enough to end at once.
const int kMaxPassesAfterChanges = 32;

// The tree deletion, telling the run's log what it removed and what it left.
class CLoggedFileManagement : public CFileManagementPrompt {
protected:
    void OnRemoved(BOOL bDirectory, const CString& strPath) override {
        LogRemoved(bDirectory ? kLogFolder : kLogFile, strPath);
    }
    void OnLeft(BOOL bDirectory, const CString& strPath, const CString& strReason) override {
        LogLeft(bDirectory ? kLogFolder : kLogFile, strPath, strReason);
    }
};

// Whether the directory, listed once more, holds nothing but excluded names: a listing that
// failed on the way can have hidden entries from the deletion.
BOOL HoldsOnlyExcluded(CFileManagement& files, const CStringEx& strDir) {
    CFileFind finder;
    BOOL bMore = finder.FindFile(strDir.Join("*.*"));
    if (!bMore) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    while (bMore) {
        bMore = finder.FindNextFile();
        if (!finder.IsDots() && !files.IsExcluded(CStringEx(finder.GetFileName()))) {
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

BOOL CUninstallApp::RemoveFiles() {
    CLoggedFileManagement files;
    // The save file is the product's wherever it is kept: one that stays fails the stage.
    BOOL bSaveFileGone = files.RemoveFile("C:\\VELDOR.SYS");

    // Nothing in the directory goes unless it is, still, the product's own folder with the
    // installation's log in it.
    CString strProven;
    if (!IsProvenInstallDir(m_strInstallDir, GetMachineInstallDirLimits(), strProven) ||
        strProven.CompareNoCase(m_strInstallDir) != 0) {
        LogLeft(kLogInstallFolder, m_strInstallDir,
                "it is no longer a folder of its own holding the log DEISL1.ISU");
        return FALSE;
    }
    files.AddExclusion("VLUNINST.EXE");
    files.AddExclusion(kInstallLogName);

    // Each pass either empties the directory, stops for good, or leaves one more name alone,
    // so the loop ends; a name that comes back ends it too. Entries that were not what their
    // folder listed get a bounded number of passes more.
    BOOL bGaveUp = FALSE;
    int nPassesAfterChanges = 0;
    for (int nPass = 0; !files.ClearDirectory(m_strInstallDir); ++nPass) {
        int nErrorCode = 0;
        CString strErrorArg;
        files.m_errorInfo.TakeError(nErrorCode, strErrorArg);
        if (nErrorCode == IDS_ERR_DIRECTORY_REMOVE && files.LeftEntriesThatMayChange() &&
            nPassesAfterChanges < kMaxPassesAfterChanges) {
            ++nPassesAfterChanges;
            continue;
        }
        if (nErrorCode != IDS_ERR_FILE_DELETE || nPass >= kMaxPasses) {
            return FALSE;
        }
        CStringEx strFileName;
        CStringEx(strErrorArg).GetFileName(strFileName);
        if (strFileName.IsEmpty() || files.IsExcluded(strFileName)) {
            return FALSE;
        }
        files.AddExclusion(strFileName);
        bGaveUp = TRUE;
    }
    return bSaveFileGone && !bGaveUp && HoldsOnlyExcluded(files, m_strInstallDir);
}
