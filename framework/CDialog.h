// CDialog: a dialog from a template of the program's resources. Create makes it modeless
// (CreateDialogParamA); the window is attached to this object at WM_INITDIALOG, where
// OnInitDialog runs. A dialog created without a parent that did not move or show itself in
// OnInitDialog is centred on the screen afterwards. Messages reach the message map;
// WM_COMMAND IDOK and IDCANCEL reach OnOK and OnCancel. Destroying the object destroys the
// window if it still exists.
#pragma once

#include "framework/CDataExchange.h"
#include "framework/CWnd.h"

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    // Creates the modeless dialog from template nIDTemplate; TRUE when the window exists.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // Transfers data: TRUE from the controls to the members, FALSE the other way.
    // FALSE when a control was missing.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Ends the dialog: a modeless dialog is hidden, not destroyed.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp;  // the template id

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void CenterOnScreen();
};
