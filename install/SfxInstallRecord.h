// The record of an installation, kept in its folder as "sfxinstall.zjn":
// every file the installer wrote there, with its size, its SHA-256 and
// whether it holds the user's data, and every folder it made. Removal reads
// this record and nothing else, so that it takes away only what was
// installed, whatever else the user keeps in the folder.
//
// The transaction writes it as one more file of the run (SfxTransaction.h):
// decoded beside, flushed before the commit record, and put back with the
// rest when the run is undone. A reinstallation merges what it writes into
// the earlier record, so that a file an earlier version installed and the
// new one no longer ships is still named.
//
// On disk: a tag line, then one line per file or folder, then a line with
// the SHA-256 of everything before it, so that a record cut short or
// changed is found damaged, never half read:
//   SFXINSTALLED1
//   F <size> <sha256 hex> <u|-> <path length> <path>      (fields by tabs)
//   D <path length> <path>                                ("" is the folder itself)
//   END <sha256 hex>
// Paths are relative to the installation folder, in the program's text.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <functional>
#include <vector>

#include "archive/Sha256.h"
#include "framework/HashIndex.h"
#include "framework/String.h"
#include "framework/TextStore.h"

constexpr char SFX_RECORD_NAME[] = "sfxinstall.zjn";

struct SfxRecordedFile {
    CString path;
    uint64_t size = 0;
    CSha256::Digest digest{};
    bool userData = false;
};

class CSfxInstallRecord {
public:
    // Adds or replaces (as Windows compares names) a file, and adds a folder.
    void AddFile(const SfxRecordedFile& file);
    // The same, with a path of `length` bytes that the caller keeps for as
    // long as this record lives: the record points at it instead of a copy.
    void AddFileKeptElsewhere(const char* path, size_t length, uint64_t size, const CSha256::Digest& digest, bool userData);
    void AddFolder(const CString& path);
    bool Empty() const { return m_files.empty() && m_folders.empty(); }

    // In the order they were first added.
    std::vector<SfxRecordedFile> Files() const;
    std::vector<CString> Folders() const;
    size_t FileCount() const { return m_files.size(); }
    size_t FolderCount() const { return m_folders.size(); }
    // Room for this many files in all, made at once: growing by doubling
    // would hold the old and the new list together at the largest moment.
    void ReserveFiles(size_t files) { m_files.reserve(files); }

    std::string Serialize() const;
    // The same bytes, handed out in pieces of some 64 KiB: a record of many
    // files is never held whole in memory as text.
    void Serialize(const std::function<void(const std::string&)>& write) const;
    // False, leaving the record empty, for anything but a whole record.
    bool Parse(const std::string& bytes);
    // The same from a reader that fills a buffer and returns how many bytes
    // it put there, 0 at the end.
    bool Parse(const std::function<size_t(char*, size_t)>& read);

    // Reads the record in the folder (ending in a backslash). False when it
    // is missing, cannot be read or is damaged; *pError says which.
    bool Read(const CString& folder, CString* pError);
    static CString PathIn(const CString& folder) { return folder + SFX_RECORD_NAME; }

private:
    // A file as kept here: its path in m_paths, not in a string of its own.
    struct KeptFile {
        uint64_t size;
        CSha256::Digest digest;
        const char* path;  // in m_paths, or kept by the caller; not NUL-terminated
        uint16_t length;   // a Windows path is at most 32,767 UTF-16 characters, 65,534 bytes
        bool userData;
        std::string Path() const { return std::string(path, length); }
    };
    static SfxRecordedFile Out(const KeptFile& file)
    {
        return {CString(file.path, file.length), file.size, file.digest, file.userData};
    }
    void Add(const char* path, size_t length, bool copy, uint64_t size, const CSha256::Digest& digest, bool userData);

    CTextStore m_paths;
    std::vector<KeptFile> m_files;
    // A hash of Windows' key of each path -> its index (equal hashes are
    // told apart by the paths themselves).
    CHashIndex m_fileIndex;
    std::vector<CString> m_folders;
    std::map<std::string, size_t> m_folderIndex;
};
