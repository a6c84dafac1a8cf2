#include "BuildPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "Host.h"
#include "HostText.h"
#include "framework/FileSystem.h"
#include "framework/Mbcs.h"
#include "install/SfxRunChecks.h"
#include "archive/SfxLayout.h"
#include "archive/SfxNameCheck.h"

namespace fs = std::filesystem;

namespace sfxpack {

bool WalkFolder(const fs::path& folder, const std::function<bool(const WalkItem&)>& visit,
                std::vector<PlanProblem>* problems)
{
    // Folder by folder rather than with the recursive iterator, which ends
    // on an error of a subfolder as if the walk were complete, and so that
    // each problem names the folder that could not be read.
    struct Pending {
        fs::path path;   // as shown
        fs::path exact;  // as the host opens it
        std::vector<fs::path::string_type> relative;
    };
    bool whole = true;
    std::vector<Pending> pending{{folder, host::ExactPath(folder), {}}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        std::error_code ec;
        for (const host::FolderEntry& entry : host::ListFolder(current.exact, &ec)) {
            WalkItem item;
            item.path = host::Join(current.path, entry.name);
            item.relative = current.relative;
            item.relative.push_back(entry.name);
            item.isLink = entry.isLink;
            item.type = entry.type;
            item.error = entry.error;
            if (visit(item) && !item.isLink && item.type == fs::file_type::directory)
                pending.push_back({item.path, host::Join(current.exact, entry.name), item.relative});
        }
        if (ec) {
            problems->push_back({Printable(current.path), "cannot read the folder: " + ec.message()});
            whole = false;
        }
    }
    return whole;
}

std::string UnpackableReason(const WalkItem& item)
{
    switch (item.type) {
    case fs::file_type::regular:
        return std::string();
    case fs::file_type::directory:
        // The walk does not follow it; its files would silently be missing.
        return item.isLink ? "a link to a folder; pack the folder itself" : "a folder";
    case fs::file_type::not_found:
        return "a link to nothing";
    case fs::file_type::none:
    case fs::file_type::unknown:
        if (item.error == std::errc::too_many_symbolic_link_levels)
            return "a link in a loop of links";
        return "cannot read: " + item.error.message();
    default:
        return "not a regular file (a device, pipe or socket)";
    }
}

namespace {

bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The components of a GBK name split at backslashes; the second byte of a
// double-byte character (such as 0x5C in "誠") is never a separator.
std::vector<std::string> GbkComponents(const std::string& name)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsGbkLeadByte(c) && i + 1 < name.size()) {
            parts.back() += name.substr(i, 2);
            ++i;
        } else if (c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(c);
        }
    }
    return parts;
}

// The name's own trouble on Windows, or "": what the installer's reader
// refuses, and a trailing dot or blank, which Windows drops, so that
// "notes." would be installed as "notes" and could meet another entry there.
std::string NameProblem(const std::string& installedName)
{
    const std::string stored = installedName + SFX_NAME_SUFFIX;
    const SfxNameProblem problem = SfxCheckStoredName(stored.data(), static_cast<int>(stored.size()));
    if (problem != SFX_NAME_OK)
        return SfxNameProblemText(problem);
    for (const std::string& part : GbkComponents(installedName))
        if (!part.empty() && (part.back() == '.' || part.back() == ' '))
            return "the name part \"" + Utf8FromGbk(part) + "\" ends in a dot or a blank, which Windows drops";
    return std::string();
}

}  // namespace

std::string RefusalOf(const WalkItem& item, std::string* installedName)
{
    // A backslash in a Linux name (which Wine lists as it is) would make
    // the installer create a folder: "back\slash.txt" would become
    // back/slash.txt.
    for (const fs::path::string_type& name : item.relative)
        if (name.find('\\') != fs::path::string_type::npos)
            return "the name holds a backslash, which Windows reads as a folder separator";
    if (!GbkFromRelativePath(item.relative, installedName))
        return "the name cannot be written in GBK (code page 936)";
    const std::string named = NameProblem(*installedName);
    return named.empty() ? UnpackableReason(item) : named;
}

std::vector<PlannedEntry> CollectEntries(const fs::path& from, std::vector<PlanProblem>* problems)
{
    std::vector<PlannedEntry> entries;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        problems->push_back({Printable(from), "not a folder"});
        return entries;
    }
    std::vector<PlanProblem> found;
    const bool whole = WalkFolder(from, [&](const WalkItem& item) {
        if (item.type == fs::file_type::directory && !item.isLink)
            return true;
        PlannedEntry entry;
        const std::string reason = RefusalOf(item, &entry.installedName);
        if (!reason.empty()) {
            found.push_back({Printable(item.path), reason});
            return false;
        }
        // A link to a file is packed as that file, under the link's own name.
        entry.source = item.path;
        entry.storedName = entry.installedName + SFX_NAME_SUFFIX;
        std::error_code sizeError;
        entry.size = fs::file_size(item.path, sizeError);
        // Found now rather than half-way through the packing.
        errno = 0;
        if (FILE* probe = OpenHostFile(entry.source, "rb")) {
            std::fclose(probe);
        } else {
            found.push_back({Printable(item.path), std::string("cannot open for reading: ") + std::strerror(errno)});
            return false;
        }
        if (entry.size >= static_cast<uint64_t>(SFX_MAX_FILE_SIZE)) {
            found.push_back({Printable(item.path), "2 GiB or more; a whole installer stays below 2 GiB"});
            return false;
        }
        entries.push_back(entry);
        return false;
    }, &found);
    problems->insert(problems->end(), found.begin(), found.end());
    // Whatever the walk missed would silently be missing from the installer.
    if (!whole)
        entries.clear();
    std::sort(entries.begin(), entries.end(),
              [](const PlannedEntry& a, const PlannedEntry& b) { return a.storedName < b.storedName; });
    return entries;
}

std::string WindowsCaseKey(const std::string& gbk) { return SfxWindowsCaseKey(gbk); }

void CheckEntries(const fs::path& from, const std::vector<PlannedEntry>& entries, std::vector<PlanProblem>* problems)
{
    if (entries.empty() && problems->empty())
        problems->push_back({Printable(from), "no files to pack"});
    // Windows ignores letter case: two installed names that differ only in
    // case are one file, and a stored name equal to another entry's
    // installed name would be that file's temporary file.
    std::map<std::string, size_t> installedKeys;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [first, fresh] = installedKeys.emplace(WindowsCaseKey(entries[i].installedName), i);
        if (!fresh)
            problems->push_back({Printable(entries[first->second].source),
                                 "differs only in letter case from " + Printable(entries[i].source)});
    }
    for (const PlannedEntry& entry : entries) {
        const auto clash = installedKeys.find(WindowsCaseKey(entry.storedName));
        if (clash != installedKeys.end())
            problems->push_back({Printable(entry.source), "its packed name \"" + Utf8FromGbk(entry.storedName) +
                                                              "\" is the installed name of " +
                                                              Printable(entries[clash->second].source)});
    }
}

void CheckEmptyFolders(const fs::path& from, const std::vector<PlannedEntry>& entries, std::vector<PlanProblem>* warnings)
{
    std::set<fs::path> holding;  // folders with a file below them
    for (const PlannedEntry& entry : entries)
        for (fs::path p = entry.source.parent_path(); p.has_relative_path() && p != from && holding.insert(p).second;)
            p = p.parent_path();
    // A folder the walk cannot read has already refused the build.
    std::vector<PlanProblem> unread;
    WalkFolder(from, [&](const WalkItem& item) {
        if (item.isLink || item.type != fs::file_type::directory)
            return false;
        if (holding.count(item.path))
            return true;
        warnings->push_back({Printable(item.path), "holds no file; the installer will not create it"});
        return false;
    }, &unread);
}

InstallFolder LongestProposedFolder()
{
    // The new folder ends in the local time as "%m%d%H%M": eight digits,
    // shown here by what they stand for.
    const char* const kProposed[] = {u8"c:\\Ithra通讯MMDDhhmm", u8"c:\\Orvex通讯"};
    InstallFolder longest;
    for (const char* utf8 : kProposed) {
        InstallFolder folder;
        if (InstallFolderFromUtf8(utf8, &folder) && folder.gbk.size() > longest.gbk.size())
            longest = folder;
    }
    return longest;
}

bool InstallFolderFromUtf8(const std::string& utf8, InstallFolder* folder)
{
    if (!GbkFromUtf8(utf8, &folder->gbk))
        return false;
    folder->shown = utf8;
    return true;
}

void CheckPathLengths(const std::vector<PlannedEntry>& entries, const InstallFolder& folder,
                      std::vector<PlanProblem>* warnings)
{
    // The installer's own rule, with none of the entries' folders there yet.
    const CString prefix = FsWithTrailingBackslash(CString(folder.gbk.c_str()));
    const PlannedEntry* deepest = nullptr;
    int deepestRoom = 0;
    bool warned = false;
    for (const PlannedEntry& entry : entries) {
        const CString stored(entry.storedName.c_str());
        const CString tooLong = SfxFirstPathTooLong(prefix, stored, nullptr);
        if (!tooLong.IsEmpty()) {
            const bool isFile = tooLong.GetLength() == prefix.GetLength() + stored.GetLength();
            warnings->push_back({Printable(entry.source),
                                 "installed below " + folder.shown + ", " + (isFile ? "its temporary file" : "the folder ") +
                                     (isFile ? std::string() : Utf8FromGbk(tooLong.str())) + " takes " +
                                     std::to_string(AfxUtf16Length(tooLong)) + " characters; Windows stops at " +
                                     std::to_string((isFile ? SFX_MAX_PATH : SFX_MAX_FOLDER_PATH) - 1) +
                                     (isFile ? " for a file" : " for a folder it makes")});
            warned = true;
        }
        const int room = SfxFolderRoom(stored);
        if (!deepest || room < deepestRoom) {
            deepest = &entry;
            deepestRoom = room;
        }
    }
    if (warned)
        warnings->push_back({Printable(deepest->source),
                             "the deepest path, " + Utf8FromGbk(deepest->storedName) +
                                 ", leaves room for an installation folder of at most " +
                                 std::to_string(std::max(deepestRoom, 0)) + " characters; " + folder.shown + " has " +
                                 std::to_string(AfxUtf16Length(CString(folder.gbk.c_str()))) +
                                 " (--max-path-folder checks another)"});
}

bool LooksLikePeExecutable(const std::string& bytes)
{
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    uint32_t peOffset = 0;
    for (int i = 0; i < 4; ++i)
        peOffset |= uint32_t(static_cast<unsigned char>(bytes[0x3C + i])) << (8 * i);
    return peOffset <= bytes.size() - 4 && std::memcmp(bytes.data() + peOffset, "PE\0\0", 4) == 0;
}

}  // namespace sfxpack
