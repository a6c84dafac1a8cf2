// One removal of Orvex, shared by the uninstaller's window and its silent
// run: the checks before anything is removed, then the installed files
// (install/SfxRemoval.h), the shortcuts that point at this installation,
// and last, once everything else is gone, the entry in Apps & features.
#pragma once
#include <vector>

#include "framework/String.h"
#include "install/SfxRemoval.h"

class CSfxUninstallRun {
public:
    // folder: the installation folder, no separator at its end.
    // userData: the protected files' names. aside: where the running
    // uninstaller's own file is moved when it cannot be deleted.
    CSfxUninstallRun(const CString& folder, const std::vector<CString>& userData, bool discard, const CString& aside);

    // SFX_OK; SFX_ERR_DAMAGED (record missing or damaged) or SFX_ERR_IN_USE
    // (a running client), with ProblemPath(): nothing was removed.
    int Check();
    // SFX_OK when everything is gone that was to go; SFX_ERR_FILE_IO, with
    // NotRemoved(), when some files stay (the entry stays too).
    int Remove(void (*progress)(int done, int total, void* context), void* context);

    const CString& Folder() const { return m_folder; }
    const CString& ProblemPath() const { return m_removal.ProblemPath(); }
    const CString& ErrorText() const { return m_removal.ErrorText(); }
    const std::vector<CString>& NotRemoved() const { return m_removal.NotRemoved(); }
    // See CSfxRemoval: the running uninstaller's own file, left for later.
    bool UninstallerLeft() const { return m_removal.UninstallerLeft(); }
    bool RemoveLeftUninstaller() { return m_removal.RemoveLeftUninstaller(); }

private:
    CString m_folder;
    CSfxRemoval m_removal;
};
