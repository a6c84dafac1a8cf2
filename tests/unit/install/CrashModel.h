// What a disk may hold after a power cut, in the manner of ALICE and
// CrashMonkey: the changes a run makes are recorded through the file
// layer, then for every point the run may stop at, the states the
// persistence model allows are built from the disk as it was before:
// everything up to the point; every write that was not flushed lost; one
// such write lost or torn; one change of a name (a file made, moved or
// deleted, a folder made or removed) whose folder was not flushed lost.
// Files are inodes, so a flush counts for the content wherever it moved.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/FsTrace.h"
#include "framework/String.h"

// A folder tree as the model holds it; paths relative to the root, with
// backslashes.
struct DiskImage {
    std::set<std::string> folders;
    std::map<std::string, int> names;     // file -> inode
    std::map<int, std::string> contents;  // inode -> bytes

    // One line per folder and file, sorted; an empty `emptyIsAbsent` folder
    // is left out, so that a fresh installation undone may leave it.
    std::string Describe(const std::string& emptyIsAbsent = std::string()) const;
};

DiskImage ReadImage(const CString& root);
// Replaces everything below root by the image.
void WriteImage(const CString& root, const DiskImage& image);

// Records the changes below root while it lives.
class CChangeRecorder {
public:
    explicit CChangeRecorder(const CString& root);
    ~CChangeRecorder();
    const std::vector<FsEvent>& Events() const { return m_events; }

private:
    static void Listen(const FsEvent& event, void* context);
    std::string m_prefix;
    std::vector<FsEvent> m_events;
};

struct CrashState {
    std::string how;  // the crash point and what was lost, for a failure's message
    DiskImage image;
};

struct CrashStates {
    size_t enumerated = 0;
    std::vector<CrashState> distinct;  // one of each state, first found first
};

CrashStates EnumerateCrashStates(const DiskImage& before, const std::vector<FsEvent>& events);
