// The result codes of reading and unpacking a setup, shared by the reader,
// the digests, the installation's transaction and the engine's walk.
#pragma once

// Result codes. There is no 1003.
enum {
    SFX_ERR_OPEN_SELF = 1000,      // the archive file cannot be opened
    SFX_ERR_NO_MAGIC = 1001,       // the archive's last 10 bytes are not the magic
    SFX_OK = 1002,
    SFX_ERR_EMPTY = 1004,          // the entry count is 0
    SFX_ERR_CREATE_OUTPUT = 1005,  // an entry's temporary file cannot be created
    SFX_ERR_REOPEN_SELF = 1006,    // the archive cannot be opened a second time
    SFX_ERR_DAMAGED = 1007,        // the directory or a payload is damaged
    SFX_ERR_FILE_IO = 1008,        // a file could not be read or written whole (full disk, I/O error)
    // Found before the first write: nothing was written, the user can change
    // something and start again.
    SFX_ERR_BAD_FOLDER = 1009,     // the folder is not absolute, or cannot be made or written in
    SFX_ERR_PATH_TOO_LONG = 1010,  // a path of the run would reach MAX_PATH
    SFX_ERR_NO_SPACE = 1011,       // the volume has too little free space for the run and its undo
    SFX_ERR_IN_USE = 1012,         // a file to be replaced is open elsewhere (a running client)
    SFX_ERR_CANCELLED = 1013,      // the caller's pulse asked to stop (an interrupt); the run was undone
};

// A short text for a result code (for tools and logs; the dialog has its own).
const char* SfxResultText(int code);

// Called often during long work (at least every 64 KiB read, hashed or
// written): a window answers its messages here, a tool looks for an
// interrupt. Returns false to stop the run, which is then undone and ends
// with SFX_ERR_CANCELLED.
typedef bool (*SfxPulseFn)(void* pContext);
