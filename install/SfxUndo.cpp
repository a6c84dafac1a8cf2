#include "SfxUndo.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "archive/SfxLayout.h"
#include "archive/SfxNameCheck.h"
#include "framework/FileSystem.h"
#include "framework/FsTrace.h"
#include "framework/Mbcs.h"

namespace {

// The journal: this tag, then one record per change, each a kind byte, a
// 16-bit little-endian length and the path relative to the installation
// folder. A record cut short by a killed run is where the journal ends.
const char kJournalTag[] = "SFXUNDO1";
const int kJournalTagLength = sizeof(kJournalTag) - 1;

const size_t kFlushWorkers = 8;

// Removes a file the run made or moved. A folder of that name is none of
// its files: it was made for another entry, and goes with its own step.
bool RemoveIfThere(const CString& path)
{
    if (!FileExists(path) || FsIsFolder(path))
        return true;
    FsClearAttributes(path);
    FsDeleteFile(path);
    return !FileExists(path);
}

std::string RecordKey(char kind, const CString& path) { return kind + SfxWindowsPathKey(path.str()); }

}  // namespace

CSfxUndo::CSfxUndo(const CString& folder) : m_folder(folder) {}

CSfxUndo::~CSfxUndo() { m_journal.Abort(); }

CString CSfxUndo::FinalPath(const CString& tempPath) { return tempPath.Left(tempPath.GetLength() - SFX_NAME_SUFFIX_LENGTH); }

CString CSfxUndo::NewPath(const CString& finalPath) { return finalPath + SFX_NEW_SUFFIX; }

CString CSfxUndo::BackupPath(const CString& finalPath) { return finalPath + SFX_BACKUP_SUFFIX; }

CString CSfxUndo::JournalPath(const CString& folder) { return folder + SFX_JOURNAL_NAME; }

void CSfxUndo::FolderMadeBeforeJournal(const CString& path) { m_steps.push_back({MADE_ABOVE, m_paths.Keep(path)}); }

bool CSfxUndo::StartJournal(CString* pError)
{
    CFileException error;
    if (!m_journal.Open(JournalPath(m_folder), CFile::modeCreate | CFile::modeWrite, &error)) {
        *pError = error.GetErrorText();
        return false;
    }
    m_bOwnsJournal = true;
    try {
        m_journal.Write(kJournalTag, kJournalTagLength);
    } catch (const CFileException& e) {
        *pError = e.GetErrorText();
        m_journal.Abort();
        FsDeleteFile(JournalPath(m_folder));
        return false;
    }
    m_bPending = true;
    return true;
}

bool CSfxUndo::Record(Kind kind, const CString& path, const char* kept)
{
    // One write per record, so that a killed run leaves whole records and
    // at most one cut short at the end.
    std::string record(1, static_cast<char>(kind));
    const std::string relative = path.Mid(m_folder.GetLength()).str();
    if (path.Left(m_folder.GetLength()) != m_folder || relative.size() > 0xFFFF)
        return false;
    record += static_cast<char>(relative.size() & 0xFF);
    record += static_cast<char>(relative.size() >> 8);
    record += relative;
    if (m_journal.IsOpen()) {
        try {
            m_journal.Write(record.data(), static_cast<UINT>(record.size()));
        } catch (const CFileException&) {
            return false;
        }
        m_bPending = true;
    }
    // Only what is below the folder is kept, and only when no one keeps it already.
    m_steps.push_back({kind, kept && relative == kept ? kept : m_paths.Keep(relative)});
    return true;
}

std::string CSfxUndo::StepKey(const Step& step) const
{
    return RecordKey(step.kind, NameOf(step));
}

int CSfxUndo::FindStep(Kind kind, const std::string& key) const
{
    return static_cast<int>(m_stepsByKey.Find(
        SfxKeyHash(key), [&](uint32_t step) { return m_steps[step].kind == kind && StepKey(m_steps[step]) == key; }));
}

bool CSfxUndo::RecordOnce(Kind kind, const CString& path, const CString& keyPath, const char* kept)
{
    const std::string key = RecordKey(kind, keyPath);
    if (FindStep(kind, key) >= 0)
        return true;
    if (!Record(kind, path, kept))
        return false;
    m_stepsByKey.Add(SfxKeyHash(key), static_cast<uint32_t>(m_steps.size() - 1));
    return true;
}

bool CSfxUndo::WillMakeFolder(const CString& path) { return RecordOnce(MADE_FOLDER, path, path); }

bool CSfxUndo::WillWriteFile(const CString& tempPath, bool replacing, const char* keptName)
{
    return RecordOnce(replacing ? REPLACED : NEW_FILE, tempPath, FinalPath(tempPath), keptName);
}

bool CSfxUndo::MakeDurable(CString* pError)
{
    if (!m_bPending || !m_journal.IsOpen())
        return true;
    try {
        m_journal.Flush();
    } catch (const CFileException& e) {
        *pError = e.GetErrorText();
        return false;
    }
    if (!m_bNameDurable && !FsFlushFolder(m_folder)) {
        *pError = m_folder + ": cannot flush the folder";
        return false;
    }
    m_bNameDurable = true;
    m_bPending = false;
    return true;
}

void CSfxUndo::Written(const CString& tempPath)
{
    const CString finalPath = FinalPath(tempPath);
    bool named = false;
    for (const Kind kind : {NEW_FILE, REPLACED}) {
        const int step = FindStep(kind, RecordKey(kind, finalPath));
        if (step < 0)
            continue;
        if (m_written.size() < m_steps.size())
            m_written.resize(m_steps.size());
        m_written[static_cast<size_t>(step)] = true;
        named = true;
    }
    if (!named)
        m_writtenUnrecorded.insert(SfxWindowsPathKey(finalPath.str()));
}

bool CSfxUndo::HasWritten(const CString& tempPath) const
{
    // As the file system compares names: the key says which host.
    const CString finalPath = FinalPath(tempPath);
    for (const Kind kind : {NEW_FILE, REPLACED}) {
        const int step = FindStep(kind, RecordKey(kind, finalPath));
        if (step >= 0 && static_cast<size_t>(step) < m_written.size() && m_written[static_cast<size_t>(step)])
            return true;
    }
    return m_writtenUnrecorded.count(SfxWindowsPathKey(finalPath.str())) != 0;
}

std::vector<CString> CSfxUndo::MadeFolders() const
{
    std::vector<CString> folders;
    for (const Step& step : m_steps)
        if (step.kind == MADE_FOLDER)
            folders.push_back(PathOf(step));
    return folders;
}

bool CSfxUndo::MadeTheFolder() const
{
    const std::string folder = SfxParentFolder(JournalPath(m_folder));
    for (const Step& step : m_steps)
        if (step.kind == MADE_ABOVE && step.path == folder)
            return true;
    return false;
}

std::set<std::string> CSfxUndo::TouchedFolders() const
{
    std::set<std::string> folders;
    for (const Step& step : m_steps) {
        const std::string parent = SfxParentFolder(NameOf(step));
        if (!parent.empty())
            folders.insert(parent);
    }
    folders.insert(SfxParentFolder(JournalPath(m_folder)));  // the installation folder itself
    return folders;
}

bool CSfxUndo::FlushFolders(const std::set<std::string>& folders, CString* pError) const
{
    for (const std::string& folder : folders)
        if (FsIsFolder(folder.c_str()) && !FsFlushFolder(folder.c_str())) {
            *pError = CString(folder.c_str()) + ": cannot flush the folder";
            return false;
        }
    return true;
}

void CSfxUndo::RemoveBackups()
{
    bool allRemoved = true;
    for (const Step& step : m_steps)
        if (step.kind == REPLACED)
            allRemoved = RemoveIfThere(BackupPath(NameOf(step))) && allRemoved;
    // The journal goes only once the backups are gone for good: a journal
    // gone and a backup back after a power cut would be a file no one knows.
    CString error;
    if (allRemoved && (!m_bOwnsJournal || FlushFolders(TouchedFolders(), &error)))
        CloseAndRemoveJournal();
    else
        m_journal.Abort();  // the next run in this folder removes what is left
}

CString CSfxUndo::FlushNewFiles() const
{
    // The steps' own paths, by index: no second copy of every path at the
    // run's largest moment.
    std::vector<uint32_t> files;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const CString finalPath = NameOf(m_steps[i]);
        if ((m_steps[i].kind == NEW_FILE || m_steps[i].kind == REPLACED) && FileExists(finalPath) &&
            !FsIsFolder(finalPath) && !FsIsSpecialFile(finalPath))
            files.push_back(static_cast<uint32_t>(i));
    }
    // Flushes waited for side by side: the file system writes them out in
    // one commit of its own log instead of one after another. The record of
    // changes (FsTrace) is not for threads: with a listener, one at a time.
    const size_t workers = FsTracing() ? 1 : std::min<size_t>(kFlushWorkers, files.size());
    std::vector<CString> failed(workers);
    std::atomic<size_t> next{0};
    const auto work = [&](size_t worker) {
        for (size_t i; (i = next++) < files.size();) {
            const CString finalPath = NameOf(m_steps[files[i]]);
            if (!FsFlushFile(finalPath) && failed[worker].IsEmpty())
                failed[worker] = finalPath + ": cannot flush the file";
        }
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(work, w);
    if (workers > 0)
        work(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const CString& text : failed)
        if (!text.IsEmpty())
            return text;
    return CString();
}

bool CSfxUndo::Commit(CString* pError)
{
    CString error;
    if (m_journal.IsOpen()) {
        // Before the commit record: every new content, and every name made
        // or moved, durable. A commit record kept with a new file lost
        // would leave neither installation.
        error = FlushNewFiles();
        if (error.IsEmpty())
            FlushFolders(TouchedFolders(), &error);
        // Marked, and the mark durable, before the backups go: a run cut
        // while they go must not put some of them back over a whole
        // installation.
        if (error.IsEmpty() && !Record(COMMITTED, m_folder))
            error = JournalPath(m_folder) + ": cannot record the commit";
        if (error.IsEmpty())
            MakeDurable(&error);
        if (!error.IsEmpty()) {
            if (pError)
                *pError = error;
            return false;
        }
    }
    m_bCommitted = true;
    RemoveBackups();
    return true;
}

bool CSfxUndo::UndoStep(const Step& step, CString* pProblemPath)
{
    const CString path = PathOf(step);
    switch (step.kind) {
    case MADE_ABOVE:
    case MADE_FOLDER:
        // The names removed from it durable first: a power cut must not keep
        // the folder's removal and lose theirs, which the folder's removal
        // relies on. A folder that is not empty holds what the run did not make.
        if (m_bOwnsJournal && FsIsFolder(path))
            FsFlushFolder(path);
        if (FsRemoveFolder(path))
            m_removedFolders.push_back(path);
        return true;
    case NEW_FILE:
    case REPLACED: {
        const CString finalPath = FinalPath(path);
        const CString backupPath = BackupPath(finalPath);
        FsDeleteFile(path);
        FsDeleteFile(NewPath(finalPath));
        if (step.kind == REPLACED && !FileExists(backupPath))
            return true;  // the earlier file never moved
        if (!RemoveIfThere(finalPath)) {
            *pProblemPath = finalPath;
            return false;
        }
        if (step.kind == REPLACED && !FsMoveFile(backupPath, finalPath)) {
            *pProblemPath = finalPath;
            return false;
        }
        return true;
    }
    case COMMITTED:
        return true;
    }
    return true;
}

bool CSfxUndo::Rollback(CString* pProblemPath)
{
    m_removedFolders.clear();
    CString problem;
    bool whole = true;
    // Newest first: a file goes before the folder that holds it. The
    // folders made before the journal come first in the record, and one of
    // them holds the journal: they go once the journal is gone.
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
        CString stepProblem;
        if (it->kind != MADE_ABOVE && !UndoStep(*it, &stepProblem) && whole) {
            whole = false;
            problem = stepProblem;
        }
    }
    // What was put back is durable before the journal that says how goes.
    CString flushError;
    if (whole && m_bOwnsJournal && !FlushFolders(TouchedFolders(), &flushError)) {
        whole = false;
        problem = m_folder;
    }
    if (whole) {
        CloseAndRemoveJournal();
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            if (it->kind == MADE_ABOVE)
                UndoStep(*it, &problem);
        m_steps.clear();
        m_paths.Clear();
        m_stepsByKey.Clear();
        m_written.clear();
        m_writtenUnrecorded.clear();
    } else {
        m_journal.Abort();
    }
    if (pProblemPath)
        *pProblemPath = problem;
    return whole;
}

void CSfxUndo::CloseAndRemoveJournal()
{
    m_journal.Abort();
    if (m_bOwnsJournal)
        FsDeleteFile(JournalPath(m_folder));
}

bool CSfxUndo::ReadJournal()
{
    std::string bytes;
    if (!ReadWholeFile(JournalPath(m_folder), &bytes))
        return false;
    // A tag cut short or lost: the run that wrote it made no change yet,
    // as the journal is flushed before the first one.
    if (bytes.compare(0, kJournalTagLength, kJournalTag) != 0)
        return true;
    for (size_t at = kJournalTagLength; at + 3 <= bytes.size();) {
        const Kind kind = static_cast<Kind>(bytes[at]);
        const size_t length = static_cast<unsigned char>(bytes[at + 1]) | static_cast<size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8;
        if (at + 3 + length > bytes.size())
            break;
        if (kind == MADE_FOLDER || kind == NEW_FILE || kind == REPLACED)
            m_steps.push_back({kind, m_paths.Keep(bytes.data() + at + 3, length)});
        else if (kind == COMMITTED)
            m_bCommitted = true;
        else
            break;
        at += 3 + length;
    }
    return true;
}

bool CSfxUndo::Recover(const CString& folder, CString* pProblemPath)
{
    if (!FileExists(JournalPath(folder)))
        return true;
    CSfxUndo left(folder);
    left.m_bOwnsJournal = true;
    if (!left.ReadJournal()) {
        *pProblemPath = JournalPath(folder);
        return false;
    }
    if (left.m_bCommitted) {
        // The run was whole; only its backups (and temporary files) remain.
        for (const Step& step : left.m_steps)
            if (step.kind == NEW_FILE || step.kind == REPLACED) {
                const CString path = left.PathOf(step);
                FsDeleteFile(path);
                FsDeleteFile(NewPath(FinalPath(path)));
            }
        left.RemoveBackups();
        return true;
    }
    return left.Rollback(pProblemPath);
}

int CSfxUndo::SweepLeftovers(const CString& folder, const std::vector<CString>& names)
{
    int swept = 0;
    std::set<std::string> folders;
    for (const CString& name : names) {
        const CString finalPath = folder + name;
        const CString newPath = NewPath(finalPath), backupPath = BackupPath(finalPath);
        if (FileExists(newPath) && !FsIsFolder(newPath) && RemoveIfThere(newPath))
            ++swept;
        if (!FileExists(backupPath) || FsIsFolder(backupPath))
            continue;
        // The name there is the newer file, or the earlier one never moved.
        if (FileExists(finalPath) ? RemoveIfThere(backupPath) : FsMoveFile(backupPath, finalPath)) {
            ++swept;
            folders.insert(SfxParentFolder(finalPath));
        }
    }
    for (const std::string& parent : folders)
        FsFlushFolder(parent.c_str());
    return swept;
}
