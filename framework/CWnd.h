// CWnd: a window handle with the operations the programs use, and the routing of messages
// through the message map. The framework attaches a window to its CWnd object when the
// window is created (for dialogs: at WM_INITDIALOG, through the window's GWLP_USERDATA) and
// detaches it when the window is destroyed (WM_NCDESTROY).
#pragma once

#include "framework/CObject.h"
#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/MessageMap.h"

class CWnd : public CObject {
public:
    CWnd();
    // Destroys the window if this object still has one of its own.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object attached to a window, or NULL when the framework did not create it.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // The attached object, else a temporary object for the handle (kept until
    // DeleteTempMap); NULL for a NULL handle.
    static CWnd* FromHandle(HWND hWnd);
    static void DeleteTempMap();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(CString& rString) const;
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    BOOL IsIconic() const;
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    void GetClientRect(LPRECT lpRect) const;
    virtual BOOL DestroyWindow();

    // Before TranslateMessage and DispatchMessage in a message loop: TRUE when this window
    // has dealt with the message itself.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Routes one message through the message map; FALSE when no entry handled it or the
    // handler asked for the default processing.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Window order constants for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    HWND m_hWnd;

protected:
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();

    // Inside a handler: asks for the system's default processing of the current message
    // once the handler returns.
    LRESULT Default();

    // Called after the window has been destroyed and detached.
    virtual void PostNcDestroy();

    // Attaching and detaching, done by the framework as windows come and go.
    void AttachPermanent(HWND hWnd);
    void DetachPermanent();
    void OnNcDestroy();

    DECLARE_MESSAGE_MAP()

private:
    explicit CWnd(HWND hWndConstant);
};
