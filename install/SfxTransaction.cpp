#include "SfxTransaction.h"

#include <set>
#include <string>

#include "app/SfxLog.h"
#include "archive/SfxDigest.h"
#include "framework/FileSystem.h"

CSfxTransaction::CSfxTransaction(const CString& folder, const SfxDirectory& directory, CFile& archive, const bool* writes)
    : m_folder(folder), m_directory(directory), m_archive(archive), m_writes(writes), m_undo(folder)
{
}

void CSfxTransaction::SweepLeftovers()
{
    std::vector<CString> names;
    for (int i = 0; i < m_directory.count; ++i)
        names.push_back(CSfxUndo::FinalPath(m_directory.Entry(i).GetName()));
    if (const int swept = CSfxUndo::SweepLeftovers(m_folder, names))
        SfxLog("swept %d files an earlier run left beside the files it names", swept);
}

int CSfxTransaction::CheckBeforeWriting(bool relativeFolderAllowed, SfxPulseFn pfnPulse, void* pContext)
{
    CSfxRunChecks checks(m_directory, m_archive, m_folder, m_writes);
    const SfxRunReport& report = checks.Report();
    // Each check and what it found, in the run's log.
    const auto logged = [&](const char* check, int result) {
        if (result == SFX_OK)
            SfxLog("check %s: ok", check);
        else
            SfxLog("check %s: %s%s%s", check, SfxResultText(result), report.path.IsEmpty() ? "" : ": ",
                   report.path.GetString());
        return result;
    };
    int result = logged("digests", SfxCheckDigests(m_archive, m_directory, m_writes, pfnPulse, pContext, &m_nDamagedEntry));
    if (result == SFX_OK && !relativeFolderAllowed)
        result = logged("folder is absolute", checks.FolderIsAbsolute());
    if (result == SFX_OK)
        result = logged("folder can be used", checks.FolderCanBeUsed(m_undo));
    if (result == SFX_OK)
        result = logged("paths fit", checks.PathsFit());
    if (result == SFX_OK)
        result = logged("free space", checks.SpaceSuffices());
    if (result == SFX_OK)
        result = logged("files to replace are free", checks.FilesAreFree());
    if (report.needed > 0)
        SfxLog("space: %s MB needed, %s MB available", SfxMegabytes(report.needed, true).c_str(),
               SfxMegabytes(report.available, false).c_str());
    m_report = report;
    return result;
}

bool CSfxTransaction::RecordEveryChange(CString* pError)
{
    // Every change of the run is recorded, and the record flushed once,
    // before the first change: one flush, not one per file. The walk asks
    // again before each change, and finds it recorded.
    std::set<std::string> seen;
    for (int i = m_directory.count - 1; i >= 0; --i) {
        if (!m_writes[i])
            continue;
        const CString tempPath = m_folder + m_directory.Entry(i).GetName();
        const bool replacing = FileExists(CSfxUndo::FinalPath(tempPath));
        if (!replacing)
            for (int pos = tempPath.Find('\\', m_folder.GetLength()); pos >= 0; pos = tempPath.Find('\\', pos + 1)) {
                const CString prefix = tempPath.Left(pos);
                if (seen.insert(prefix.str()).second && !FileExists(prefix) && !m_undo.WillMakeFolder(prefix)) {
                    *pError = CSfxUndo::JournalPath(m_folder) + ": cannot record the change";
                    return false;
                }
            }
        if (!m_undo.WillWriteFile(tempPath, replacing)) {
            *pError = CSfxUndo::JournalPath(m_folder) + ": cannot record the change";
            return false;
        }
    }
    return m_undo.MakeDurable(pError);
}
