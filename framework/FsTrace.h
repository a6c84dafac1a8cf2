// A record of every change made to the disk through this layer: files
// created, written, flushed, moved and deleted, folders made, removed and
// flushed. Off unless a caller installs a listener; the crash-state tests
// use it to rebuild what a disk may hold after a power cut at any point,
// and the Windows tests to see that the flushes are made.
#pragma once
#include <cstdint>
#include <string>

enum class FsOp {
    Create,        // a new file (path)
    Truncate,      // an existing file opened empty (path)
    Write,         // bytes at an offset of the file opened as path
    FlushFile,     // the file's content made durable (path)
    FlushFolder,   // the names made, moved or removed in the folder made durable (path)
    Move,          // path renamed to `to`, never over an existing name
    Delete,        // a file's name removed (path)
    MakeFolder,    // path
    RemoveFolder,  // path
};

struct FsEvent {
    FsOp op;
    std::string path;  // the program's text, backslashes, as the caller named it
    std::string to;    // Move only
    int64_t offset = 0;
    std::string data;  // Write only
};

typedef void (*FsTraceFn)(const FsEvent& event, void* context);

// Installs (or, with null, removes) the one listener. Not for threads.
void FsSetTrace(FsTraceFn listener, void* context);
bool FsTracing();
// Called by the layer after a change succeeded.
void FsTrace(FsOp op, const char* path, const char* to = "", int64_t offset = 0, const void* data = nullptr,
             size_t length = 0);
