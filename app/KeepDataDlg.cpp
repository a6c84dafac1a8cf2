#include "KeepDataDlg.h"

#include "app/SfxApp.h"
#include "framework/win32/TextFit.h"
#include "ui/DialogColors.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CKeepDataDlg, CDialog)
    ON_BN_CLICKED(IDC_DISCARD_DATA, &CKeepDataDlg::OnDiscardData)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CKeepDataDlg::CKeepDataDlg(CWnd* pParent)
    : CDialog(IDD_KEEP_DATA, pParent), m_pApp(static_cast<CSfxApp*>(AfxGetApp())), m_brBackground(SFX_DIALOG_BACKGROUND)
{
}

void CKeepDataDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_KEEP_MESSAGE, m_strMessage);
}

BOOL CKeepDataDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The advice the user decides on is the message's last line: with a
    // long folder it would fall below the text area, cut or unseen. The
    // area grows to the text, measured in the dialog's font at the
    // system's DPI; the buttons move down below it.
    AfxGrowStaticToFitText(m_hWnd, IDC_KEEP_MESSAGE);
    return TRUE;
}

void CKeepDataDlg::SetInstallMode(int nMode)
{
    if (m_pApp)
        m_pApp->m_nInstallMode = nMode;
}

void CKeepDataDlg::OnOK()
{
    SetInstallMode(2);
    CDialog::OnOK();
}

void CKeepDataDlg::OnDiscardData()
{
    SetInstallMode(1);
    CDialog::OnOK();
}

void CKeepDataDlg::OnCancel()
{
    SetInstallMode(-1);
    CDialog::OnCancel();
}

HBRUSH CKeepDataDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    const HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return SfxDialogCtlColor(pDC, nCtlColor, m_brBackground, hbr);
}
