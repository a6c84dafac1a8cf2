/*
 * Runs the uninstall window: it shows the target folder and the user-data checkbox, and when Start
 * is pressed it builds a CSfxUninstallRun, calls Check, and calls Remove only if Check returns
 * SFX_OK. The result is shown in the status line and kept as the exit code. Progress is a static
 * callback that gets the dialog back through its context pointer. The run is kept in m_run so that
 * it lives on after OnStart.
 */
#include "UninstallDlg.h"

#include "app/SfxLog.h"
#include "archive/SfxResult.h"
#include "resource.h"
#include "ui/DialogColors.h"

namespace {

const char* const kWhat = "将从计算机上删除 Orvex 通讯管理系统，安装文件夹：\r\n";
const char* const kInUse = "Orvex 正在运行，请先退出 Orvex 程序，再按“卸载”：\r\n";
const char* const kDamaged = "找不到安装记录或安装记录已损坏，没有删除任何文件。";
const char* const kPartly = "有些文件无法删除，请稍后再运行卸载程序：\r\n";
const char* const kDone = "Orvex 通讯管理系统已从计算机上删除。";
const char* const kClose = "关闭";

}  // namespace

BEGIN_MESSAGE_MAP(CUninstallDlg, CDialog)
    ON_BN_CLICKED(IDC_START, &CUninstallDlg::OnStart)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CUninstallDlg::CUninstallDlg(const CString& folder, const std::vector<CString>& userData, bool discard,
                             const CString& aside)
    : CDialog(IDD_UNINSTALL, nullptr), m_strFolder(folder), m_userData(userData), m_bDiscard(discard), m_strAside(aside),
      m_brBackground(SFX_DIALOG_BACKGROUND)
{
}

void CUninstallDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CUninstallDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_UNINSTALL_MESSAGE)->SetWindowText(CString(kWhat) + m_strFolder);
    GetDlgItem(IDC_UNINSTALL_USER_DATA)->SendMessage(BM_SETCHECK, m_bDiscard ? BST_CHECKED : BST_UNCHECKED);
    m_progress.SetPos(0);
    return TRUE;
}

void CUninstallDlg::SetStatus(const CString& text) { GetDlgItem(IDC_STATUS)->SetWindowText(text); }

void CUninstallDlg::Progress(int done, int total, void* context)
{
    auto* self = static_cast<CUninstallDlg*>(context);
    self->m_progress.SetPos(total > 0 ? done * 100 / total : 100);
}

void CUninstallDlg::OnStart()
{
    // The checkbox is read when the button is pressed, so the user's choice overrides the discard
    // value passed to the constructor.
    const bool discard = GetDlgItem(IDC_UNINSTALL_USER_DATA)->SendMessage(BM_GETCHECK) == BST_CHECKED;
    for (int id : {IDC_START, IDC_UNINSTALL_USER_DATA, IDCANCEL})
        GetDlgItem(id)->EnableWindow(FALSE);
    SfxLog("uninstall pressed%s", discard ? "; the user's data too" : "");
    m_run = std::make_unique<CSfxUninstallRun>(m_strFolder, m_userData, discard, m_strAside);
    CSfxUninstallRun& run = *m_run;
    const int checked = run.Check();
    // Cancel comes back right after Check, so the window can be closed whatever Check returned.
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    // Nothing was removed here, so the exit code keeps its default of 3.
    if (checked == SFX_ERR_IN_USE) {
        // Nothing removed: the user quits the client and presses again.
        SetStatus(CString(kInUse) + run.ProblemPath());
        GetDlgItem(IDC_START)->EnableWindow(TRUE);
        GetDlgItem(IDC_UNINSTALL_USER_DATA)->EnableWindow(TRUE);
        ::SetFocus(GetDlgItem(IDC_START)->m_hWnd);  // the disabled button had it: Enter retries
        return;
    }
    // Any other failure ends the run: Start stays disabled and Cancel becomes a Close button.
    if (checked != SFX_OK) {
        SetStatus(kDamaged);
        GetDlgItem(IDCANCEL)->SetWindowText(kClose);
        ::SetFocus(GetDlgItem(IDCANCEL)->m_hWnd);
        m_nExitCode = 3;
        return;
    }
    // Progress uses integer division, so 3 of 8 files gives 37; a total of zero shows 100 instead
    // of dividing by zero.
    const int removed = run.Remove(&CUninstallDlg::Progress, this);
    // The bar is forced full whatever the last callback reported.
    m_progress.SetPos(100);
    if (removed == SFX_OK) {
        SetStatus(kDone);
        m_nExitCode = 0;
    } else {
        // Only the first leftover path is shown, which relies on NotRemoved being non-empty
        // whenever Remove fails.
        SetStatus(CString(kPartly) + run.NotRemoved().front());
        m_nExitCode = 4;
    }
    GetDlgItem(IDCANCEL)->SetWindowText(kClose);
    ::SetFocus(GetDlgItem(IDCANCEL)->m_hWnd);
}

HBRUSH CUninstallDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    const HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return SfxDialogCtlColor(pDC, nCtlColor, m_brBackground, hbr);
}
