// verify: decode every entry with the installer's own reader and codec,
// writing nothing; with --against, compare each with its source file.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "BuildPlan.h"
#include "Commands.h"
#include "Help.h"
#include "HostText.h"
#include "InstallerFile.h"
#include "Tool.h"
#include "archive/SfxLayout.h"

namespace fs = std::filesystem;

namespace sfxpack {

namespace {

// The files of the folder that verify compares with, by the installed name
// each would have in a build, and what a build would refuse.
struct SourceFolder {
    // Keyed by the installed name in GBK, that is the stored name without its suffix. A second
    // file with the same GBK name replaces the first.
    std::map<std::string, fs::path> files;  // GBK installed name -> host path
    // Refused files are not compared; each is reported at the end as not in the installer, with
    // the reason.
    std::vector<PlanProblem> refused;
};

// False, with the folders that cannot be read, when the walk is not whole.
bool ReadSourceFolder(const fs::path& folder, SourceFolder* source, std::vector<PlanProblem>* problems)
{
    // A path that is not a folder gives one problem and false, without walking.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        problems->push_back({Printable(folder), "not a folder"});
        return false;
    }
    return WalkFolder(folder, [source](const WalkItem& item) {
        // True is returned only for a folder that is not a link; a link to a folder goes through
        // RefusalOf like any other item.
        if (item.type == fs::file_type::directory && !item.isLink)
            return true;
        std::string gbk;
        const std::string reason = RefusalOf(item, &gbk);
        if (!reason.empty())
            source->refused.push_back({Printable(item.path), reason});
        else
            source->files[gbk] = item.path;
        return false;
    }, problems);
}

// Compares decoded bytes with a file as they come, and stops at the first
// byte that differs.
class CompareSink : public EntrySink {
public:
    // The caller opens and closes the source file; the sink only reads it.
    CompareSink(DecodeProgress* progress, FILE* source) : EntrySink(progress), m_source(source) {}
    bool Differs() const { return m_differs; }
    bool ReadFailed() const { return m_readFailed; }
    // After a whole decode: the file has no byte beyond those compared.
    bool SourceEnded() { return std::fgetc(m_source) == EOF && !std::ferror(m_source); }

protected:
    // Compares in pieces of at most the 16 KiB buffer. A short read is a read failure when the
    // stream reports an error, and otherwise means the file ends early, which counts as a
    // difference. Returns false at the first failure or mismatch.
    bool Take(const unsigned char* data, size_t size) override
    {
        while (size > 0) {
            const size_t n = size < sizeof m_buffer ? size : sizeof m_buffer;
            if (std::fread(m_buffer, 1, n, m_source) != n) {
                (std::ferror(m_source) ? m_readFailed : m_differs) = true;
                return false;
            }
            if (std::memcmp(m_buffer, data, n) != 0) {
                m_differs = true;
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

private:
    FILE* m_source;
    unsigned char m_buffer[1 << 14];
    bool m_differs = false;
    bool m_readFailed = false;
};

// Every status other than a read error is reported as data that does not decode whole.
const char* DecodeFailureText(CLzariCodec::Status status)
{
    return status == CLzariCodec::STATUS_READ_ERROR ? "cannot read the installer"
                                                    : "the packed data does not decode whole (cut short or damaged)";
}

}  // namespace

// Reads the --against folder, opens the installer, checks the digests and then the PE checksum
// (each stops the run at its first failure), decodes the entries, and then reports folder files
// that no entry matched. Returns EXIT_USAGE, EXIT_DATA, the interrupt code or EXIT_OK.
int RunVerify(const std::vector<std::string>& argv)
{
    if (WantsHelp(argv))
        return ShowHelp("verify");
    Args args;
    if (!ParseArgs(argv, {"-v"}, {"--against"}, &args))
        return EXIT_USAGE;
    if (args.words.size() != 1) {
        Error(UsageLine("verify"));
        return EXIT_USAGE;
    }
    const fs::path setup = fs::u8path(args.words[0]);
    const bool against = args.Has("--against");
    // Used only when --against was given.
    const fs::path folder = fs::u8path(args.Value("--against"));

    // The folder is read whole before anything is compared: a part the walk
    // cannot read is the one failure reported.
    SourceFolder source;
    // The folder is read before the installer is opened, so an unreadable folder fails the run
    // before any decoding.
    if (against) {
        std::vector<PlanProblem> problems;
        if (!ReadSourceFolder(folder, &source, &problems)) {
            for (const PlanProblem& p : problems)
                Error(p.file + ": " + p.message);
            return EXIT_DATA;
        }
    }
    InstallerFile installer;
    std::string error;
    if (!installer.Open(setup, &error)) {
        Error(error);
        return EXIT_DATA;
    }
    const std::vector<ListedEntry>& entries = installer.Entries();

    // What will be decoded. Alone, each distinct stream once: entries that
    // share a payload share its verdict. Against a folder, each entry whose
    // file has its length; another length is a difference found unread.
    struct Plan {
        // Points into source.files, whose map nodes stay in place, so the pointer stays valid. It
        // stays null when the folder has no file of that name.
        const fs::path* file = nullptr;
        // -1 when there is no such file or its size cannot be read.
        int64_t fileSize = -1;
        // The index of the first entry with the same offset and packed size, the only one of the
        // stream that is decoded.
        int firstOfStream = -1;
    };
    std::vector<Plan> plans(entries.size());
    std::map<std::pair<uint32_t, uint32_t>, int> streams;
    DecodeProgress progress;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ListedEntry& e = entries[i];
        // Negative or zero unpacked sizes count as no bytes in the progress totals.
        const uint64_t unpacked = e.unpackedSize > 0 ? static_cast<uint64_t>(e.unpackedSize) : 0;
        if (against) {
            const std::string& stored = e.storedName;
            // Drops the SFX_NAME_SUFFIX_LENGTH bytes of the suffix to get the installed name that
            // the folder map is keyed by.
            const auto found = source.files.find(stored.substr(0, stored.size() - SFX_NAME_SUFFIX_LENGTH));
            if (found == source.files.end())
                continue;
            plans[i].file = &found->second;
            std::error_code ec;
            const uintmax_t size = fs::file_size(found->second, ec);
            plans[i].fileSize = ec ? -1 : static_cast<int64_t>(size);
            // Only entries whose file has the same length are decoded, so only they count toward
            // the progress totals.
            if (plans[i].fileSize == e.unpackedSize) {
                ++progress.entriesTotal;
                progress.bytesTotal += unpacked;
            }
        } else {
            // emplace keeps the first index for a key. If entries 2 and 5 share an offset and
            // packed size, entry 5 gets firstOfStream 2 and adds nothing to the totals.
            const auto [it, fresh] = streams.emplace(std::make_pair(e.offset, e.packedSize), static_cast<int>(i));
            plans[i].firstOfStream = it->second;
            if (fresh) {
                ++progress.entriesTotal;
                progress.bytesTotal += unpacked;
            }
        }
    }
    const uint64_t total = UnpackedTotal(entries);
    // The note on distinct streams is added only without --against and only when shared streams
    // make the decode smaller than the whole.
    AnnounceIfLarge(setup, entries.size(), total,
                    !against && progress.bytesTotal < total
                        ? ", " + FormatBytes(progress.bytesTotal) + " of it in " +
                              std::to_string(progress.entriesTotal) + " distinct stream(s)"
                        : std::string());

    // Interrupts are caught from the digest check through the end of the decoding.
    InterruptGuard interruptible;
    // The digests first: they find any changed byte behind the image, also
    // one that still decodes, and name the entry it belongs to.
    int badEntry = -1;
    const int digests = installer.CheckDigests(&badEntry);
    if (digests == SFX_ERR_CANCELLED) {
        Error("interrupted; nothing written");
        return InterruptExitCode();
    }
    if (digests != SFX_OK) {
        // Any failure other than SFX_ERR_DAMAGED is reported as a read error.
        if (digests != SFX_ERR_DAMAGED)
            Error(Printable(setup) + ": cannot read the installer");
        else if (badEntry >= 0)
        {
            const std::string& stored = entries[static_cast<size_t>(badEntry)].storedName;
            Error(Printable(setup) + ": " + Utf8FromGbk(stored.substr(0, stored.size() - SFX_NAME_SUFFIX_LENGTH)) +
                  ": the packed bytes differ from their digest; the installer is damaged");
        }
        else if (installer.Digests().state == SFX_DIGESTS_DAMAGED)
            Error(Printable(setup) + ": the digest section is damaged");
        else
            Error(Printable(setup) + ": the directory differs from its digest; the installer is damaged");
        // A digest failure is the only problem reported; no entry is decoded.
        Error(Printable(setup) + ": 1 problem(s)");
        return EXIT_DATA;
    }
    // The image's CheckSum: a changed byte in front of the archive, which
    // the digests do not cover (tampering is the signature's to answer).
    const InstallerFile::ImageChecksum checksum = installer.CheckImageChecksum();
    // Any other checksum result lets the run go on.
    if (checksum == InstallerFile::CHECKSUM_DIFFERS || checksum == InstallerFile::CHECKSUM_UNREADABLE) {
        Error(Printable(setup) + (checksum == InstallerFile::CHECKSUM_DIFFERS
                                      ? ": the image's PE checksum differs from its bytes; the installer is damaged"
                                      : ": cannot read the installer"));
        Error(Printable(setup) + ": 1 problem(s)");
        return EXIT_DATA;
    }
    ProgressLine line(true);
    progress.line = &line;
    // Verdicts start as OK and are filled only without --against; later entries of a stream copy
    // the first one's verdict.
    std::vector<CLzariCodec::Status> verdicts(entries.size(), CLzariCodec::STATUS_OK);
    std::set<std::string> matched;
    int problems = 0;
    // The progress line is cleared first so that the message does not mix with it, and each
    // message counts as one problem.
    const auto report = [&](const std::string& message) {
        line.Clear();
        Error(message);
        ++problems;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const ListedEntry& e = entries[i];
        const std::string& stored = e.storedName;
        const std::string installed = stored.substr(0, stored.size() - SFX_NAME_SUFFIX_LENGTH);
        const std::string shown = Printable(setup) + ": " + Utf8FromGbk(installed);
        bool interrupted = false;
        if (against) {
            const Plan& plan = plans[i];
            if (!plan.file) {
                report(Utf8FromGbk(installed) + ": not in " + Printable(folder));
                continue;
            }
            // Recorded even when the contents differ, so that the file is not also reported as
            // missing from the installer.
            matched.insert(installed);
            const std::string file = Printable(*plan.file);
            // errno is reset so that the message shows the open's own error, with EIO used when
            // none was set. The file is opened only when its length matches.
            errno = 0;
            FILE* in = plan.fileSize == e.unpackedSize ? OpenHostFile(*plan.file, "rb") : nullptr;
            if (plan.fileSize < 0 || (plan.fileSize == e.unpackedSize && !in)) {
                report(file + ": cannot read: " + std::strerror(errno ? errno : EIO));
            } else if (plan.fileSize != e.unpackedSize) {
                report(Utf8FromGbk(installed) + ": differs from " + file + " (" + std::to_string(e.unpackedSize) +
                       " bytes in the installer, " + std::to_string(plan.fileSize) + " in the folder)");
            } else {
                CompareSink sink(&progress, in);
                const CLzariCodec::Status status = installer.Decode(e, &sink);
                interrupted = sink.WasInterrupted();
                // An interrupted decode reports nothing here; the check below ends the run.
                if (interrupted)
                    ;
                else if (sink.ReadFailed())
                    report(file + ": cannot read: " + std::strerror(EIO));
                else if (sink.Differs() || (status == CLzariCodec::STATUS_OK && !sink.SourceEnded()))
                    report(Utf8FromGbk(installed) + ": differs from " + file);
                else if (status != CLzariCodec::STATUS_OK)
                    report(shown + ": " + DecodeFailureText(status));
                // Counted for each decoded entry, whatever its result.
                ++progress.entriesDone;
            }
            if (in)
                std::fclose(in);
        } else if (plans[i].firstOfStream == static_cast<int>(i)) {
            EntrySink sink(&progress);
            verdicts[i] = installer.Decode(e, &sink);
            interrupted = sink.WasInterrupted();
            ++progress.entriesDone;
        } else {
            // The first entry of the stream has a lower index, so its verdict is already set.
            verdicts[i] = verdicts[static_cast<size_t>(plans[i].firstOfStream)];
        }
        if (interrupted) {
            line.Clear();
            Error("interrupted; nothing written");
            return InterruptExitCode();
        }
        // Each entry that shares a bad stream gets its own report.
        if (!against && verdicts[i] != CLzariCodec::STATUS_OK)
            report(shown + ": " + DecodeFailureText(verdicts[i]));
        if (args.Has("-v")) {
            line.Clear();
            std::printf("%4zu/%zu  %s\n", i + 1, entries.size(), Utf8FromGbk(stored).c_str());
            std::fflush(stdout);
        }
    }
    line.Clear();
    // Every file of the folder must be in the installer.
    for (const auto& [installed, path] : source.files)
        if (!matched.count(installed))
            report(Printable(path) + ": not in the installer");
    for (const PlanProblem& p : source.refused)
        report(p.file + ": not in the installer (" + p.message + ")");
    // The total covers entries and folder files together.
    if (problems) {
        Error(Printable(setup) + ": " + std::to_string(problems) + " problem(s)");
        return EXIT_DATA;
    }
    std::printf("%s: %zu entries decode whole%s\n", Printable(setup).c_str(), entries.size(), against ? " and match" : "");
    // Only SFX_DIGESTS_PRESENT counts here; every other state prints "no digests".
    if (installer.Digests().state == SFX_DIGESTS_PRESENT)
        std::printf("digests of the %zu entries and of the directory match\n", entries.size());
    else
        std::printf("no digests\n");
    // Only a matching checksum is named; every other result that reaches this point prints "no PE
    // checksum".
    std::printf("%s\n", checksum == InstallerFile::CHECKSUM_MATCHES ? "PE checksum matches" : "no PE checksum");
    std::printf("%s\n", SignatureText(installer.CertificateTableSize()).c_str());
    return EXIT_OK;
}

}  // namespace sfxpack
