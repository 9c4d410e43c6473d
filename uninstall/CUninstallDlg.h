// The progress window: a small modeless dialog with one line of status text, shown while the
// clean-up stages run. It has no buttons and takes no input; it stays above every ordinary
// window, the installer's uninstaller included.
#pragma once

#include "framework/afxwin.h"
#include "uninstall/res/resource.h"

class CUninstallDlg : public CDialog {
public:
    enum { IDD = IDD_VL95UNST_DIALOG };

    explicit CUninstallDlg(CWnd* pParent = NULL);
    ~CUninstallDlg() override;

    // Shows the string-table text in the status line, repaints at once and hands the drawing
    // to the screen (nothing else dispatches messages meanwhile), and keeps it there for a
    // second.
    void SetStatusText(UINT nTextId);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Puts the window's drawing on the screen although the sequence dispatches no messages:
    // the dialog's pending paints, then a flush of the GDI calls made so far.
    void FlushDrawing();
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

    HICON m_hIcon;
};
