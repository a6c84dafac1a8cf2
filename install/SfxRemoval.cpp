/*
 * Removes from a folder only what its installation record names. Check must run first: it reads
 * the record, lists what goes (the user's data only when asked) and refuses while a listed file is
 * held open. Remove then deletes those files and the recorded folders, deepest first. After that
 * come the uninstaller and the record, which goes last, after flushing. When the running
 * uninstaller's file stays, RemoveLeftUninstaller retries it later and then removes the folder if
 * the installation made it.
 */
#include "SfxRemoval.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>
#include <string>

#include "app/SfxLog.h"
#include "archive/SfxNameCheck.h"
#include "archive/SfxResult.h"
#include "framework/FileSystem.h"
#include "install/SfxUninstaller.h"

CSfxRemoval::CSfxRemoval(const CString& folder, const std::vector<CString>& userDataNames, bool removeUserData)
    : m_folder(folder), m_userDataNames(userDataNames), m_bRemoveUserData(removeUserData)
{
}

// A file is the user's when the record marks it or its Windows key matches any protected name, so
// a name in other letter case still matches.
bool CSfxRemoval::IsUserData(const SfxRecordedFile& file) const
{
    const std::string key = SfxWindowsPathKey(file.path.str());
    for (const CString& name : m_userDataNames)
        if (SfxWindowsPathKey(name.str()) == key)
            return true;
    return file.userData;
}

int CSfxRemoval::Check()
{
    m_toRemove.clear();
    if (!m_record.Read(m_folder, &m_errorText)) {
        m_problemPath = CSfxInstallRecord::PathIn(m_folder);
        return SFX_ERR_DAMAGED;
    }
    // Keys already queued, so a protected name the record also names is not queued twice.
    std::set<std::string> listed;
    for (const SfxRecordedFile& file : m_record.Files())
        if (m_bRemoveUserData || !IsUserData(file)) {
            m_toRemove.push_back(file.path);
            listed.insert(SfxWindowsPathKey(file.path.str()));
        }
    // The user's data goes when asked, whether an installation wrote it
    // or the client made it.
    if (m_bRemoveUserData)
        for (const CString& name : m_userDataNames)
            if (!listed.count(SfxWindowsPathKey(name.str())) && FileExists(m_folder + name))
                m_toRemove.push_back(name);
    for (const CString& path : m_toRemove) {
        const CString full = m_folder + path;
        // Missing files and folders are skipped; the first file found in use, in list order, is
        // named.
        if (FileExists(full) && !FsIsFolder(full) && FsProbeFileUse(full) == FS_FILE_IN_USE) {
            m_problemPath = full;
            return SFX_ERR_IN_USE;
        }
    }
    return SFX_OK;
}

int CSfxRemoval::Remove(void (*progress)(int done, int total, void* context), void* context)
{
    m_notRemoved.clear();
    std::set<std::string> touched;
    int done = 0;
    for (const CString& path : m_toRemove) {
        const CString full = m_folder + path;
        // A folder at a file's name is not what was installed there.
        if (FileExists(full) && !FsIsFolder(full)) {
            FsClearAttributes(full);
            if (FsDeleteFile(full)) {
                SfxLog("removed %s", full.GetString());
                touched.insert(SfxParentFolder(full));
            } else {
                SfxLog("could not remove %s (system error %ld: %s)", full.GetString(), FsLastError(),
                       FsErrorText(FsLastError()).GetString());
                m_notRemoved.push_back(full);
            }
        }
        // Counted for every listed path, removed, missing or failed, so done reaches total.
        if (progress)
            progress(++done, static_cast<int>(m_toRemove.size()), context);
    }
    // Deepest first: a folder goes before the folder that holds it, and only
    // when nothing is left in it.
    std::vector<CString> folders;
    for (const CString& folder : m_record.Folders())
        if (!folder.IsEmpty())
            folders.push_back(folder);
    // Longer paths first: "a\b" (3 characters) is tried before "a" (1), so a child goes before its
    // parent.
    std::sort(folders.begin(), folders.end(), [](const CString& a, const CString& b) { return a.GetLength() > b.GetLength(); });
    for (const CString& folder : folders)
        if (FsRemoveFolder(m_folder + folder))
            SfxLog("removed the folder %s", (m_folder + folder).GetString());
    // A failed file stops here, before the uninstaller, the flushes or the record are touched, so
    // the record stays for the next removal.
    if (!m_notRemoved.empty()) {
        m_problemPath = m_notRemoved.front();
        return SFX_ERR_FILE_IO;
    }
    const CString uninstaller = m_folder + SFX_UNINSTALLER_NAME;
    if (FileExists(uninstaller) && !FsIsFolder(uninstaller)) {
        FsClearAttributes(uninstaller);
        // When deletion fails and an aside path is set, any old file there is deleted first; the
        // comma operator makes the move's result alone decide.
        if (FsDeleteFile(uninstaller) ||
            (!m_uninstallerAside.IsEmpty() && (FsDeleteFile(m_uninstallerAside), FsMoveFile(uninstaller, m_uninstallerAside))))
            SfxLog("removed %s", uninstaller.GetString());
        else
            m_bUninstallerLeft = true;  // the running uninstaller's; it goes once it has ended
    }
    // What went is durable before the record that names it goes.
    for (const std::string& folder : touched)
        if (FsIsFolder(folder.c_str()))
            FsFlushFolder(folder.c_str());
    FsFlushFolder(m_folder);
    FsDeleteFile(CSfxInstallRecord::PathIn(m_folder));
    // The empty folder entry marks a folder the installation made, and only then may the folder
    // itself go.
    m_bOwnsFolder = false;
    for (const CString& folder : m_record.Folders())
        m_bOwnsFolder = m_bOwnsFolder || folder.IsEmpty();
    if (!m_bUninstallerLeft)
        RemoveTheFolderIfEmpty();
    return SFX_OK;
}

void CSfxRemoval::RemoveTheFolderIfEmpty()
{
    // m_folder without its trailing backslash.
    const CString self = m_folder.Left(m_folder.GetLength() - 1);
    if (m_bOwnsFolder && FsRemoveFolder(self))
        SfxLog("removed the folder %s", self.GetString());
}

bool CSfxRemoval::RemoveLeftUninstaller()
{
    const CString uninstaller = m_folder + SFX_UNINSTALLER_NAME;
    bool removed = false;
    // Up to 100 tries 50 ms apart, about five seconds; a file already gone counts as removed.
    for (int attempt = 0; attempt < 100 && !(removed = FsDeleteFile(uninstaller) || !FileExists(uninstaller)); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (removed) {
        SfxLog("removed %s", uninstaller.GetString());
        RemoveTheFolderIfEmpty();
    }
    return removed;
}
