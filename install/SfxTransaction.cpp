#include "SfxTransaction.h"

#include <algorithm>
#include <set>
#include <string>

#include "app/SfxLog.h"
#include "archive/SfxDigest.h"
#include "archive/SfxLayout.h"
#include "framework/FileSystem.h"
#include "install/SfxUninstaller.h"

CSfxTransaction::CSfxTransaction(const CString& folder, const SfxDirectory& directory, CFile& archive, const bool* writes)
    : m_folder(folder), m_directory(directory), m_archive(archive), m_writes(writes), m_undo(folder)
{
}

void CSfxTransaction::SweepLeftovers()
{
    std::vector<CString> names;
    for (int i = 0; i < m_directory.count; ++i)
        names.push_back(CSfxUndo::FinalPath(m_directory.Entry(i).GetName()));
    names.push_back(SFX_RECORD_NAME);
    names.push_back(SFX_UNINSTALLER_NAME);
    if (const int swept = CSfxUndo::SweepLeftovers(m_folder, names))
        SfxLog("swept %d files an earlier run left beside the files it names", swept);
}

int CSfxTransaction::CheckBeforeWriting(bool relativeFolderAllowed, SfxPulseFn pfnPulse, void* pContext)
{
    CSfxRunChecks checks(m_directory, m_archive, m_folder, m_writes);
    if (m_bKeepRecord) {
        // The uninstaller, and the record: a line of at most some 100 bytes
        // besides its path for each file, and its ends.
        uint64_t record = 256;
        for (int i = 0; i < m_directory.count; ++i)
            record += 100 + static_cast<uint64_t>(m_directory.Entry(i).m_nNameLength);
        checks.AddExtraBytes(static_cast<uint64_t>(m_nImageLength) + SFX_UNINSTALL_MAGIC_LENGTH + record);
    }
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
    int result = SfxCheckDigests(m_archive, m_directory, m_writes, pfnPulse, pContext, &m_nDamagedEntry, m_nThreads);
    if (result == SFX_OK && !SfxCarriesDigests(m_archive))
        SfxLog("check digests: no digests");  // nothing was compared: not "ok"
    else
        logged("digests", result);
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
        // The directory outlives the run: the journal points at its names.
        if (!m_undo.WillWriteFile(tempPath, replacing, m_directory.Entry(i).m_pName)) {
            *pError = CSfxUndo::JournalPath(m_folder) + ": cannot record the change";
            return false;
        }
    }
    // The installation's record and its uninstaller are two more files of the run.
    for (const CString& path : {CSfxInstallRecord::PathIn(m_folder), m_folder + SFX_UNINSTALLER_NAME})
        if (m_bKeepRecord && !m_undo.WillWriteFile(path + SFX_NAME_SUFFIX, FileExists(path))) {
            *pError = CSfxUndo::JournalPath(m_folder) + ": cannot record the change";
            return false;
        }
    return m_undo.MakeDurable(pError);
}

void CSfxTransaction::KeepRecord(const CString& setupPath, int64_t imageLength)
{
    m_bKeepRecord = true;
    m_setupPath = setupPath;
    m_nImageLength = imageLength;
    // A folder that held nothing is the installation's own, as one it makes:
    // its removal takes the folder too once it is empty again. (An empty
    // folder is also what a first installation cut by a power cut leaves.)
    m_bFolderFoundEmpty = !FileExists(m_folder.Left(m_folder.GetLength() - 1)) || FsIsEmptyFolder(m_folder);
}

void CSfxTransaction::Installed(int entry, uint64_t size, const CSha256::Digest& digest, bool userData)
{
    // Straight into the record, which points at the directory's name: a run
    // of many files holds each name once.
    const SfxEntry& installed = m_directory.Entry(entry);
    if (m_bKeepRecord)
        Record().AddFileKeptElsewhere(installed.m_pName, installed.m_nNameLength - SFX_NAME_SUFFIX_LENGTH, size, digest,
                                      userData);
}

CSfxInstallRecord& CSfxTransaction::Record()
{
    // What earlier installations wrote stays named: a file an earlier
    // version installed and this one no longer ships is still theirs.
    if (!m_bRecordRead) {
        m_bRecordRead = true;
        CString readError;
        if (FileExists(CSfxInstallRecord::PathIn(m_folder)) && !m_record.Read(m_folder, &readError))
            SfxLog("the earlier record cannot be read (%s); a new one is written", readError.GetString());
        size_t files = 0;
        for (int i = 0; i < m_directory.count; ++i)
            files += m_writes[i] ? 1 : 0;
        m_record.ReserveFiles(std::max(m_record.FileCount(), files));
    }
    return m_record;
}

bool CSfxTransaction::Commit(CString* pError)
{
    return (!m_bKeepRecord || (WriteUninstaller(pError) && WriteRecord(pError))) && m_undo.Commit(pError);
}

bool CSfxTransaction::WriteRecord(CString* pError)
{
    CSfxInstallRecord& record = Record();
    const CString finalPath = CSfxInstallRecord::PathIn(m_folder);
    if (m_bFolderFoundEmpty || m_undo.MadeTheFolder())
        record.AddFolder(CString());
    for (const CString& folder : m_undo.MadeFolders())
        record.AddFolder(folder.Mid(m_folder.GetLength()));
    const auto write = [&record](CFile& file) {
        record.Serialize([&file](const std::string& piece) { file.Write(piece.data(), static_cast<UINT>(piece.size())); });
    };
    if (!PutInPlace(finalPath, write, pError))
        return false;
    SfxLog("recorded %d files and %d folders in %s", static_cast<int>(record.FileCount()),
           static_cast<int>(record.FolderCount()), finalPath.GetString());
    return true;
}

bool CSfxTransaction::WriteUninstaller(CString* pError)
{
    std::string bytes;
    const auto write = [&bytes](CFile& file) { file.Write(bytes.data(), static_cast<UINT>(bytes.size())); };
    return SfxMakeUninstaller(m_setupPath, m_nImageLength, &bytes, pError) &&
           PutInPlace(m_folder + SFX_UNINSTALLER_NAME, write, pError);
}

bool CSfxTransaction::PutInPlace(const CString& finalPath, const std::function<void(CFile&)>& write, CString* pError)
{
    // Written beside, then moved in as every installed file is, under the
    // record of change planned for it.
    const CString newPath = CSfxUndo::NewPath(finalPath);
    if (FsIsSpecialFile(newPath))
        FsDeleteFile(newPath);
    CFile file;
    CFileException openError;
    if (!file.Open(newPath, CFile::modeCreate | CFile::modeWrite, &openError)) {
        *pError = openError.GetErrorText();
        return false;
    }
    try {
        write(file);
        file.Close();
    } catch (const CFileException& e) {
        *pError = e.GetErrorText();
        file.Abort();
        FsDeleteFile(newPath);
        return false;
    }
    const bool replacing = FileExists(finalPath);
    if (replacing)
        FsClearAttributes(finalPath);
    if ((replacing && !FsMoveFile(finalPath, CSfxUndo::BackupPath(finalPath))) || !FsMoveFile(newPath, finalPath)) {
        *pError = finalPath + ": cannot move it in";
        FsDeleteFile(newPath);
        return false;
    }
    m_undo.Written(finalPath + SFX_NAME_SUFFIX);
    return true;
}
