// CWinApp and the framework's entry: InitInstance once; FALSE ends without a message loop
// (and takes a leftover main window down), TRUE runs the loop until the main window goes;
// the application's name and handles.
#include <gtest/gtest.h>

#include <string>

#include "TestDialog.h"
#include "RunEntry.h"

namespace {

const UINT kProbe = WM_APP + 7;

// Drops whatever a test left in the thread's queue.
void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    }
}

class RecordingApp : public CWinApp {
public:
    explicit RecordingApp(LPCTSTR lpszAppName = NULL) : CWinApp(lpszAppName) {}

    BOOL InitInstance() override {
        ++m_nInitCalls;
        if (m_bMakeMainWindow) {
            m_dialog.m_bDestroyOnCancel = true;
            m_pMainWnd = &m_dialog;
            m_dialog.Create(IDD_FW_DIALOG);
            if (m_bCloseLater) {
                m_dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        }
        // A message for a loop, if one ever runs.
        PostMessageA(m_dialog.m_hWnd, kProbe, 0, 0);
        return m_bResult;
    }

    int ExitInstance() override {
        ++m_nExitCalls;
        return CWinApp::ExitInstance();
    }

    BOOL m_bResult = FALSE;
    bool m_bMakeMainWindow = false;
    bool m_bCloseLater = false;
    int m_nInitCalls = 0;
    int m_nExitCalls = 0;
    TestDialog m_dialog;
};

TEST(CWinAppTest, TheApplicationObjectIsKnownWhileItLives) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(RunEntry(), -1);  // no application object: nothing to run
    {
        RecordingApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_EQ(app.m_pszAppName, nullptr);  // until the entry runs
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(CWinAppTest, InitInstanceFalseEndsWithoutAMessageLoop) {
    DrainQueue();
    RecordingApp app;
    EXPECT_EQ(RunEntry(), 0);
    EXPECT_EQ(app.m_nInitCalls, 1);
    EXPECT_EQ(app.m_nExitCalls, 1);
    // The message posted in InitInstance is still waiting: no loop took it.
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, NULL, kProbe, kProbe, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    DrainQueue();
}

TEST(CWinAppTest, InitInstanceFalseDestroysAMainWindowLeftBehind) {
    DrainQueue();
    RecordingApp app;
    app.m_bMakeMainWindow = true;
    EXPECT_EQ(RunEntry(), 0);
    EXPECT_EQ(app.m_nInitCalls, 1);
    EXPECT_EQ(app.m_dialog.m_nInitCalls, 1);
    EXPECT_EQ(app.m_dialog.m_hWnd, nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    DrainQueue();
}

TEST(CWinAppTest, InitInstanceTrueRunsTheLoopUntilTheMainWindowGoes) {
    DrainQueue();
    RecordingApp app;
    app.m_bResult = TRUE;
    app.m_bMakeMainWindow = true;
    app.m_bCloseLater = true;
    EXPECT_EQ(RunEntry(), 0);
    EXPECT_EQ(app.m_nInitCalls, 1);
    EXPECT_EQ(app.m_nExitCalls, 1);
    EXPECT_EQ(app.m_dialog.m_nCancels, 1);  // the loop dispatched the posted IDCANCEL
    EXPECT_EQ(app.m_dialog.m_hWnd, nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, kProbe, kProbe, PM_REMOVE));  // taken by the loop
    DrainQueue();
}

TEST(CWinAppTest, RunWithoutAMainWindowEndsAtOnce) {
    DrainQueue();
    RecordingApp app;
    app.m_bResult = TRUE;
    EXPECT_EQ(RunEntry(), 0);
    EXPECT_EQ(app.m_nExitCalls, 1);
    DrainQueue();
}

TEST(CWinAppTest, AGivenNameIsKeptAndTheHandlesAreSet) {
    {
        RecordingApp app("Given Name");
        RunEntry();
        EXPECT_EQ(std::string(app.m_pszAppName), "Given Name");
        ASSERT_NE(app.m_pszExeName, nullptr);
        EXPECT_EQ(app.m_hInstance, GetModuleHandleA(NULL));
        EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(NULL));
        EXPECT_EQ(app.m_nCmdShow, SW_SHOWNORMAL);
    }
    DrainQueue();
}

TEST(CWinAppTest, AMainWindowObjectWithoutWindowIsForgottenWhenItGoes) {
    RecordingApp app;
    {
        CDialog dlg;
        app.m_pMainWnd = &dlg;
        EXPECT_FALSE(dlg.Create(4242));  // no such template: no window, no WM_NCDESTROY
    }
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(RunEntry(), 0);  // nothing dangling for the entry to destroy
}

TEST(CWinAppTest, LoadIconLoadsFromTheProgramsResources) {
    RecordingApp app;
    EXPECT_NE(app.LoadIcon(IDI_FW_ICON), nullptr);
    EXPECT_EQ(app.LoadIcon(4321), nullptr);
}

}  // namespace
