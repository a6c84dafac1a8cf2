// CSfxUndo: what one run changes in the installation folder, so that a run
// that does not finish leaves the folder as it found it.
//
// An earlier file is never removed before its replacement is whole: the
// engine decodes into NAME.zun, moves NAME aside to NAME.zbk, then moves
// NAME.zun to NAME. Each change is recorded here before it is made, in
// memory and in a journal file in the installation folder. A run that fails
// rolls back: the earlier files are moved back, and every file and folder
// the run made is removed. A run that is killed outright leaves the
// journal, and the next run in that folder rolls it back before anything
// else (Recover). A run that finishes removes the backups and the journal.
//
// A power cut may keep any change the system was not told to keep, and
// drop any other: so the journal is flushed before the changes it records
// are made (the engine records a whole run first, and pays one flush); the
// new contents and the names made are flushed before the commit record;
// the commit record before any backup goes; the names removed, whether by
// a commit or by a rollback, before the journal goes.
//
// Only what the run recorded is touched: names that the journal does not
// hold, the user's own files among them, are never moved or removed.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "framework/File.h"
#include "framework/HashIndex.h"
#include "framework/String.h"
#include "framework/TextStore.h"

class CSfxUndo {
public:
    // folder: the installation folder, ending in a backslash.
    explicit CSfxUndo(const CString& folder);
    ~CSfxUndo();
    CSfxUndo(const CSfxUndo&) = delete;
    CSfxUndo& operator=(const CSfxUndo&) = delete;

    // A folder made before the journal could exist (the installation folder
    // itself, or one above it): removed by Rollback, not journaled.
    void FolderMadeBeforeJournal(const CString& path);

    // Creates the journal in the installation folder: the run's first write.
    // False (with the file error in *pError) when it cannot be written.
    bool StartJournal(CString* pError);

    // Recorded before the change is made, once per change however often it
    // is asked for; false when the journal cannot be written, and the change
    // must then not be made. Without a journal (one entry unpacked on its
    // own) the record is kept in memory only.
    bool WillMakeFolder(const CString& path);  // a folder below the installation folder
    // tempPath: the entry's temporary path (the installation folder and the
    // stored name); the final path is that without its last 4 bytes.
    // keptName: the stored name itself, when the caller keeps it for as long
    // as this object lives: the step then points at it instead of a copy.
    bool WillWriteFile(const CString& tempPath, bool replacing, const char* keptName = nullptr);
    // Makes the records written so far durable (and, the first time, the
    // journal's own name in the folder); nothing when none is pending. Called
    // before any change that a record covers. False (with the file error in
    // *pError) when the flush fails.
    bool MakeDurable(CString* pError);

    // The new content of tempPath's final path is in place; HasWritten then
    // says so (an archive may name one file twice: the file there is the
    // run's own, and the earlier one is already kept).
    void Written(const CString& tempPath);
    bool HasWritten(const CString& tempPath) const;

    // The run is whole: makes the new contents and names durable, then the
    // commit record; removes the backups, makes that durable, removes the
    // journal. A backup that cannot be removed stays for the next run, which
    // removes it. False (with the file error in *pError) when a flush before
    // the commit record fails: nothing is committed, and the run must be
    // rolled back.
    bool Commit(CString* pError = nullptr);
    // The run failed: moves every earlier file back, removes what the run
    // made (the journal last). False, with the journal kept for the next
    // run, when something could not be put back; *pProblemPath names it.
    bool Rollback(CString* pProblemPath = nullptr);

    // The folders this run made below the installation folder, and whether
    // it made the installation folder itself (for the installation's record).
    std::vector<CString> MadeFolders() const;
    bool MadeTheFolder() const;

    // Folders the last Rollback removed, for the engine's folder cache.
    const std::vector<CString>& RemovedFolders() const { return m_removedFolders; }

    // A journal that a killed run left in the folder: finishes its commit,
    // or rolls it back. Returns false, keeping the journal, when something
    // could not be put back; *pProblemPath names it.
    static bool Recover(const CString& folder, CString* pProblemPath);

    // What a run whose journal is lost (an older version's, cut by a power
    // cut) may have left beside the files it names: NAME.zun is removed;
    // NAME.zbk is removed when NAME is there, and becomes NAME again when it
    // is not. The names are final paths relative to the folder. Returns the
    // number of leftovers swept.
    static int SweepLeftovers(const CString& folder, const std::vector<CString>& names);

    static CString FinalPath(const CString& tempPath);    // the stored name's last 4 bytes dropped
    static CString NewPath(const CString& finalPath);     // NAME.zun
    static CString BackupPath(const CString& finalPath);  // NAME.zbk
    static CString JournalPath(const CString& folder);

private:
    enum Kind : char {
        MADE_ABOVE = 'A',   // a folder made before the journal
        MADE_FOLDER = 'D',  // a folder below the installation folder
        NEW_FILE = 'N',     // a file where there was none (path: its temporary path)
        REPLACED = 'R',     // a file that replaces an earlier one (likewise)
        COMMITTED = 'C',    // the run was whole: only backups are left to remove
    };
    struct Step {
        Kind kind;
        // Below the installation folder (kept in m_paths, or by the caller);
        // a full path for MADE_ABOVE.
        const char* path;
    };
    CString PathOf(const Step& step) const { return step.kind == MADE_ABOVE ? CString(step.path) : m_folder + step.path; }
    // The name the step changes: a file's final path, a folder's path.
    CString NameOf(const Step& step) const
    {
        return step.kind == NEW_FILE || step.kind == REPLACED ? FinalPath(PathOf(step)) : PathOf(step);
    }

    // kept: path's part below the folder, kept by the caller (or null).
    bool Record(Kind kind, const CString& path, const char* kept = nullptr);
    // Records a change once however often it is asked for: keyPath is what
    // Windows would take for one name (a file's final path, a folder's).
    bool RecordOnce(Kind kind, const CString& path, const CString& keyPath, const char* kept = nullptr);
    // The step of that kind whose key is `key` (kind and Windows' key of
    // the path), or -1.
    int FindStep(Kind kind, const std::string& key) const;
    std::string StepKey(const Step& step) const;
    bool ReadJournal();
    void RemoveBackups();
    bool UndoStep(const Step& step, CString* pProblemPath);
    void CloseAndRemoveJournal();
    // The folders whose names the recorded changes touch, each once.
    std::set<std::string> TouchedFolders() const;
    bool FlushFolders(const std::set<std::string>& folders, CString* pError) const;
    // Every new file's content made durable; the first failure's text, or empty.
    CString FlushNewFiles() const;

    CString m_folder;
    std::vector<Step> m_steps;
    CTextStore m_paths;  // the steps' paths, end to end
    // Each change recorded once, found by a hash of its kind and its path's
    // key that points at its step: some bytes a change, where sets of the
    // keys held every path twice more (equal hashes are told apart by the
    // steps themselves).
    CHashIndex m_stepsByKey;
    std::vector<bool> m_written;                // per step: its file's new content is in place
    std::set<std::string> m_writtenUnrecorded;  // path keys of files in place that no step names
    std::vector<CString> m_removedFolders;
    CFile m_journal;
    bool m_bOwnsJournal = false;  // this run wrote it, or is recovering it
    bool m_bCommitted = false;
    bool m_bPending = false;        // records written since the last flush
    bool m_bNameDurable = false;    // the journal's name in the folder is flushed
};
