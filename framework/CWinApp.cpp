#include "framework/CWinApp.h"

#include <cstring>

#include "framework/AfxModuleName.h"
#include "framework/CWnd.h"

namespace {
CWinApp* g_pApp = NULL;
}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(NULL),
      m_pszExeName(NULL),
      m_hInstance(NULL),
      m_hPrevInstance(NULL),
      m_lpCmdLine(NULL),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pMainWnd(NULL),
      m_bInRun(FALSE) {
    std::memset(&m_msgCur, 0, sizeof(m_msgCur));
    if (lpszAppName != NULL) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    g_pApp = this;
}

CWinApp::~CWinApp() {
    if (g_pApp == this) {
        g_pApp = NULL;
    }
}

void CWinApp::SetCurrentHandles(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                                int nCmdShow) {
    m_hInstance = hInstance;
    m_hPrevInstance = hPrevInstance;
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;

    // The module's file name without directory and extension.
    const CString strPath = AfxGetModuleFileName(hInstance);
    const int nBack = strPath.ReverseFind('\\');
    const int nFront = strPath.ReverseFind('/');
    CString strName = strPath.Mid((nBack > nFront ? nBack : nFront) + 1);
    const int nDot = strName.ReverseFind('.');
    if (nDot >= 0) {
        strName = strName.Left(nDot);
    }
    if (m_pszExeName == NULL) {
        m_strExeName = strName;
        m_pszExeName = m_strExeName;
    }
    if (m_pszAppName == NULL) {
        CString strTitle;
        m_strAppName = strTitle.LoadString(AFX_IDS_APP_TITLE) ? strTitle : m_strExeName;
        m_pszAppName = m_strAppName;
    }
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    if (m_pMainWnd == NULL) {
        // Nothing to run a loop for.
        ::PostQuitMessage(0);
    }
    m_bInRun = TRUE;
    for (;;) {
        const BOOL bGot = ::GetMessageA(&m_msgCur, NULL, 0, 0);
        if (bGot == 0 || bGot == -1) {
            break;
        }
        CWnd* pWnd = CWnd::FromHandlePermanent(m_msgCur.hwnd);
        BOOL bDone = pWnd != NULL && pWnd->PreTranslateMessage(&m_msgCur);
        if (!bDone && m_pMainWnd != NULL && m_pMainWnd != pWnd) {
            bDone = m_pMainWnd->PreTranslateMessage(&m_msgCur);
        }
        if (!bDone) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessageA(&m_msgCur);
        }
        CWnd::DeleteTempMap();
    }
    m_bInRun = FALSE;
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp != NULL ? g_pApp->m_pMainWnd : NULL;
}

HINSTANCE AfxGetResourceHandle() {
    if (g_pApp != NULL && g_pApp->m_hInstance != NULL) {
        return g_pApp->m_hInstance;
    }
    return ::GetModuleHandleA(NULL);
}

HINSTANCE AfxGetInstanceHandle() {
    return AfxGetResourceHandle();
}

BOOL AfxIsInMessageLoop() {
    return g_pApp != NULL && g_pApp->m_bInRun;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL) {
        return -1;
    }
    int nReturnCode = -1;
    pApp->SetCurrentHandles(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
    if (pApp->InitApplication()) {
        if (!pApp->InitInstance()) {
            if (pApp->m_pMainWnd != NULL) {
                pApp->m_pMainWnd->DestroyWindow();
            }
            nReturnCode = pApp->ExitInstance();
        } else {
            nReturnCode = pApp->Run();
        }
    }
    CWnd::DeleteTempMap();
    return nReturnCode;
}
