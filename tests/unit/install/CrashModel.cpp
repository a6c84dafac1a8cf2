/*
 * Models which states a folder tree could be left in if power were cut partway through a recorded
 * run of file system changes. CChangeRecorder hooks the file system trace and keeps the events
 * under one root, with paths made relative. EnumerateCrashStates tags each event with the flush
 * that makes it durable, then replays every prefix of the events with unflushed changes dropped or
 * torn. It keeps one labelled DiskImage for each distinct result. ReadImage and WriteImage move a
 * DiskImage to and from a real folder.
 */
#include "CrashModel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/HostPath.h"

namespace fs = std::filesystem;

namespace {

// The folder part of a relative path, with "" meaning the root: "a\\b\\c" gives "a\\b", and "c"
// gives "".
std::string ParentOf(const std::string& path)
{
    const size_t at = path.rfind('\\');
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

// Matching on the folder plus a separator keeps "ab\\x" from counting as below "a".
bool IsBelow(const std::string& path, const std::string& folder) { return path.compare(0, folder.size() + 1, folder + "\\") == 0; }

// An event with the inode it touched and the folders whose flush makes a
// change of a name durable.
struct Step {
    FsEvent event;
    int inode = 0;
    bool isData = false;      // Truncate, Write
    bool isMetadata = false;  // Create, Move, Delete, MakeFolder, RemoveFolder
    std::vector<std::string> folders;
    size_t durableAt = SIZE_MAX;  // the index of the flush that made it durable
};

// Mirrors the name-to-inode map through the events so each data change knows its inode even after
// moves. Inodes are numbered on from the highest one in `before`.
std::vector<Step> Annotate(const DiskImage& before, const std::vector<FsEvent>& events)
{
    std::map<std::string, int> names = before.names;
    // Inodes start at 1, so the 0 given to an unknown flushed file never matches a data step.
    int next = 1;
    for (const auto& [inode, bytes] : before.contents)
        next = std::max(next, inode + 1);
    std::vector<Step> steps;
    for (const FsEvent& event : events) {
        Step step;
        step.event = event;
        const std::string& path = event.path;
        switch (event.op) {
        case FsOp::Create:
            // A create always gives a fresh inode, even over an existing name, so a flush of the
            // old file does not make the new one durable.
            step.inode = names[path] = next++;
            step.isMetadata = true;
            step.folders = {ParentOf(path)};
            break;
        case FsOp::Truncate:
        case FsOp::Write:
            // Writing to a name not seen yet gives it an inode, as if the file had been there.
            step.inode = names.count(path) ? names[path] : (names[path] = next++);
            step.isData = true;
            break;
        case FsOp::FlushFile: step.inode = names.count(path) ? names[path] : 0; break;
        case FsOp::FlushFolder: break;
        case FsOp::Move:
            step.inode = names[path];
            names.erase(path);
            names[event.to] = step.inode;
            step.isMetadata = true;
            step.folders = {ParentOf(path), ParentOf(event.to)};
            break;
        case FsOp::Delete:
            names.erase(path);
            step.isMetadata = true;
            step.folders = {ParentOf(path)};
            break;
        case FsOp::MakeFolder:
        case FsOp::RemoveFolder:
            step.isMetadata = true;
            step.folders = {ParentOf(path)};
            break;
        }
        steps.push_back(step);
    }
    // The first flush after each change that covers it (for a move, of
    // both folders).
    for (size_t i = 0; i < steps.size(); ++i) {
        // A data change is durable only at a FlushFile of the same inode; later flushes under
        // another name still count after a move.
        if (steps[i].isData) {
            for (size_t j = i + 1; j < steps.size(); ++j)
                if (steps[j].event.op == FsOp::FlushFile && steps[j].inode == steps[i].inode) {
                    steps[i].durableAt = j;
                    break;
                }
        } else if (steps[i].isMetadata) {
            // Each folder that is never flushed contributes SIZE_MAX, so a move is durable only
            // once both its folders have been flushed.
            size_t latest = 0;
            for (const std::string& folder : steps[i].folders) {
                size_t found = SIZE_MAX;
                for (size_t j = i + 1; j < steps.size() && found == SIZE_MAX; ++j)
                    if (steps[j].event.op == FsOp::FlushFolder && steps[j].event.path == folder)
                        found = j;
                latest = std::max(latest, found);
            }
            steps[i].durableAt = latest;
        }
    }
    return steps;
}

bool FolderThere(const DiskImage& image, const std::string& folder) { return folder.empty() || image.folders.count(folder); }

bool NameTaken(const DiskImage& image, const std::string& path) { return image.names.count(path) || image.folders.count(path); }

// Applies steps [0, end) but `dropped`, with `torn` cut to half its bytes,
// as the file system would: a change whose name or folder is not there
// does not happen.
DiskImage Replay(const DiskImage& before, const std::vector<Step>& steps, size_t end, const std::set<size_t>& dropped,
                 size_t torn)
{
    // Each failed precondition skips the change silently. This matches a kernel refusing it, which
    // is how dropped earlier steps ripple into later ones.
    DiskImage image = before;
    for (size_t i = 0; i < end; ++i) {
        if (dropped.count(i))
            continue;
        const Step& step = steps[i];
        const std::string& path = step.event.path;
        switch (step.event.op) {
        case FsOp::Create:
            if (FolderThere(image, ParentOf(path)) && !image.folders.count(path)) {
                image.names[path] = step.inode;
                // Touching the entry makes an empty file for the new inode.
                image.contents[step.inode];
            }
            break;
        case FsOp::Truncate: image.contents[step.inode].clear(); break;
        case FsOp::Write: {
            std::string& bytes = image.contents[step.inode];
            // A torn write keeps the first half, rounded down: 5 bytes keep 2.
            const std::string data = i == torn ? step.event.data.substr(0, step.event.data.size() / 2) : step.event.data;
            const size_t at = static_cast<size_t>(step.event.offset);
            // Writing past the end fills the gap with zeros: "abc" with "xy" at offset 5 becomes
            // "abc\0\0xy".
            if (bytes.size() < at + data.size())
                bytes.resize(at + data.size(), '\0');
            bytes.replace(at, data.size(), data);
            break;
        }
        case FsOp::FlushFile:
        case FsOp::FlushFolder: break;
        case FsOp::Move:
            if (image.names.count(path) && !NameTaken(image, step.event.to) && FolderThere(image, ParentOf(step.event.to))) {
                image.names[step.event.to] = image.names[path];
                image.names.erase(path);
            }
            break;
        case FsOp::Delete: image.names.erase(path); break;
        case FsOp::MakeFolder:
            if (FolderThere(image, ParentOf(path)) && !NameTaken(image, path))
                image.folders.insert(path);
            break;
        case FsOp::RemoveFolder: {
            // A folder is removed only if no file or folder lies below it.
            bool empty = true;
            for (const auto& [name, inode] : image.names)
                empty = empty && !IsBelow(name, path);
            for (const std::string& folder : image.folders)
                empty = empty && !IsBelow(folder, path);
            if (empty)
                image.folders.erase(path);
            break;
        }
        }
    }
    // Contents no name reaches are gone with the power.
    std::set<int> reached;
    // Without this, contents orphaned by a dropped create or a delete would outlive their names.
    for (const auto& [name, inode] : image.names)
        reached.insert(inode);
    for (auto it = image.contents.begin(); it != image.contents.end();)
        it = reached.count(it->first) ? std::next(it) : image.contents.erase(it);
    return image;
}

}  // namespace

std::string DiskImage::Describe(const std::string& emptyIsAbsent) const
{
    // When the named folder exists and holds nothing, it is left out. An empty folder then
    // describes the same as an absent one, so states differing only in it compare equal.
    bool leaveOut = !emptyIsAbsent.empty() && folders.count(emptyIsAbsent);
    for (const auto& [name, inode] : names)
        leaveOut = leaveOut && !IsBelow(name, emptyIsAbsent);
    for (const std::string& folder : folders)
        leaveOut = leaveOut && !IsBelow(folder, emptyIsAbsent);
    std::ostringstream out;
    for (const std::string& folder : folders)
        if (!(leaveOut && folder == emptyIsAbsent))
            out << "folder " << folder << "\n";
    for (const auto& [name, inode] : names)
        out << "file " << name << " = \"" << contents.at(inode) << "\"\n";
    return out.str();
}

// Files get inodes 1, 2, … in walk order, so two reads of the same tree number them alike only if
// the walk order matches.
DiskImage ReadImage(const CString& root)
{
    DiskImage image;
    const fs::path top = HostPathFromAnsi(root);
    int inode = 1;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), top).string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (it->is_directory()) {
            image.folders.insert(relative);
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            image.names[relative] = inode;
            image.contents[inode++] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return image;
}

void WriteImage(const CString& root, const DiskImage& image)
{
    const fs::path top = HostPathFromAnsi(root);
    // The root is wiped first, so nothing from an earlier state is left behind.
    fs::remove_all(top);
    fs::create_directories(top);
    for (const std::string& folder : image.folders)  // sorted: a folder before what it holds
        fs::create_directories(top / HostPathFromAnsi(folder.c_str()));
    for (const auto& [name, inode] : image.names) {
        std::ofstream out(top / HostPathFromAnsi(name.c_str()), std::ios::binary);
        out << image.contents.at(inode);
    }
}

// Registers this object as the trace target. The destructor clears it, so only one recorder should
// live at a time.
CChangeRecorder::CChangeRecorder(const CString& root) : m_prefix(root.str() + "\\") { FsSetTrace(&Listen, this); }

CChangeRecorder::~CChangeRecorder() { FsSetTrace(nullptr, nullptr); }

void CChangeRecorder::Listen(const FsEvent& event, void* context)
{
    auto* self = static_cast<CChangeRecorder*>(context);
    const auto relative = [&](std::string path) {
        // A trailing separator is dropped so "root\\sub\\" and "root\\sub" map alike. A lone "\\"
        // is kept.
        if (path.size() > 1 && path.back() == '\\')
            path.pop_back();
        // The root itself becomes "", the same spelling ParentOf gives for a top-level name, so
        // root flushes match.
        if (path + "\\" == self->m_prefix)
            return std::string();
        // "\x01" marks a path outside the root. An event with either end outside is not recorded.
        return path.compare(0, self->m_prefix.size(), self->m_prefix) == 0 ? path.substr(self->m_prefix.size())
                                                                           : std::string("\x01");
    };
    FsEvent kept = event;
    kept.path = relative(event.path);
    if (event.op == FsOp::Move)
        kept.to = relative(event.to);
    if (kept.path != "\x01" && kept.to != "\x01")
        self->m_events.push_back(kept);
}

// Counts every state tried in `enumerated` and keeps only the first label for each distinct
// Describe() text.
CrashStates EnumerateCrashStates(const DiskImage& before, const std::vector<FsEvent>& events)
{
    const std::vector<Step> steps = Annotate(before, events);
    CrashStates states;
    std::set<std::string> seen;
    const auto add = [&](const std::string& how, DiskImage image) {
        ++states.enumerated;
        if (seen.insert(image.Describe()).second)
            states.distinct.push_back({how, std::move(image)});
    };
    // end runs to steps.size() inclusive, so the empty prefix and the full run are both tried.
    for (size_t end = 0; end <= steps.size(); ++end) {
        const std::string at = "after " + std::to_string(end) + " of " + std::to_string(steps.size()) + " changes";
        // A change is unflushed at `end` when its covering flush is not among the first `end`
        // steps. For Create, Write, FlushFile and end = 2, the write is unflushed, and so is the
        // create if its folder is never flushed.
        std::set<size_t> unflushedData, unflushedNames;
        for (size_t i = 0; i < end; ++i)
            if ((steps[i].isData || steps[i].isMetadata) && steps[i].durableAt >= end)
                (steps[i].isData ? unflushedData : unflushedNames).insert(i);
        add(at, Replay(before, steps, end, {}, SIZE_MAX));
        // With one unflushed write, this state equals the single lost-write one below, and the
        // dedup keeps this label.
        if (!unflushedData.empty())
            add(at + ", every unflushed write lost", Replay(before, steps, end, unflushedData, SIZE_MAX));
        for (size_t i : unflushedData) {
            const std::string what = " (" + steps[i].event.path + ")";
            add(at + ", write " + std::to_string(i) + " lost" + what, Replay(before, steps, end, {i}, SIZE_MAX));
            // A one-byte write cannot tear, and a Truncate has no bytes to halve.
            if (steps[i].event.op == FsOp::Write && steps[i].event.data.size() > 1)
                add(at + ", write " + std::to_string(i) + " torn" + what, Replay(before, steps, end, {}, i));
        }
        // Name changes are lost one at a time only. Losing one can still undo later steps that
        // rely on it, through Replay's checks.
        for (size_t i : unflushedNames)
            add(at + ", change " + std::to_string(i) + " of " + steps[i].event.path + " lost",
                Replay(before, steps, end, {i}, SIZE_MAX));
    }
    return states;
}
