// Construction of the application object, and the sequence's failure box.
#include "uninstall/CUninstallApp.h"

#include "uninstall/res/resource.h"

CUninstallApp::CUninstallApp() : CWinApp(NULL), m_bAgentClosed(FALSE) {}

CUninstallApp::~CUninstallApp() {}

void CUninstallApp::ShowUninstallError(UINT nTextId, const CString& strArg) {
    CString strMessage;
    strMessage.LoadString(nTextId);
    CString strCaptionFormat;
    strCaptionFormat.LoadString(IDS_UNINSTALL_ERROR_CAPTION);
    CString strCaption;
    strCaption.Format(strCaptionFormat, static_cast<LPCSTR>(strArg));
    HWND hOwner = m_pMainWnd != NULL ? m_pMainWnd->GetSafeHwnd() : NULL;
    MessageBoxA(hOwner, strMessage, strCaption, MB_OK | MB_ICONSTOP);
}

void CUninstallApp::ShowRecordedError(CErrorInfo& errorInfo) {
    int nCode = 0;
    CString strArg;
    errorInfo.TakeError(nCode, strArg);
    CString strFormat;
    strFormat.LoadString(static_cast<UINT>(nCode));
    CString strMessage;
    strMessage.Format(strFormat, static_cast<LPCSTR>(strArg));
    HWND hOwner = m_pMainWnd != NULL ? m_pMainWnd->GetSafeHwnd() : NULL;
    MessageBoxA(hOwner, strMessage, errorInfo.m_strTitle, MB_OK | MB_ICONSTOP);
}
