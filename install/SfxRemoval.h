// Removing an installation: only what its record names (SfxInstallRecord.h),
// a folder only once it is empty, the user's data only when asked. Nothing
// the record does not name is ever touched, so an installation into the
// desktop or a shared folder takes none of the user's own files with it; a
// file the user changed since it was installed is still one of the
// installed files and goes. The record goes last, once everything else
// that was to go is gone (made durable first), so that a removal cut short
// is finished by the next one.
#pragma once
#include <vector>

#include "framework/String.h"
#include "install/SfxInstallRecord.h"

class CSfxRemoval {
public:
    // folder ends in a backslash. userDataNames: the files that hold the
    // user's data wherever they came from (the protected files), removed,
    // with the files the record marks as the user's, only when
    // removeUserData is set.
    CSfxRemoval(const CString& folder, const std::vector<CString>& userDataNames, bool removeUserData);

    // Before anything is removed: the record is there and whole, and no
    // file to be removed is held open by another program (a running
    // client). SFX_OK; SFX_ERR_DAMAGED when the record is missing or
    // damaged; SFX_ERR_IN_USE with ProblemPath() naming the file.
    int Check();

    // Windows keeps a running program's file from being deleted, but lets it
    // be renamed within its volume: the uninstaller that waits for its copy
    // is moved here when it cannot be deleted (a folder outside the
    // installation, on its volume where possible).
    void SetAsideRunningUninstaller(const CString& path) { m_uninstallerAside = path; }

    // The installed files that will go, as paths relative to the folder.
    const std::vector<CString>& FilesToRemove() const { return m_toRemove; }

    // Removes them, then the folders the record names that are empty, then
    // the uninstaller, the record and, when it was made by the installation
    // and is empty, the folder itself. progress (may be null) is called after each file.
    // SFX_OK when all is gone that was to go; SFX_ERR_FILE_IO when some
    // files could not be removed (NotRemoved() names them; the record stays).
    int Remove(void (*progress)(int done, int total, void* context), void* context);

    // True when the uninstaller's own file could neither be deleted nor set
    // aside (the program that waits for the copy runs from it, and the
    // temporary folder lies on another volume): everything else is gone,
    // and RemoveLeftUninstaller takes it, and the folder, once that program
    // has ended.
    bool UninstallerLeft() const { return m_bUninstallerLeft; }
    bool RemoveLeftUninstaller();

    const CString& ProblemPath() const { return m_problemPath; }
    const CString& ErrorText() const { return m_errorText; }
    const std::vector<CString>& NotRemoved() const { return m_notRemoved; }

private:
    bool IsUserData(const SfxRecordedFile& file) const;
    void RemoveTheFolderIfEmpty();

    CString m_folder;
    std::vector<CString> m_userDataNames;
    bool m_bRemoveUserData;
    CSfxInstallRecord m_record;
    std::vector<CString> m_toRemove;
    std::vector<CString> m_notRemoved;
    CString m_problemPath;
    CString m_errorText;
    CString m_uninstallerAside;
    bool m_bUninstallerLeft = false;
    bool m_bOwnsFolder = false;
};
