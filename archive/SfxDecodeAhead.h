// CSfxDecodeAhead: a few threads that decode entries ahead of the walk,
// each entry into its own NAME.zun, each thread with its own handle on the
// archive.
//
// Entries are independent streams, so their decoding is the one part of a
// run that can use every core. Everything else stays with the walk on the
// calling thread: it makes an entry's folders and records its change before
// it submits the entry, and it takes the outcomes in its own order before it
// moves each file into place, logs it and reports progress. So the journal,
// the commit, the log and the progress bar read as they would with one
// thread. Nothing here decides, records or logs.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/SfxEntryDecode.h"

class CSfxDecodeAhead {
public:
    // workers: the threads to start (at least 1). wantDigest: each outcome
    // carries the installed content's digest. pDecoded: where the threads
    // count the unpacked bytes they write (or null).
    CSfxDecodeAhead(const CString& archivePath, unsigned workers, bool wantDigest,
                    std::atomic<uint64_t>* pDecoded = nullptr);
    // Stops, as Stop does.
    ~CSfxDecodeAhead();
    CSfxDecodeAhead(const CSfxDecodeAhead&) = delete;
    CSfxDecodeAhead& operator=(const CSfxDecodeAhead&) = delete;

    // How many more entries may be submitted: enough ahead that no thread
    // waits for the walk, few enough that little is lost to a failure.
    size_t Room() const;
    // tempPath: the installation folder and the stored name, as the walk
    // recorded it. An entry is submitted once; no two entries in flight
    // may name the same file.
    void Submit(int index, const SfxEntry& entry, const CString& tempPath);
    // The outcome of a submitted entry, once it is decoded. While it waits,
    // pfnPulse is called at least every 50 ms; when the pulse asks to stop,
    // everything stops (see Stop) and the outcome is SFX_ERR_CANCELLED.
    SfxDecodeOutcome Take(int index, SfxPulseFn pfnPulse, void* pContext);
    // Cancels the work in flight and waits for the threads; removes the
    // NAME.zun of every entry decoded and not taken, so that what the walk
    // did not take leaves nothing behind. Idempotent.
    void Stop();

    // The threads to use on this machine: one per core, at most 16.
    static unsigned ThreadsForThisMachine();

private:
    struct Job {
        int index;
        SfxEntry entry;
        CString tempPath;
    };
    struct Done {
        CString tempPath;
        SfxDecodeOutcome outcome;
    };
    void Work();
    static bool KeepGoing(void* pContext);

    const CString m_archivePath;
    const bool m_bWantDigest;
    std::atomic<uint64_t>* const m_pDecoded;
    const size_t m_nAhead;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_outcomeReady;
    std::deque<Job> m_jobs;        // submitted, not started
    std::map<int, Done> m_done;    // decoded (or failed), not taken
    size_t m_nOutstanding = 0;     // submitted, not taken
    std::vector<std::thread> m_threads;
};
