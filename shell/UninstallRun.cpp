/*
 * Runs one uninstall of a folder through CSfxRemoval: Check is meant to run first and reports why
 * nothing was removed, then Remove deletes the files. Both shortcuts are removed after the files
 * whatever the outcome, and the Apps & features entry is dropped only when every file went.
 */
#include "UninstallRun.h"

#include "app/SfxLog.h"
#include "archive/SfxResult.h"
#include "shell/DesktopShortcut.h"
#include "shell/Registration.h"

CSfxUninstallRun::CSfxUninstallRun(const CString& folder, const std::vector<CString>& userData, bool discard,
                                   const CString& aside)
    : m_folder(folder), m_removal(folder + "\\", userData, discard)
{
    m_removal.SetAsideRunningUninstaller(aside);
}

int CSfxUninstallRun::Check()
{
    const int result = m_removal.Check();
    if (result == SFX_ERR_IN_USE)
        SfxLog("in use: %s; nothing removed", m_removal.ProblemPath().GetString());
    else if (result != SFX_OK)
        SfxLog("%s; nothing removed", m_removal.ErrorText().GetString());
    return result;
}

int CSfxUninstallRun::Remove(void (*progress)(int done, int total, void* context), void* context)
{
    const int result = m_removal.Remove(progress, context);
    // Runs even when some files stayed, so shortcuts to this installation go either way.
    RemoveDesktopShortcut(m_folder);
    RemoveStartMenuShortcut(m_folder);
    if (result != SFX_OK) {
        // The entry is kept, so the installation stays listed while files remain.
        SfxLog("%d files could not be removed; the Apps & features entry stays", static_cast<int>(NotRemoved().size()));
        return result;
    }
    // The entry goes last, once everything else is gone.
    SfxLog("Apps & features entry: %s", SfxUnregisterInstallation(m_folder) ? "removed" : "could not be removed");
    return SFX_OK;
}
