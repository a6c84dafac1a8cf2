#include "SfxArchive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/SfxAppState.h"
#include "app/SfxLog.h"
#include "app/SfxRunState.h"
#include "archive/SfxDecodeAhead.h"
#include "archive/SfxEntryDecode.h"
#include "archive/SfxNameCheck.h"
#include "archive/SfxSignature.h"
#include "archive/Sha256.h"
#include "framework/FileSystem.h"
#include "framework/FsTrace.h"
#include "framework/HashIndex.h"
#include "framework/Mbcs.h"
#include "install/SfxTransaction.h"
#include "install/SfxUndo.h"

namespace {

// Packed bytes below which an entry is decoded in its turn, not ahead.
constexpr int32_t kSmallestDecodedAhead = 4096;

uint32_t LittleEndian32(const unsigned char* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// Seeks to `distance` bytes before the archive's end and reads a 32-bit field.
uint32_t ReadFieldFromEnd(CFile& file, LONG archiveEnd, LONG distance)
{
    unsigned char bytes[4];
    file.Seek(archiveEnd - distance, CFile::begin);
    if (file.Read(bytes, 4) != 4)
        throw CFileException(CFileException::endOfFile, 0, file.GetFilePath());
    return LittleEndian32(bytes);
}

// The run state the engine shares with the dialog; tools without a dialog
// get a private one so that the engine behaves the same.
CSfxRunState* RunState(CSfxRunState& fallback)
{
    CSfxAppState* app = AfxGetAppState();
    return (app && app->m_pMainDlg) ? app->m_pMainDlg : &fallback;
}

// The headers of a file for the signature rule; a failed read is "not there".
bool ReadFileAt(void* context, int64_t offset, void* buffer, int length)
{
    CFile& file = *static_cast<CFile*>(context);
    if (offset < 0 || offset > file.GetLength() - length)
        return false;
    file.Seek(static_cast<LONG>(offset), CFile::begin);
    return file.Read(buffer, static_cast<UINT>(length)) == static_cast<UINT>(length);
}

}  // namespace

CSfxArchive::CSfxArchive() { ResetEntries(); }

CSfxArchive::~CSfxArchive() = default;

void CSfxArchive::ResetEntries()
{
    m_entries.clear();
    m_nEntryCount = 0;
}

CString CSfxArchive::GetModulePath() { return FsModulePath(); }

CString CSfxArchive::GetArchivePath()
{
    return m_strArchivePath.IsEmpty() ? GetModulePath() : m_strArchivePath;
}

CString CSfxArchive::EnsureTrailingBackslash(CString& strFolder)
{
    strFolder = FsWithTrailingBackslash(strFolder);
    return strFolder;
}

bool IsInStringList(CStringArray& list, CString str)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i) == str)
            return true;
    return false;
}

bool CSfxArchive::IsFolderCreated(CString strFolder)
{
    CSfxAppState* app = AfxGetAppState();
    return app && app->IsFolderInCreatedList(strFolder);
}

void CSfxArchive::AddCreatedFolder(CString strFolder)
{
    if (CSfxAppState* app = AfxGetAppState())
        app->m_createdFolders.SetAtGrow(app->m_createdFolders.GetSize(), strFolder);
}

void CSfxArchive::CreateFolders(CString strPath)
{
    // Every prefix that ends before a separator is a folder; the part after
    // the last separator is the file. Each folder is tried once per run.
    for (int pos = strPath.Find('\\'); pos >= 0; pos = strPath.Find('\\', pos + 1)) {
        const CString prefix = strPath.Left(pos);
        if (!IsFolderCreated(prefix)) {
            // Only a folder this run makes is recorded, so that undoing the
            // run never removes one that was there before.
            CString durableError;
            if (!FileExists(prefix) && (!m_pUndo || (m_pUndo->WillMakeFolder(prefix) && m_pUndo->MakeDurable(&durableError))))
                FsMakeFolder(prefix);
            AddCreatedFolder(prefix);
        }
    }
}

int CSfxArchive::ReadDirectory(CString strArchivePath)
{
    ResetEntries();
    m_strLastError.Empty();
    m_nDamagedEntry = -1;
    m_nArchiveEnd = 0;
    m_nDirectoryStart = 0;
    m_nTableOffset = m_nTableSize = 0;
    CFile file;
    CFileException openError;
    if (!file.Open(strArchivePath, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        Failed(openError.GetErrorText(), openError.m_lOsError);
        return SFX_ERR_OPEN_SELF;
    }
    try {
        const int64_t fileLength = file.GetLength();
        if (fileLength < SFX_MAGIC_LENGTH)
            return SFX_ERR_NO_MAGIC;
        if (fileLength >= SFX_MAX_FILE_SIZE)
            return SFX_ERR_DAMAGED;  // positions are signed 32-bit
        // A signed file carries its certificate table behind the archive.
        const SfxArchiveBounds bounds = SfxLocateArchiveEnd(&ReadFileAt, &file, fileLength);
        m_nArchiveEnd = bounds.archiveEnd;
        m_nTableOffset = bounds.tableOffset;
        m_nTableSize = bounds.tableSize;
        const LONG length = static_cast<LONG>(bounds.archiveEnd);

        char magic[SFX_MAGIC_LENGTH];
        file.Seek(length - SFX_MAGIC_LENGTH, CFile::begin);
        if (file.Read(magic, SFX_MAGIC_LENGTH) != SFX_MAGIC_LENGTH || std::memcmp(magic, SFX_MAGIC, SFX_MAGIC_LENGTH) != 0)
            return SFX_ERR_NO_MAGIC;
        if (length < SFX_TRAILER_LENGTH)
            return SFX_ERR_DAMAGED;

        const uint32_t count = ReadFieldFromEnd(file, length, SFX_TRAILER_LENGTH);
        if (count == 0)
            return SFX_ERR_EMPTY;
        // Every record holds its fixed fields and a name of at least the
        // suffix and one byte: a count the file cannot hold is damage, found
        // before anything is allocated for it.
        if (count > static_cast<uint64_t>(length - SFX_TRAILER_LENGTH) / (SFX_RECORD_FIXED_LENGTH + SFX_MIN_NAME_LENGTH))
            return SFX_ERR_DAMAGED;
        m_entries.assign(count, SfxEntry());
        m_names.Clear();
        m_nEntryCount = static_cast<int>(count);

        // Walk the records backwards from the trailer, checking before each
        // read that the field lies inside the file.
        int64_t d = SFX_TRAILER_LENGTH;
        char name[SFX_NAME_BUFFER];
        for (int i = m_nEntryCount - 1; i >= 0; --i) {
            if (d + SFX_RECORD_FIXED_LENGTH > length)
                return SFX_ERR_DAMAGED;
            d += 4;
            const uint32_t nameLength = ReadFieldFromEnd(file, length, static_cast<LONG>(d));
            if (nameLength >= static_cast<uint32_t>(SFX_NAME_BUFFER) || d + nameLength + 8 > length)
                return SFX_ERR_DAMAGED;
            d += nameLength;
            file.Seek(static_cast<LONG>(length - d), CFile::begin);
            if (file.Read(name, nameLength) != nameLength)
                return SFX_ERR_DAMAGED;
            d += 4;
            const uint32_t packedSize = ReadFieldFromEnd(file, length, static_cast<LONG>(d));
            d += 4;
            const uint32_t offset = ReadFieldFromEnd(file, length, static_cast<LONG>(d));

            SfxEntry& entry = m_entries[i];
            entry.m_nPackedSize = static_cast<int32_t>(packedSize);
            entry.m_pName = m_names.Keep(name, nameLength);
            entry.m_nNameLength = static_cast<int32_t>(nameLength);
            entry.m_nOffset = static_cast<int32_t>(offset);
            const SfxNameProblem problem = SfxCheckStoredName(name, static_cast<int>(nameLength));
            if (problem != SFX_NAME_OK) {
                // Which entry, and why: the name itself may be what a host
                // would spell differently.
                m_nDamagedEntry = i;
                Failed(SfxNameProblemText(problem), 0);
                return SFX_ERR_DAMAGED;
            }
        }

        // Every payload lies between the start of the file and the directory,
        // and holds at least a stream's length field: a shorter one is found
        // here, before an earlier installation's file is replaced by nothing.
        const int64_t directoryStart = length - d;
        m_nDirectoryStart = directoryStart;
        for (int i = 0; i < m_nEntryCount; ++i) {
            const SfxEntry& entry = m_entries[i];
            if (entry.m_nOffset < 0 || entry.m_nPackedSize < SFX_MIN_PAYLOAD_LENGTH ||
                int64_t(entry.m_nOffset) + int64_t(entry.m_nPackedSize) > directoryStart)
                return SFX_ERR_DAMAGED;
        }
        // A stored name that opens another entry's installed file would be
        // that file's temporary file, and would overwrite or delete it. On
        // Windows that is so whatever the letter case, with a slash for a
        // backslash, and with dots or blanks after the name.
        // Found by hashes of the keys, which a set of the keys themselves
        // would hold a second time for every entry.
        const auto installedKey = [&](uint32_t i) {
            const SfxEntry& entry = m_entries[i];
            return SfxWindowsPathKey(std::string(entry.m_pName, entry.m_nNameLength - SFX_NAME_SUFFIX_LENGTH));
        };
        CHashIndex installed;
        for (uint32_t i = 0; i < static_cast<uint32_t>(m_nEntryCount); ++i)
            installed.Add(SfxKeyHash(installedKey(i)), i);
        for (uint32_t i = 0; i < static_cast<uint32_t>(m_nEntryCount); ++i) {
            const std::string key = SfxWindowsPathKey(std::string(m_entries[i].m_pName, m_entries[i].m_nNameLength));
            if (installed.Find(SfxKeyHash(key), [&](uint32_t j) { return installedKey(j) == key; }) >= 0)
                return SFX_ERR_DAMAGED;
        }
    } catch (const CFileException& e) {
        Failed(e.GetErrorText(), e.m_lOsError);
        return SFX_ERR_DAMAGED;
    }
    return SFX_OK;
}

bool CSfxArchive::Pulse() { return !m_pfnPulse || m_pfnPulse(m_pPulseContext); }

void CSfxArchive::Failed(const CString& text, long osError)
{
    m_strLastError = text;
    if (osError != 0)
        SfxLog("failed: %s (system error %ld: %s)", text.GetString(), osError, FsErrorText(osError).GetString());
    else
        SfxLog("failed: %s", text.GetString());
}

int CSfxArchive::ExtractEntry(CFile* pArchive, int nIndex, CString strDestFolder)
{
    // Unpacked on its own, the entry is a run of one: whole, or undone.
    if (m_pUndo)
        return UnpackEntry(pArchive, nIndex, strDestFolder);
    CSfxUndo undo(strDestFolder);
    m_pUndo = &undo;
    const int result = UnpackEntry(pArchive, nIndex, strDestFolder);
    m_pUndo = nullptr;
    if (result == SFX_OK)
        undo.Commit();
    else
        undo.Rollback();
    return result;
}

int CSfxArchive::UnpackEntry(CFile* pArchive, int nIndex, const CString& strDestFolder)
{
    const CString tempPath = strDestFolder + m_entries[nIndex].GetName();
    // A file this run has written already (the archive names it twice) is
    // replaced outright: the earlier installation's file is kept once.
    const bool rewriting = m_pUndo->HasWritten(tempPath);
    if (!Pulse())
        return SFX_ERR_CANCELLED;
    const int prepared = PrepareEntry(nIndex, strDestFolder, rewriting);
    if (prepared != SFX_OK)
        return prepared;
    const SfxDecodeOutcome decoded =
        SfxDecodeEntry(*pArchive, m_entries[nIndex], tempPath, IsRecordKept(), m_pfnPulse, m_pPulseContext, &m_nDecodedBytes);
    return PutInPlace(nIndex, strDestFolder, decoded, rewriting);
}

int CSfxArchive::PrepareEntry(int nIndex, const CString& strDestFolder, bool rewriting)
{
    const CString tempPath = strDestFolder + m_entries[nIndex].GetName();
    const bool replacing = !rewriting && FileExists(CSfxUndo::FinalPath(tempPath));
    // When the final file exists, so do its folders. The folders are
    // recorded before the file, so that undoing removes the file first.
    if (!replacing && !rewriting)
        CreateFolders(tempPath);
    CString durableError;
    if ((!rewriting && !m_pUndo->WillWriteFile(tempPath, replacing)) || !m_pUndo->MakeDurable(&durableError)) {
        Failed(CSfxUndo::JournalPath(strDestFolder) + ": cannot record the change" +
                   (durableError.IsEmpty() ? CString() : " (" + durableError + ")"),
               FsLastError());
        return SFX_ERR_FILE_IO;
    }
    return SFX_OK;
}

int CSfxArchive::PutInPlace(int nIndex, const CString& strDestFolder, const SfxDecodeOutcome& decoded, bool rewriting)
{
    const CString tempPath = strDestFolder + m_entries[nIndex].GetName();
    const CString finalPath = CSfxUndo::FinalPath(tempPath);
    const CString newPath = CSfxUndo::NewPath(finalPath);
    if (decoded.result != SFX_OK) {
        if (!decoded.errorText.IsEmpty())
            Failed(decoded.errorText, decoded.osError);
        return decoded.result;
    }
    const bool replacing = !rewriting && FileExists(finalPath);
    // The earlier file (read-only, hidden or system alike, or a link) moves
    // aside as it is, and comes back as it was if the run fails.
    if (replacing && !FsMoveFile(finalPath, CSfxUndo::BackupPath(finalPath))) {
        const long osError = FsLastError();
        FsDeleteFile(newPath);
        Failed(finalPath + ": cannot move the earlier file aside", osError);
        return SFX_ERR_FILE_IO;
    }
    if (rewriting) {
        FsClearAttributes(finalPath);
        FsDeleteFile(finalPath);
    }
    if (!FsMoveFile(newPath, finalPath)) {
        const long osError = FsLastError();
        FsDeleteFile(newPath);
        Failed(finalPath + ": cannot move the new file in", osError);
        return SFX_ERR_FILE_IO;
    }
    m_pUndo->Written(tempPath);
    if (IsRecordKept())
        m_pRun->Installed(nIndex, decoded.size, decoded.digest, IsProtected(nIndex));
    SfxLog("%s %s", replacing || rewriting ? "replaced" : "wrote", finalPath.GetString());
    return SFX_OK;
}

bool CSfxArchive::IsRecordKept() const { return m_pRun && m_bKeepInstallRecord; }

bool CSfxArchive::IsProtected(int index) const
{
    CSfxAppState* app = AfxGetAppState();
    const CString stored = m_entries[index].GetName();
    return app && IsInStringList(app->m_protectedFiles, stored.Left(stored.GetLength() - SFX_NAME_SUFFIX_LENGTH));
}

bool CSfxArchive::IsEntryWritten(int index, bool keepDataMode, CStringArray& protectedFiles) const
{
    const CString stored = m_entries[index].GetName();
    const CString finalName = stored.Left(stored.GetLength() - SFX_NAME_SUFFIX_LENGTH);
    return !(keepDataMode && IsInStringList(protectedFiles, finalName));
}

int CSfxArchive::CheckBeforeWriting(CSfxTransaction& run)
{
    const int result = run.CheckBeforeWriting(m_bRelativeFolderAllowed, m_pfnPulse, m_pPulseContext);
    const SfxRunReport& report = run.Report();
    m_nDamagedEntry = run.DamagedEntry();
    m_strProblemPath = report.path;
    m_nSpaceNeeded = report.needed;
    m_nSpaceAvailable = report.available;
    if (!report.errorText.IsEmpty())
        Failed(report.errorText, report.osError);
    return result;
}

int CSfxArchive::Undo(int result, CSfxTransaction& run)
{
    CString notPutBack;
    m_bUndoneWhole = run.Rollback(&notPutBack);
    if (m_bWritten)
        SfxLog(m_bUndoneWhole ? "undo: every change of the run was taken back; the folder is as it was"
                              : "undo: %s could not be put back; the next run in this folder puts it back",
               notPutBack.GetString());
    if (!m_bUndoneWhole) {
        m_strProblemPath = notPutBack;
        m_strLastError += CString(m_strLastError.IsEmpty() ? "" : "; ") + notPutBack +
                          ": could not be put back (the next run in this folder does it)";
    }
    // A folder that is gone must be made again by a later run.
    if (CSfxAppState* app = AfxGetAppState()) {
        std::unordered_set<std::string> removed;
        for (const CString& folder : run.RemovedFolders())
            removed.insert(folder.str());
        CStringArray& cache = app->m_createdFolders;
        for (int i = cache.GetSize() - 1; i >= 0; --i)
            if (removed.count(cache.GetAt(i).str()))
                cache.RemoveAt(i);
    }
    return result;
}

int CSfxArchive::ExtractAll(CString strDestFolder, SfxProgressFn pfnProgress, void* pContext)
{
    EnsureTrailingBackslash(strDestFolder);
    m_strLastError.Empty();
    m_strProblemPath.Empty();
    m_nSpaceNeeded = m_nSpaceAvailable = 0;
    m_nDamagedEntry = -1;
    m_nDecodedBytes = 0;
    m_bWritten = false;
    m_bUndoneWhole = true;

    CSfxRunState fallbackState;
    CSfxRunState* state = RunState(fallbackState);
    CSfxAppState* app = AfxGetAppState();

    // A run killed part way left its journal: the folder is put back first,
    // before even the marker below is looked for.
    if (m_bRelativeFolderAllowed || FsIsAbsoluteFolder(strDestFolder)) {
        CString notPutBack;
        if (!CSfxUndo::Recover(strDestFolder, &notPutBack)) {
            m_strProblemPath = notPutBack;
            Failed(notPutBack + ": an earlier run's change could not be put back", 0);
            return FsProbeFileUse(notPutBack) == FS_FILE_IN_USE ? SFX_ERR_IN_USE : SFX_ERR_FILE_IO;
        }
    }

    // Installing over an earlier installation's user data keeps that data,
    // even when the user did not ask for it. Once set, the flag stays set.
    if (!state->m_bKeepDataMode)
        state->m_bKeepDataMode = FileExists(strDestFolder + SFX_KEEP_MARKER);

    const CString archivePath = GetArchivePath();
    const int read = ReadDirectory(archivePath);
    if (read != SFX_OK)
        return read;

    CFile archive;
    CFileException openError;
    if (!archive.Open(archivePath, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        Failed(openError.GetErrorText(), openError.m_lOsError);
        return SFX_ERR_REOPEN_SELF;
    }

    state->m_nTotal = m_nEntryCount;
    CStringArray noProtectedFiles;
    CStringArray& protectedFiles = app ? app->m_protectedFiles : noProtectedFiles;
    const std::unique_ptr<bool[]> writeFlags(new bool[static_cast<size_t>(m_nEntryCount)]);
    bool* const writes = writeFlags.get();
    int written = 0;
    for (int i = 0; i < m_nEntryCount; ++i)
        written += writes[i] = IsEntryWritten(i, state->m_bKeepDataMode, protectedFiles);
    SfxLog("archive: %d entries, %d to write into %s; user data %s", m_nEntryCount, written,
           strDestFolder.GetString(), state->m_bKeepDataMode ? "kept" : "not kept");

    CSfxTransaction run(strDestFolder, GetDirectory(), archive, writes);
    if (m_bKeepInstallRecord) {
        // The program image ends where the first payload begins.
        int64_t imageLength = m_nDirectoryStart;
        for (int i = 0; i < m_nEntryCount; ++i)
            imageLength = std::min<int64_t>(imageLength, m_entries[i].m_nOffset);
        run.KeepRecord(archivePath, imageLength);
    }
    // A relative folder is refused below: nothing in it is touched first.
    if (m_bRelativeFolderAllowed || FsIsAbsoluteFolder(strDestFolder))
        run.SweepLeftovers();
    run.SetThreads(DecodeThreads());
    const int checked = CheckBeforeWriting(run);
    if (checked != SFX_OK)
        return Undo(checked, run);  // removes the folders the checks made
    CString journalError;
    if (!run.StartJournal(&journalError)) {
        Failed(journalError, FsLastError());
        return Undo(SFX_ERR_FILE_IO, run);
    }
    m_bWritten = true;
    if (!run.RecordEveryChange(&journalError)) {
        Failed(journalError, FsLastError());
        return Undo(SFX_ERR_FILE_IO, run);
    }

    m_pRun = &run;
    m_pUndo = &run.Undo();
    const int result = WalkEntries(archive, strDestFolder, writes, pfnProgress, pContext);
    m_pUndo = nullptr;
    m_pRun = nullptr;
    archive.Abort();
    if (result != SFX_OK)
        return Undo(result, run);
    CString commitError;
    if (!run.Commit(&commitError)) {
        Failed(commitError, FsLastError());
        return Undo(SFX_ERR_FILE_IO, run);
    }
    return SFX_OK;
}

std::vector<bool> CSfxArchive::NamedOnce(const bool* writes) const
{
    // Each installed name's first entry, found by a hash of its key: no
    // second copy of every name.
    const auto key = [&](uint32_t i) { return SfxWindowsPathKey(CSfxUndo::FinalPath(m_entries[i].GetName()).str()); };
    CHashIndex firsts;
    std::vector<uint32_t> firstOf(static_cast<size_t>(m_nEntryCount));
    std::vector<bool> repeated(static_cast<size_t>(m_nEntryCount));
    for (uint32_t i = 0; i < static_cast<uint32_t>(m_nEntryCount); ++i) {
        if (!writes[i])
            continue;
        const std::string k = key(i);
        const uint64_t hash = SfxKeyHash(k);
        const int64_t first = firsts.Find(hash, [&](uint32_t j) { return key(j) == k; });
        if (first < 0) {
            firsts.Add(hash, i);
            firstOf[i] = i;
        } else {
            firstOf[i] = static_cast<uint32_t>(first);
            repeated[static_cast<size_t>(first)] = true;
        }
    }
    std::vector<bool> once(static_cast<size_t>(m_nEntryCount));
    for (int i = 0; i < m_nEntryCount; ++i)
        once[i] = writes[i] && !repeated[firstOf[i]];
    return once;
}

int CSfxArchive::WalkEntries(CFile& archive, const CString& strDestFolder, const bool* writes, SfxProgressFn pfnProgress,
                             void* pContext)
{
    CSfxRunState fallbackState;
    CSfxRunState* state = RunState(fallbackState);
    // Entries are decoded ahead on the other cores; a file the archive names
    // twice is decoded in its turn, so that two entries in flight never
    // share a NAME.zun, and so is a small one, which decodes in less time
    // than handing it to another thread costs. The record of changes
    // (FsTrace) wants one thread.
    const unsigned threads = DecodeThreads();
    std::unique_ptr<CSfxDecodeAhead> ahead;
    std::vector<bool> aheadAllowed;
    if (threads > 1 && !FsTracing()) {
        aheadAllowed = NamedOnce(writes);
        int large = 0;
        for (int i = 0; i < m_nEntryCount; ++i) {
            aheadAllowed[i] = aheadAllowed[i] && m_entries[i].m_nPackedSize >= kSmallestDecodedAhead;
            large += aheadAllowed[i];
        }
        if (large > 1)
            ahead.reset(new CSfxDecodeAhead(GetArchivePath(), threads, IsRecordKept(), &m_nDecodedBytes));
    }
    std::vector<bool> submitted(static_cast<size_t>(m_nEntryCount));
    int nextToSubmit = m_nEntryCount - 1;
    int visited = 0;
    for (int i = m_nEntryCount - 1; i >= 0; --i) {
        ++visited;
        if (!writes[i])
            continue;
        // Keep the threads fed: the entries after this one in the walk's
        // order, each with its folders made and its change recorded first.
        for (size_t room = ahead ? ahead->Room() : 0; room > 0 && nextToSubmit >= 0; --nextToSubmit) {
            if (!aheadAllowed[nextToSubmit])
                continue;
            const int prepared = PrepareEntry(nextToSubmit, strDestFolder, false);
            if (prepared != SFX_OK)
                return prepared;  // the decoder threads stop with `ahead`, before the undo
            ahead->Submit(nextToSubmit, m_entries[nextToSubmit], strDestFolder + m_entries[nextToSubmit].GetName());
            submitted[nextToSubmit] = true;
            --room;
        }
        int result;
        if (submitted[i]) {
            if (!Pulse())
                return SFX_ERR_CANCELLED;
            result = PutInPlace(i, strDestFolder, ahead->Take(i, m_pfnPulse, m_pPulseContext), false);
        } else {
            result = ExtractEntry(&archive, i, strDestFolder);
        }
        if (result != SFX_OK)
            return result;  // everything is put back by the caller; nothing is retried
        state->m_nProcessed = visited;
        if (pfnProgress)
            pfnProgress(&m_entries[i], pContext);
    }
    return SFX_OK;
}

unsigned CSfxArchive::DecodeThreads() const
{
    return m_nDecodeThreads ? m_nDecodeThreads : CSfxDecodeAhead::ThreadsForThisMachine();
}
