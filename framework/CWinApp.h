// CWinApp: the program's one application object. The program defines it as a static
// object, so it exists before the entry runs; the entry (WinMain in the Windows build, a
// native main or a test natively) calls AfxWinMain, which
//   1. sets m_hInstance, m_lpCmdLine, m_nCmdShow, and m_pszAppName when the object was
//      built without a name (the string AFX_IDS_APP_TITLE, else the module's file name
//      without directory and extension);
//   2. runs InitInstance once;
//   3. when it answers FALSE: destroys m_pMainWnd's window if there still is one and ends
//      with ExitInstance's result, without a message loop;
//   4. when it answers TRUE: runs Run (the message loop, then ExitInstance).
#pragma once

#include "framework/CObject.h"
#include "framework/CString.h"

class CWnd;

// The string-table id of the application's title, if the program has one.
#define AFX_IDS_APP_TITLE 0xE000

class CWinApp : public CObject {
public:
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // The message loop: until WM_QUIT (posted when the main window is destroyed), then
    // ExitInstance. With no main window it ends at once.
    virtual int Run();
    // Answers the program's exit status: the WM_QUIT code, 0 when there was none.
    virtual int ExitInstance();

    // Icon nIDResource of the program's resources (LoadIconA).
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCTSTR lpszResourceName) const;

    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;
    HINSTANCE m_hInstance;
    HINSTANCE m_hPrevInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;
    CWnd* m_pMainWnd;
    MSG m_msgCur;

    // Set by AfxWinMain: the handles and the names derived from the module.
    void SetCurrentHandles(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                           int nCmdShow);

private:
    CString m_strAppName;
    CString m_strExeName;
    BOOL m_bInRun;
    friend BOOL AfxIsInMessageLoop();
};

// The application object, NULL when none exists.
CWinApp* AfxGetApp();
// The application's main window, NULL when there is none.
CWnd* AfxGetMainWnd();
// The module whose resources the framework loads: the application's m_hInstance once the
// entry has set it, else the program's module (GetModuleHandleA(NULL)).
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
// TRUE while CWinApp::Run's message loop runs.
BOOL AfxIsInMessageLoop();

// The framework's entry: runs the application object as described above and answers the
// exit status (-1 when there is no application object).
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
