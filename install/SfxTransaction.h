// One installation's changes to its folder as a transaction. Whatever can
// be known beforehand is checked before the first write (SfxRunChecks.h);
// every change the run will make is recorded, and the record made durable,
// before the first one (SfxUndo.h); the run ends committed, or rolled back
// to the folder it found. The engine's walk makes the changes and asks the
// record (Undo()) before each one.
//
// This room reads the setup only through the directory's plain view and the
// open file, and knows nothing of the engine that walks it.
#pragma once
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "archive/SfxDirectory.h"
#include "archive/SfxResult.h"
#include "framework/File.h"
#include "framework/String.h"
#include "install/SfxInstallRecord.h"
#include "install/SfxRunChecks.h"
#include "install/SfxUndo.h"

class CSfxTransaction {
public:
    // folder ends in a backslash; writes[i] is true for each entry the run
    // unpacks; `archive` is open on the setup the directory was read from.
    // The directory's records and names must outlive the transaction.
    CSfxTransaction(const CString& folder, const SfxDirectory& directory, CFile& archive, const bool* writes);

    // What a run whose journal was lost left beside the directory's files.
    void SweepLeftovers();

    // The checks before the first write, each logged, in this order: the
    // digests, the folder is absolute (unless relativeFolderAllowed), it can
    // be used, the paths fit, the space suffices, the files to replace are
    // free. SFX_OK or the code of the first that stops the run; the details
    // in Report() and, for the digests, DamagedEntry().
    int CheckBeforeWriting(bool relativeFolderAllowed, SfxPulseFn pfnPulse, void* pContext);
    const SfxRunReport& Report() const { return m_report; }
    int DamagedEntry() const { return m_nDamagedEntry; }

    // The run's first write: the journal. Then every change the run will
    // make recorded in it and made durable, before the first change. False,
    // with the file error, when either cannot be done.
    bool StartJournal(CString* pError) { return m_undo.StartJournal(pError); }
    bool RecordEveryChange(CString* pError);

    // The record the walk asks before each change.
    CSfxUndo& Undo() { return m_undo; }

    // Asks for the installation's record (SfxInstallRecord.h) and its
    // uninstaller (SfxUninstaller.h: the first imageLength bytes of the
    // setup, its program image) to be written with the run; before the checks.
    void KeepRecord(const CString& setupPath, int64_t imageLength);
    // Threads that may check the digests side by side (1 by default).
    void SetThreads(unsigned threads) { m_nThreads = threads; }
    // The directory's entry the walk put in place, for the record.
    void Installed(int entry, uint64_t size, const CSha256::Digest& digest, bool userData);

    // The run is whole: the record written (when kept), then everything
    // made durable and committed. False when that fails (then roll back).
    bool Commit(CString* pError);
    // Puts the folder back; false, with the path, when something could not
    // be (the journal stays for the next run).
    bool Rollback(CString* pProblemPath) { return m_undo.Rollback(pProblemPath); }
    const std::vector<CString>& RemovedFolders() const { return m_undo.RemovedFolders(); }

private:
    // The record as earlier installations left it, once: the files this
    // run installs go into it as they are put in place.
    CSfxInstallRecord& Record();
    bool WriteRecord(CString* pError);
    bool WriteUninstaller(CString* pError);
    // Writes the file beside its final name through `write` (which throws
    // CFileException on a failure), then moves it in.
    bool PutInPlace(const CString& finalPath, const std::function<void(CFile&)>& write, CString* pError);


    CString m_folder;
    SfxDirectory m_directory;
    CFile& m_archive;
    const bool* m_writes;
    CSfxUndo m_undo;
    SfxRunReport m_report;
    int m_nDamagedEntry = -1;
    bool m_bKeepRecord = false;
    unsigned m_nThreads = 1;
    bool m_bFolderFoundEmpty = false;
    CString m_setupPath;
    int64_t m_nImageLength = 0;
    CSfxInstallRecord m_record;
    bool m_bRecordRead = false;
};
