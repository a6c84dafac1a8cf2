// build: a copy of the stub with the archive of a folder appended.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BuildPlan.h"
#include "Commands.h"
#include "Help.h"
#include "Host.h"
#include "HostText.h"
#include "PackEntries.h"
#include "Tool.h"
#include "archive/SfxArchiveWriter.h"
#include "archive/SfxDigest.h"
#include "archive/SfxLayout.h"
#include "archive/SfxSignature.h"
#include "archive/SfxVersion.h"
#include "framework/FileSystem.h"


namespace fs = std::filesystem;

namespace sfxpack {

namespace {

// True when the canonical path lies below the canonical folder by their
// spelling (links and ".." resolved).
bool IsBelowBySpelling(const fs::path& path, const fs::path& folder)
{
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        return false;
    const fs::path relative = path.lexically_relative(f);
    return !relative.empty() && *relative.begin() != "..";
}

// True when path lies below folder: one of the folders above it is that
// folder as the file system sees it (FsIsSameFolder), so that another
// spelling of it (letters that Windows folds, a link) counts too. A folder
// the installer's code page cannot name (a Linux name outside GBK) is
// compared by its spelling instead.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        return false;
    CString folderText;
    if (!AnsiFromHost(fs::absolute(folder, ec), &folderText) || ec)
        return IsBelowBySpelling(p, folder);
    for (fs::path above = p.parent_path(); !above.empty(); above = above.parent_path()) {
        CString aboveText;
        if (AnsiFromHost(above, &aboveText) && FsIsSameFolder(aboveText, folderText))
            return true;
        if (above == above.root_path())
            break;
    }
    return false;
}

}  // namespace

int RunBuild(const std::vector<std::string>& argv)
{
    if (WantsHelp(argv))
        return ShowHelp("build");
    Args args;
    if (!ParseArgs(argv, {"--quiet", "-q"}, {"--stub", "--from", "-o", "-j", "--jobs", "--max-path-folder", "--version"},
                   &args))
        return EXIT_USAGE;
    if (!args.words.empty() || !args.Has("--stub") || !args.Has("--from") || !args.Has("-o")) {
        Error(UsageLine("build"));
        return EXIT_USAGE;
    }
    unsigned threads = DefaultThreadCount();
    if (!ParseJobs(args, &threads))
        return EXIT_USAGE;
    InstallFolder longestFolder = LongestProposedFolder();
    if (args.Has("--max-path-folder") && !InstallFolderFromUtf8(args.Value("--max-path-folder"), &longestFolder)) {
        Error("--max-path-folder: the folder cannot be written in GBK (code page 936)");
        return EXIT_USAGE;
    }
    const std::string version = args.Has("--version") ? args.Value("--version") : std::string();
    if (args.Has("--version") && !SfxIsValidVersion(version)) {
        Error("--version takes 1 to 52 characters of 0-9, A-Z, a-z, '.', '+', '-' and '_'");
        return EXIT_USAGE;
    }
    const bool quiet = args.Has("--quiet") || args.Has("-q");
    const fs::path stubPath = fs::u8path(args.Value("--stub"));
    const fs::path from = fs::u8path(args.Value("--from"));
    const fs::path outPath = fs::u8path(args.Value("-o"));

    // Everything is checked, and every problem reported, before the output
    // is created.
    std::vector<PlanProblem> problems;
    std::string stub;
    const bool stubRead = ReadWholeFile(stubPath, &stub);
    // The digests go into the stub's own section, when it has one.
    const auto digests = std::make_unique<CSfxDigestWriter>(stub);
    const int stubDigests = digests->StubSection().state;
    if (!stubRead)
        problems.push_back({Printable(stubPath), "cannot read the stub"});
    else if (!LooksLikePeExecutable(stub))
        problems.push_back({Printable(stubPath), "the stub is not a PE executable"});
    else if (SfxHasCertificateTable(stub.data(), static_cast<int64_t>(stub.size())))
        // Bytes appended behind a signature break it.
        problems.push_back({Printable(stubPath), "the stub is signed; build with the unsigned stub and sign the finished setup"});
    else if (stubDigests == SFX_DIGESTS_PRESENT)
        // Its archive would ride along inside the new setup's image.
        problems.push_back({Printable(stubPath), "the stub carries digests: it is a built setup; build with the stub itself"});
    else if (stubDigests == SFX_DIGESTS_DAMAGED)
        problems.push_back({Printable(stubPath), "the stub's digest section is not empty; build with the stub as linked"});
    // The release's version goes into the stub's own section; without
    // --version the section stays as linked, and so do the setup's bytes.
    else if (!version.empty() && !SfxWriteVersion(&stub, version))
        problems.push_back({Printable(stubPath), "the stub has no version section; --version needs the installer's own stub"});
    const std::vector<PlannedEntry> entries = CollectEntries(from, &problems);
    CheckEntries(from, entries, &problems);
    if (IsInside(outPath, from))
        problems.push_back({Printable(outPath), "lies inside the folder being packed; an older build would be packed too"});
    std::string outputProblem;
    if (!CheckOutputPath(outPath, &outputProblem))
        problems.push_back({Printable(outPath), outputProblem});
    if (!problems.empty()) {
        for (const PlanProblem& p : problems)
            Error(p.file + ": " + p.message);
        Error(Printable(from) + ": refused: " + std::to_string(problems.size()) + " problem(s); nothing written");
        return EXIT_DATA;
    }
    std::vector<PlanProblem> warnings;
    CheckEmptyFolders(from, entries, &warnings);
    CheckPathLengths(entries, longestFolder, &warnings);
    for (const PlanProblem& w : warnings)
        Warning(w.file + ": " + w.message);

    // From here on an interrupt lets the build remove what it wrote.
    InterruptGuard interruptible;
    RemoveStaleTemporaries(outPath);
    OutputFile out(outPath);
    errno = 0;
    if (!out.Open()) {
        Error(Printable(outPath) + ": cannot create: " + std::strerror(errno ? errno : EIO));
        return EXIT_DATA;
    }
    errno = 0;
    if (!out.Write(stub.data(), stub.size())) {
        Error(Printable(outPath) + ": cannot write: " + std::strerror(errno ? errno : EIO));
        return EXIT_DATA;
    }

    ProgressLine progress(!quiet);
    PackRequest request;
    request.entries = &entries;
    request.threads = threads;
    request.tempStem = outPath;
    request.tempStem += ".sfxpack-" + std::to_string(host::ProcessId());
    request.outputShown = outPath;
    request.progress = [&progress](const PackProgress& p) {
        progress.Show(p.entriesDone, p.entriesTotal, p.bytesDone, p.bytesTotal);
    };
    const bool withDigests = digests->Fills(entries.size());
    if (withDigests)
        request.digests = digests.get();
    uint64_t unpacked = 0;
    for (const PlannedEntry& entry : entries)
        unpacked += entry.size;
    progress.Phase("packing " + std::to_string(entries.size()) + " entries (" + FormatBytes(unpacked) + ") on " +
                   std::to_string(std::min<size_t>(threads, entries.size())) + " thread(s)");
    std::vector<SfxRecord> records;
    std::string error;
    if (!PackEntries(request, &out, &records, &error)) {
        progress.Clear();
        Error(error);
        // An interrupt ends with its status (130, 143), as extract and verify do.
        return Interrupted() ? InterruptExitCode() : EXIT_DATA;
    }
    progress.Clear();
    progress.Phase(withDigests ? "writing the directory and the digests" : "writing the directory");
    const int64_t payloadEnd = out.Position();
    errno = 0;
    if (withDigests && entries.size() > static_cast<size_t>(SFX_MAX_ENTRIES)) {
        // More digests than the first section holds: their table stands
        // between the last payload and the directory.
        const std::string table = digests->Table();
        if (!out.Write(table.data(), table.size())) {
            Error(Printable(outPath) + ": cannot write: " + std::strerror(errno ? errno : EIO));
            return EXIT_DATA;
        }
        digests->TableWritten(payloadEnd, table);
    }
    const std::string directory = SfxEncodeRecords(records);
    if (!out.Write(directory.data(), directory.size())) {
        Error(Printable(outPath) + ": cannot write: " + std::strerror(errno ? errno : EIO));
        return EXIT_DATA;
    }
    if (withDigests) {
        // The image goes in again with the digests of what stands behind it.
        digests->Directory(directory.data(), directory.size());
        errno = 0;
        if (!digests->Fill(&stub) || !host::Seek(out.Stream(), 0) || !out.Write(stub.data(), stub.size())) {
            Error(Printable(outPath) + ": cannot write: " + std::strerror(errno ? errno : EIO));
            return EXIT_DATA;
        }
    }
    if (!out.Commit(&error)) {
        Error(error);
        return EXIT_DATA;
    }
    const uint64_t packed = static_cast<uint64_t>(payloadEnd) - stub.size();
    std::printf("built %s: %zu entries, %s unpacked, %s packed (%.1f%%), %.1f s\n", Printable(outPath).c_str(),
                entries.size(), FormatBytes(unpacked).c_str(), FormatBytes(packed).c_str(),
                unpacked ? 100.0 * static_cast<double>(packed) / static_cast<double>(unpacked) : 100.0,
                progress.Seconds());
    std::fflush(stdout);
    return EXIT_OK;
}

}  // namespace sfxpack
