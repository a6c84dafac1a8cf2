/*
 * Holds the command-line tool's shared plumbing: the interrupt flag, the progress line, option
 * parsing, and the output file that is written aside and then renamed into place. A signal handler
 * sets two atomics, and every long loop in the tool polls Interrupted rather than being woken.
 * OutputFile writes to OUT.sfxpack-PID.tmp beside the final path and renames it over that path in
 * Commit; if it is destroyed uncommitted, the temporary file is removed. RemoveStaleTemporaries
 * clears temporary files with that same pattern when the build that named them no longer runs.
 * ParseArgs fills Args, which Has, Value and ParseJobs then query.
 */
#include "Tool.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "Host.h"
#include "HostText.h"
#include "framework/Mbcs.h"

namespace fs = std::filesystem;

namespace sfxpack {

namespace {

// Set by a signal handler or the console's control thread and read by every
// thread; a lock-free atomic is safe in both.
std::atomic<bool> g_interrupted{false};
// The signal that caused the interrupt, kept so that the exit code can reflect it; it stays 0
// until a handler runs.
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag is set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the signal number is set from a signal handler");

void OnInterrupt(int signalNumber)
{
    // The number is stored before the flag, so a thread that sees the flag set also finds the
    // signal recorded.
    g_signal = signalNumber;
    g_interrupted = true;
}

}  // namespace

InterruptGuard::InterruptGuard()
{
    // Both flags are cleared before the handler is installed, so a guard never inherits an
    // interrupt from an earlier run.
    g_interrupted = false;
    g_signal = 0;
    host::CatchInterrupts(OnInterrupt);
}

InterruptGuard::~InterruptGuard() { host::ReleaseInterrupts(); }

bool Interrupted() { return g_interrupted; }

int InterruptExitCode() { return InterruptExitCode(g_signal); }

int InterruptExitCode(int signalNumber) { return host::InterruptExitCode(signalNumber); }

bool StderrIsTerminal() { return host::IsTerminal(stderr); }

ProgressLine::ProgressLine(bool enabled)
    : m_enabled(enabled), m_terminal(StderrIsTerminal()), m_start(std::chrono::steady_clock::now())
{
}

void ProgressLine::Show(size_t entriesDone, size_t entriesTotal, uint64_t bytesDone, uint64_t bytesTotal)
{
    if (!m_enabled)
        return;
    // When stderr is not a terminal, a full line is printed at most once every five seconds, and
    // the final call, where all entries are done, prints nothing.
    if (!m_terminal) {
        const double elapsed = Seconds();
        if (elapsed - m_lastDrawn < 5.0 || entriesDone == entriesTotal)
            return;
        m_lastDrawn = elapsed;
        // The rate is the bytes done over the whole elapsed time, not over the last interval.
        const double rate = elapsed > 0 ? static_cast<double>(bytesDone) / elapsed : 0;
        std::fprintf(stderr, "sfxpack: %zu/%zu entries, %s of %s, %s/s\n", entriesDone, entriesTotal,
                     FormatBytes(bytesDone).c_str(), FormatBytes(bytesTotal).c_str(),
                     FormatBytes(static_cast<uint64_t>(rate)).c_str());
        std::fflush(stderr);
        return;
    }
    // A few redraws a second are enough for the eye.
    const double elapsed = Seconds();
    // Redraws closer than 0.1 s apart are skipped, except the final one. Between 0.1 s and 1 s, a
    // redraw happens only when the entry count has changed.
    if (m_shown && elapsed - m_lastDrawn < 0.1 && entriesDone != entriesTotal)
        return;
    if (m_shown && entriesDone == m_lastDone && elapsed - m_lastDrawn < 1.0)
        return;
    m_lastDrawn = elapsed;
    m_lastDone = entriesDone;
    char eta[32] = "--:--";
    // The remaining time assumes the rate seen so far holds. With 10 s elapsed and 25 MiB of 100
    // MiB done, left = 10 * 75 / 25 = 30 s, shown as "0:30". It stays "--:--" in the first half
    // second, before any bytes, and once all are done.
    if (bytesDone > 0 && bytesDone < bytesTotal && elapsed > 0.5) {
        const double left = elapsed * static_cast<double>(bytesTotal - bytesDone) / static_cast<double>(bytesDone);
        const unsigned long s = static_cast<unsigned long>(left + 0.5);
        std::snprintf(eta, sizeof eta, "%lu:%02lu", s / 60, s % 60);
    }
    const int width = 24;
    // With 25 MiB of 100 MiB done, 24 * 0.25 gives 6 '#' followed by 18 '.'; a total of 0 shows a
    // full bar.
    const int filled = bytesTotal ? static_cast<int>(width * static_cast<double>(bytesDone) / static_cast<double>(bytesTotal)) : width;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu entries  %s / %s  ETA %s   ", bar.c_str(), entriesDone, entriesTotal,
                 FormatBytes(bytesDone).c_str(), FormatBytes(bytesTotal).c_str(), eta);
    std::fflush(stderr);
    m_shown = true;
}

void ProgressLine::Phase(const std::string& text)
{
    // Phase lines go only to a non-terminal stderr, where they do not break into the redrawn line.
    if (!m_enabled || m_terminal)
        return;
    std::fprintf(stderr, "sfxpack: %s\n", AfxEscapeControls(text).c_str());
    std::fflush(stderr);
}

void ProgressLine::Clear()
{
    if (m_shown) {
        // Seventy-eight spaces between two carriage returns blank the progress line and leave the
        // cursor at its start for the next message.
        std::fprintf(stderr, "\r%78s\r", "");
        std::fflush(stderr);
        m_shown = false;
    }
}

double ProgressLine::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

// Messages are passed through AfxEscapeControls, so control characters in a file name cannot
// disturb the terminal.
void Error(const std::string& message) { std::fprintf(stderr, "sfxpack: %s\n", AfxEscapeControls(message).c_str()); }

void Warning(const std::string& message)
{
    std::fprintf(stderr, "sfxpack: warning: %s\n", AfxEscapeControls(message).c_str());
}

bool Args::Has(const std::string& name) const
{
    // The first option with that name wins. ParseArgs refuses a valued option given twice, but a
    // flag may be stored more than once.
    for (const auto& o : options)
        if (o.first == name)
            return true;
    return false;
}

std::string Args::Value(const std::string& name) const
{
    for (const auto& o : options)
        if (o.first == name)
            return o.second;
    return std::string();
}

bool ParseJobs(const Args& args, unsigned* threads)
{
    if (args.Has("-j") && args.Has("--jobs")) {
        Error("-j and --jobs are one option, given twice");
        return false;
    }
    if (!args.Has("-j") && !args.Has("--jobs"))
        return true;
    const std::string text = args.Has("-j") ? args.Value("-j") : args.Value("--jobs");
    // Only one to three decimal digits are accepted: "08" gives 8, while "0", "1000", "+4" and ""
    // give 0 and so the error below.
    const unsigned long n = text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos
                                ? 0
                                : std::strtoul(text.c_str(), nullptr, 10);
    if (n < 1 || n > 256) {
        Error("-j takes a number of threads from 1 to 256");
        return false;
    }
    *threads = static_cast<unsigned>(n);
    return true;
}

bool ParseArgs(const std::vector<std::string>& argv, const std::vector<std::string>& flags,
               const std::vector<std::string>& withValue, Args* args)
{
    const auto contains = [](const std::vector<std::string>& list, const std::string& s) {
        for (const auto& x : list)
            if (x == s)
                return true;
        return false;
    };
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // A lone "-" and any word not starting with '-' are kept as words, in order.
        if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::string name = a;
            std::string value;
            const size_t eq = a.find('=');
            // Only a long option takes "=value": "--jobs=4" gives name "--jobs" and value "4",
            // whereas "-j=4" stays a single unknown name.
            bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
            if (inlineValue) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            } else if (a[1] != '-' && a.size() > 2 && contains(withValue, a.substr(0, 2))) {
                // A short option with its value attached, as make and xz take it: -j2.
                name = a.substr(0, 2);
                value = a.substr(2);
                inlineValue = true;
            }
            // A flag written with "=value" is not taken as a flag; unless the same name also takes
            // a value, it is rejected as unknown.
            if (contains(flags, name) && !inlineValue) {
                args->options.push_back({name, ""});
            } else if (contains(withValue, name)) {
                if (!inlineValue) {
                    if (i + 1 >= argv.size()) {
                        Error("option " + name + " needs a value");
                        return false;
                    }
                    // The value is the next argument whatever it looks like, so "-j -v" gives -j
                    // the value "-v".
                    value = argv[++i];
                }
                // Given twice, one of the two would be dropped without a word.
                if (args->Has(name)) {
                    Error("option " + name + " is given twice");
                    return false;
                }
                args->options.push_back({name, value});
            } else {
                Error("unknown option " + a);
                return false;
            }
        } else {
            args->words.push_back(a);
        }
    }
    return true;
}

namespace {

// The file a path names once its links are followed (a dangling link names
// the file it would create).
fs::path FollowLinks(fs::path path)
{
    std::error_code ec;
    // The loop stops after 40 hops or at the first link that cannot be read, and returns the path
    // reached so far. A relative target is resolved against the link's own directory.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hop) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

}  // namespace

void RemoveStaleTemporaries(const fs::path& outPath)
{
    // Both the given name and the file its links lead to are scanned, since OutputFile names its
    // temporary file after the followed path. When the two are the same, the second pass finds
    // nothing left to remove.
    for (const fs::path& out : {outPath, FollowLinks(outPath)}) {
        const std::string prefix = out.filename().u8string() + ".sfxpack-";
        std::error_code ec;
        for (fs::directory_iterator it(out.parent_path().empty() ? fs::path(".") : out.parent_path(), ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().u8string();
            // The name must carry the prefix, at least one further character and the ".tmp"
            // ending, so "OUT.sfxpack-.tmp" is passed over.
            if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 5 ||
                name.compare(name.size() - 4, 4, ".tmp") != 0)
                continue;
            // OUT.sfxpack-PID.tmp or OUT.sfxpack-PID-N.tmp, of a build that no longer runs.
            const std::string rest = name.substr(prefix.size());
            const size_t digits = rest.find_first_not_of("0123456789");
            // For "setup.exe.sfxpack-123-4.tmp", rest is "123-4.tmp", digits is 3 and rest[3] is
            // '-', so the pid is 123. A name without a leading number, or with something other
            // than '.' or '-' after it, is skipped.
            if (digits == 0 || digits == std::string::npos || (rest[digits] != '.' && rest[digits] != '-'))
                continue;
            const unsigned long pid = std::strtoul(rest.substr(0, digits).c_str(), nullptr, 10);
            std::error_code removed;
            // A file is removed only when its pid is not this process, that process is not
            // running, and the name itself is a regular file rather than a link.
            if (pid != host::ProcessId() && !host::ProcessRuns(pid) && fs::is_regular_file(fs::symlink_status(it->path())) &&
                fs::remove(it->path(), removed))
                Error("removed " + Printable(it->path()) + ", left by a build that did not finish");
        }
    }
}

bool CheckOutputPath(const fs::path& path, std::string* why)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(FollowLinks(path), ec);
    // A path that does not exist, or whose status cannot be read, is allowed here, leaving any
    // failure to the open that follows.
    if (ec || !fs::exists(st) || fs::is_regular_file(st))
        return true;
    *why = "is not a regular file (a device, a FIFO or a folder), which the output would destroy; name a file";
    return false;
}

OutputFile::OutputFile(const fs::path& givenPath) : m_finalPath(FollowLinks(givenPath))
{
    // A link is followed: the file it names is written, the link stays.
    const fs::path& finalPath = m_finalPath;
    const unsigned long pid = host::ProcessId();
    m_tempPath = finalPath;
    // The name "OUT.sfxpack-PID.tmp" matches the pattern RemoveStaleTemporaries looks for.
    m_tempPath += ".sfxpack-" + std::to_string(pid) + ".tmp";
}

OutputFile::~OutputFile()
{
    if (!m_committed)
        Discard();
}

bool OutputFile::Open()
{
    // "wb" creates the temporary file, or empties one left from an earlier run in the same
    // process.
    m_stream = OpenHostFile(m_tempPath, "wb");
    return m_stream != nullptr;
}

int64_t OutputFile::Position() { return host::Tell(m_stream); }

bool OutputFile::Write(const void* data, size_t size)
{
    // A zero-length write succeeds without touching the stream.
    return size == 0 || std::fwrite(data, 1, size, m_stream) == size;
}

bool OutputFile::Commit(std::string* error)
{
    const bool flushed = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
    // errno is saved after the flush because fclose may change it; when the flush succeeded, the
    // error from the close is reported instead.
    const int savedErrno = errno;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (!flushed || !closed) {
        *error = Printable(m_finalPath) + ": cannot write: " + std::strerror(flushed ? errno : savedErrno);
        Discard();
        return false;
    }
    std::error_code ec;
    // The file replaced keeps its mode (an installer made executable for
    // the group stays so).
    const fs::file_status replaced = fs::status(m_finalPath, ec);
    if (!ec && fs::is_regular_file(replaced))
        fs::permissions(m_tempPath, replaced.permissions(), ec);
    ec.clear();
    // The rename puts the finished file in place in one step, so the final path is never seen half
    // written.
    fs::rename(m_tempPath, m_finalPath, ec);
    if (ec) {
        *error = Printable(m_finalPath) + ": cannot create: " + ec.message();
        Discard();
        return false;
    }
    m_committed = true;
    return true;
}

void OutputFile::Discard()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    std::error_code ec;
    // Removal errors are ignored, so Discard is harmless when no temporary file exists.
    fs::remove(m_tempPath, ec);
}

bool ReadWholeFile(const fs::path& path, std::string* bytes)
{
    FILE* f = OpenHostFile(path, "rb");
    if (!f)
        return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->append(buffer, n);
    // A read error still leaves the bytes already read in *bytes, but the result is false.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string FormatBytes(uint64_t bytes)
{
    char text[64];
    // The largest unit that leaves a number of at least 1 ("8.2 MiB", not
    // "8398.4 KiB").
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024ull * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else if (bytes < 1024ull * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return text;
}

}  // namespace sfxpack
