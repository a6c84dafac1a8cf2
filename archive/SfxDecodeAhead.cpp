#include "archive/SfxDecodeAhead.h"

#include <algorithm>
#include <chrono>

#include "framework/FileSystem.h"
#include "install/SfxUndo.h"

namespace {
// Entries decoded ahead per thread: one being decoded, one waiting for the
// walk, so that a thread that finishes finds its next entry at once.
constexpr size_t kAheadPerThread = 2;
constexpr unsigned kMostThreads = 16;
constexpr auto kPulseEvery = std::chrono::milliseconds(50);
}  // namespace

CSfxDecodeAhead::CSfxDecodeAhead(const CString& archivePath, unsigned workers, bool wantDigest,
                                 std::atomic<uint64_t>* pDecoded)
    : m_archivePath(archivePath), m_bWantDigest(wantDigest), m_pDecoded(pDecoded), m_nAhead(kAheadPerThread * std::max(1u, workers))
{
    for (unsigned i = 0; i < std::max(1u, workers); ++i)
        m_threads.emplace_back(&CSfxDecodeAhead::Work, this);
}

CSfxDecodeAhead::~CSfxDecodeAhead() { Stop(); }

unsigned CSfxDecodeAhead::ThreadsForThisMachine()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(kMostThreads, std::max(1u, cores));
}

size_t CSfxDecodeAhead::Room() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStop || m_nOutstanding >= m_nAhead ? 0 : m_nAhead - m_nOutstanding;
}

void CSfxDecodeAhead::Submit(int index, const SfxEntry& entry, const CString& tempPath)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(Job{index, entry, tempPath});
        ++m_nOutstanding;
    }
    m_jobReady.notify_one();
}

bool CSfxDecodeAhead::KeepGoing(void* pContext) { return !static_cast<CSfxDecodeAhead*>(pContext)->m_bStop; }

void CSfxDecodeAhead::Work()
{
    // Each thread reads the archive through a handle of its own: no seek of
    // one moves another's position.
    CFile archive;
    CFileException openError;
    const bool opened = archive.Open(m_archivePath, CFile::modeRead | CFile::shareDenyWrite, &openError);
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_bStop || !m_jobs.empty(); });
            if (m_bStop)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        SfxDecodeOutcome outcome;
        if (opened) {
            outcome = SfxDecodeEntry(archive, job.entry, job.tempPath, m_bWantDigest, &CSfxDecodeAhead::KeepGoing, this,
                                     m_pDecoded);
        } else {
            outcome.result = SFX_ERR_REOPEN_SELF;
            outcome.errorText = openError.GetErrorText();
            outcome.osError = openError.m_lOsError;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done[job.index] = Done{job.tempPath, std::move(outcome)};
        }
        m_outcomeReady.notify_all();
    }
}

SfxDecodeOutcome CSfxDecodeAhead::Take(int index, SfxPulseFn pfnPulse, void* pContext)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_mutex);
    auto nextPulse = Clock::now() + kPulseEvery;
    for (;;) {
        const auto found = m_done.find(index);
        if (found != m_done.end()) {
            SfxDecodeOutcome outcome = std::move(found->second.outcome);
            m_done.erase(found);
            --m_nOutstanding;
            return outcome;
        }
        if (m_bStop)
            break;
        // Other entries finishing wake this wait too: the pulse goes by the
        // clock, not by the wake-ups.
        m_outcomeReady.wait_until(lock, nextPulse);
        if (pfnPulse && Clock::now() >= nextPulse) {
            // The caller's window answers here, without holding up the threads.
            lock.unlock();
            const bool goOn = pfnPulse(pContext);
            lock.lock();
            if (!goOn)
                break;
            nextPulse = Clock::now() + kPulseEvery;
        }
    }
    lock.unlock();
    Stop();
    SfxDecodeOutcome cancelled;
    cancelled.result = SFX_ERR_CANCELLED;
    return cancelled;
}

void CSfxDecodeAhead::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_jobReady.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    // A file decoded whole and never taken was not moved into place: the walk
    // has stopped, and nothing may stay of it. A failed one removed its own.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& done : m_done)
        if (done.second.outcome.result == SFX_OK)
            FsDeleteFile(CSfxUndo::NewPath(CSfxUndo::FinalPath(done.second.tempPath)));
    m_done.clear();
    m_jobs.clear();
    m_nOutstanding = 0;
}
