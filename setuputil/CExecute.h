// Starts other programs and handles top-level windows by their titles. An object remembers
// the last program it started, so that it can suspend, resume and test it.
#pragma once

#include "framework/afxwin.h"
#include "setuputil/CErrorInfo.h"
#include "setuputil/CStringEx.h"
#include "win32/win32.h"

class CExecute {
public:
    CExecute(const CString& strDefaultCommand, const CString& strDefaultTitle);
    // Releases the handles of the last started program (the program itself runs on).
    ~CExecute();
    CExecute(const CExecute&) = delete;
    CExecute& operator=(const CExecute&) = delete;

    // A normal window, no other start-up settings.
    void ResetStartupInfo();
    // Starts the command line (the default one when empty) with the current start-up
    // settings, in m_strWorkingDir ("C:\" from the first start on); records 103.
    BOOL Run(const CString& strCommand);
    BOOL RunNormal(const CString& strCommand);
    // Minimised without activation.
    BOOL RunMinimized(const CString& strCommand);
    // SuspendThread / ResumeThread on the started program's main thread: the previous
    // suspend count, or (DWORD)-1 when no start has succeeded.
    DWORD SuspendProcess();
    DWORD ResumeProcess();
    // TRUE while the started program runs; FALSE when no start has succeeded.
    BOOL IsProcessAlive();
    // Returns once no top-level window has this title, looking again every second.
    void WaitWhileWindowExists(const CString& strTitle);
    // Sends WM_CLOSE to the window with this title (the default one when empty); records 101.
    BOOL CloseWindowByTitle(const CString& strTitle);
    // Brings the window with this title (the default one when empty) to the top; records 102.
    BOOL RaiseWindow(const CString& strTitle);

    CErrorInfo m_errorInfo;

    PROCESS_INFORMATION m_pi;
    STARTUPINFOA m_si;
    CString m_strDefaultCommand;
    CString m_strDefaultTitle;
    CStringEx m_strWorkingDir;

private:
    BOOL HasStarted() const;
    void ReleaseHandles();
    const CString& TitleOrDefault(const CString& strTitle) const;
};
