// CSfxArchive: reads the archive behind the running executable and unpacks
// every entry below the installation folder.
//
// Each entry's packed bytes are copied into a temporary file beside the
// final file (the stored name, suffix included), decoded into the final
// file, and the temporary file is removed. The entries are visited from the
// last directory record to the first. In keep mode the protected user-data
// files are skipped.
//
// Contract on hostile input: the whole directory is validated before
// anything is written; a damaged directory, a name that would leave the
// installation folder or name a device, a payload outside the file, a
// truncated stream, a full disk or any file error ends the run with a
// failure code. Nothing is written outside the installation folder.
//
// Installing over an earlier installation is all or nothing. Before the
// first write the run checks the digests, the folder, the path lengths,
// the free space and the files it replaces (SfxRunChecks.h); then it
// records every change before making it (SfxUndo.h). An earlier file is
// moved aside only once its replacement is whole, and a run that fails, or
// is cancelled through the pulse, puts every earlier file back and removes
// what it made. A run that was killed outright is put back by the next run
// in that folder, before anything else.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "archive/SfxDirectory.h"
#include "archive/SfxLayout.h"
#include "archive/SfxResult.h"
#include "framework/File.h"
#include "framework/String.h"
#include "framework/TextStore.h"
#include "framework/StringArray.h"

class CSfxTransaction;
class CSfxUndo;

// The most bytes copied from the archive in one read.
constexpr int SFX_COPY_CHUNK = 1000;

// Called after each unpacked entry; the result is ignored.
typedef int (*SfxProgressFn)(SfxEntry* pEntry, void* pContext);

class CSfxArchive {
public:
    CSfxArchive();
    virtual ~CSfxArchive();
    CSfxArchive(const CSfxArchive&) = delete;
    CSfxArchive& operator=(const CSfxArchive&) = delete;

    // Reads the directory from the executable (or from the file given to
    // SetArchivePath) and unpacks every entry below strDestFolder.
    int ExtractAll(CString strDestFolder, SfxProgressFn pfnProgress, void* pContext);

    int ReadDirectory(CString strArchivePath);
    int ExtractEntry(CFile* pArchive, int nIndex, CString strDestFolder);
    void CreateFolders(CString strPath);
    bool IsFolderCreated(CString strFolder);
    void AddCreatedFolder(CString strFolder);
    void ResetEntries();
    CString GetModulePath();
    CString EnsureTrailingBackslash(CString& strFolder);

    // Tools unpack or check another file than the running executable.
    void SetArchivePath(const CString& path) { m_strArchivePath = path; }
    CString GetArchivePath();
    // A tool that makes the installation folder its current folder passes
    // "." and takes a relative folder; the installer never does.
    void SetRelativeFolderAllowed(bool allowed) { m_bRelativeFolderAllowed = allowed; }
    // The installer keeps a record of what it installed in the folder
    // (install/SfxInstallRecord.h), for its removal; tools that only unpack
    // do not.
    void SetKeepInstallRecord(bool keep) { m_bKeepInstallRecord = keep; }
    // Threads that decode entries side by side; 0 (the default) is one per
    // core. The files, the log and the progress are the same whatever it is.
    void SetDecodeThreads(unsigned threads) { m_nDecodeThreads = threads; }
    // Called during long work; may be null.
    void SetPulse(SfxPulseFn pfnPulse, void* pContext)
    {
        m_pfnPulse = pfnPulse;
        m_pPulseContext = pContext;
    }

    int GetEntryCount() const { return m_nEntryCount; }
    const SfxEntry& GetEntry(int index) const { return m_entries[index]; }
    // Where the last ReadDirectory found the archive's end, and the
    // certificate table behind it (size 0: the file is not signed).
    int64_t GetArchiveEnd() const { return m_nArchiveEnd; }
    // Where the directory records begin (the end of the last payload in a
    // setup sfxpack wrote).
    int64_t GetDirectoryStart() const { return m_nDirectoryStart; }
    uint32_t GetCertificateTableOffset() const { return m_nTableOffset; }
    uint32_t GetCertificateTableSize() const { return m_nTableSize; }
    // The last ReadDirectory's records and extent, for the digests and the
    // installation's transaction.
    SfxDirectory GetDirectory() const { return {m_entries.data(), m_nEntryCount, m_nDirectoryStart, m_nArchiveEnd}; }
    // The file-error text of the last failure (empty when none); for tools.
    const CString& GetLastErrorText() const { return m_strLastError; }
    // What stopped the last ExtractAll: the file in use, the folder that
    // cannot be used, the path that is too long, the file that could not be
    // put back; and for SFX_ERR_NO_SPACE the bytes needed and available.
    const CString& GetProblemPath() const { return m_strProblemPath; }
    uint64_t GetSpaceNeeded() const { return m_nSpaceNeeded; }
    uint64_t GetSpaceAvailable() const { return m_nSpaceAvailable; }
    // SFX_ERR_DAMAGED from the digests: the first entry whose digest
    // differs, -1 for the directory (or no digest check failed); from
    // ReadDirectory: the entry whose name is refused, the reason in
    // GetLastErrorText.
    int GetDamagedEntry() const { return m_nDamagedEntry; }
    // False when the last ExtractAll ended before its first write: the
    // folder is untouched, and the user may change something and try again.
    bool HasWritten() const { return m_bWritten; }
    // The unpacked bytes this run has written so far, on every thread (the
    // files not yet in place included): how far a long entry has come.
    uint64_t DecodedBytes() const { return m_nDecodedBytes.load(std::memory_order_relaxed); }
    // False when a failed run could not put everything back; the next run
    // in that folder finishes the job.
    bool WasUndoneWhole() const { return m_bUndoneWhole; }

    // One element per directory record of the last ReadDirectory: as many
    // as the file holds (the format's 32-bit count), not a fixed table.
    std::vector<SfxEntry> m_entries;
    CTextStore m_names;  // the entries' names
    int m_nEntryCount = 0;

private:
    // ExtractAll's parts: what keep mode leaves alone, the checks made
    // before the first write, and the walk over the entries.
    bool IsEntryWritten(int index, bool keepDataMode, CStringArray& protectedFiles) const;
    bool IsProtected(int index) const;
    int CheckBeforeWriting(CSfxTransaction& run);
    // The walk over the entries, last record first, decoding ahead on the
    // other cores where there are any.
    int WalkEntries(CFile& archive, const CString& strDestFolder, const bool* writes, SfxProgressFn pfnProgress,
                    void* pContext);
    // Per entry written, whether no other entry written names its file.
    std::vector<bool> NamedOnce(const bool* writes) const;
    // One entry: its folders made and its change recorded (PrepareEntry),
    // decoded into NAME.zun, then put in place with the earlier file moved
    // aside, recorded and logged (PutInPlace).
    int UnpackEntry(CFile* pArchive, int nIndex, const CString& strDestFolder);
    int PrepareEntry(int nIndex, const CString& strDestFolder, bool rewriting);
    int PutInPlace(int nIndex, const CString& strDestFolder, const struct SfxDecodeOutcome& decoded, bool rewriting);
    bool IsRecordKept() const;
    unsigned DecodeThreads() const;  // as set, or one per core
    int Undo(int result, CSfxTransaction& run);
    bool Pulse();
    // Keeps the text of a failure for tools, and puts it in the run's log
    // with the system's code and words for it (osError 0: none).
    void Failed(const CString& text, long osError);

    CString m_strArchivePath;
    CString m_strLastError;
    CString m_strProblemPath;
    uint64_t m_nSpaceNeeded = 0;
    uint64_t m_nSpaceAvailable = 0;
    int m_nDamagedEntry = -1;
    bool m_bWritten = false;
    bool m_bUndoneWhole = true;
    bool m_bRelativeFolderAllowed = false;
    SfxPulseFn m_pfnPulse = nullptr;
    void* m_pPulseContext = nullptr;
    // The running ExtractAll's transaction and its record of changes, or null.
    CSfxTransaction* m_pRun = nullptr;
    CSfxUndo* m_pUndo = nullptr;
    bool m_bKeepInstallRecord = false;
    unsigned m_nDecodeThreads = 0;
    std::atomic<uint64_t> m_nDecodedBytes{0};
    int64_t m_nArchiveEnd = 0;
    int64_t m_nDirectoryStart = 0;
    uint32_t m_nTableOffset = 0;
    uint32_t m_nTableSize = 0;
};


// True when an element of the list equals the string byte for byte.
bool IsInStringList(CStringArray& list, CString str);
