// A dialog on the tests' own template, built like the programs' dialogs: icon, data exchange
// and a message map with WM_PAINT and WM_QUERYDRAGICON. It counts what reaches it.
#pragma once

#include "framework/afxwin.h"
#include "framework_test_res.h"

class TestDialog : public CDialog {
public:
    explicit TestDialog(CWnd* pParent = NULL);

    int m_nInitCalls = 0;
    int m_nPaints = 0;
    int m_nIconicPaints = 0;
    int m_nCancels = 0;
    bool m_bDestroyOnCancel = false;
    HICON m_hIcon;
    CString m_strEdit;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()
};
