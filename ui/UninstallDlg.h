// CUninstallDlg: the uninstaller's window. It says which folder Orvex is
// removed from and offers, off by default, to remove the user's data too;
// "卸载" checks (a running client is named, and the user may retry), then
// removes with the bar following each file, and says how it ended.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "framework/String.h"
#include "framework/win32/Dialog.h"
#include "shell/UninstallRun.h"
#include "ui/PercentProgressCtrl.h"

class CUninstallDlg : public CDialog {
public:
    CUninstallDlg(const CString& folder, const std::vector<CString>& userData, bool discard, const CString& aside);

    // The uninstaller's exit code once the window is closed: 0 removed,
    // 3 nothing removed (cancelled, a check failed), 4 some files stay.
    int ExitCode() const { return m_nExitCode; }
    // The removal the window made, or null when none was started.
    CSfxUninstallRun* Run() { return m_run.get(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnStart();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    static void Progress(int done, int total, void* context);
    void SetStatus(const CString& text);

    CString m_strFolder;
    std::vector<CString> m_userData;
    bool m_bDiscard;
    CString m_strAside;
    CPercentProgressCtrl m_progress;
    CBrush m_brBackground;
    std::unique_ptr<CSfxUninstallRun> m_run;
    int m_nExitCode = 3;
};
