/*
 * Checks run before an installation writes anything, each returning SFX_OK or an error code, with
 * the path at fault stored in m_report through Stop. The folder must be absolute and writable, and
 * missing ancestors are made and reported to the undo. Every written entry's paths must fit the
 * length limits, the disk must hold the unpacked files plus the largest packed stream and the
 * run's own files, and no file to be replaced may be held open. m_writes marks the entries the run
 * writes; ForEachWrittenEntry visits only those, last first.
 */
#include "SfxRunChecks.h"

#include <algorithm>

#include "archive/SfxNameCheck.h"
#include "framework/FileSystem.h"
#include "framework/Mbcs.h"

namespace {

// Whole clusters: 5000 bytes on 4096-byte clusters take 8192, and 1 byte takes one full cluster. A
// cluster of 0 leaves bytes unchanged.
uint64_t RoundUp(uint64_t bytes, uint32_t cluster) { return cluster ? (bytes + cluster - 1) / cluster * cluster : bytes; }

// Where the folder's own names begin: after "X:\", "\\server\share\", the
// POSIX root "\", or at once for a relative folder.
int RootLength(const CString& folder)
{
    if (folder.GetLength() >= 3 && folder[1] == ':' && folder[2] == '\\')
        return 3;
    // For "\\srv\share\a\" the share's backslash is at 11, so names begin at 12; with no backslash
    // after the share the whole length is returned and no prefix is made.
    if (folder.Left(2) == "\\\\") {
        const int serverEnd = folder.Find('\\', 2);
        const int shareEnd = serverEnd < 0 ? -1 : folder.Find('\\', serverEnd + 1);
        return shareEnd < 0 ? folder.GetLength() : shareEnd + 1;
    }
    return folder.Left(1) == "\\" ? 1 : 0;
}

}  // namespace

std::string SfxMegabytes(uint64_t bytes, bool roundUp)
{
    const uint64_t mb = uint64_t(1) << 20;
    // Tenths of a MiB, cut down or rounded up: 1,572,864 bytes give 15 tenths, "1.5"; one byte
    // more with roundUp gives 16, "1.6".
    const uint64_t tenths = (bytes * 10 + (roundUp ? mb - 1 : 0)) / mb;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

CSfxRunChecks::CSfxRunChecks(const SfxDirectory& directory, CFile& file, const CString& folder, const bool* writes)
    : m_directory(directory), m_file(file), m_folder(folder), m_writes(writes)
{
}

template <typename Visit>
void CSfxRunChecks::ForEachWrittenEntry(Visit visit) const
{
    for (int i = m_directory.count - 1; i >= 0; --i)
        if (m_writes[i])
            visit(i, m_folder + m_directory.Entry(i).GetName());
}

int CSfxRunChecks::Stop(int code, const CString& path)
{
    m_report.path = path;
    return code;
}

int CSfxRunChecks::FolderIsAbsolute()
{
    return FsIsAbsoluteFolder(m_folder) ? SFX_OK : Stop(SFX_ERR_BAD_FOLDER, m_folder);
}

int CSfxRunChecks::FolderCanBeUsed(CSfxUndo& undo)
{
    if (!FsIsFolder(m_folder)) {
        // Windows makes no folder whose path leaves no room for an 8.3 name.
        if (AfxUtf16Length(m_folder) - 1 >= SFX_MAX_FOLDER_PATH)
            return Stop(SFX_ERR_PATH_TOO_LONG, m_folder);
        // Each missing ancestor beyond the root is made in turn, shallowest first, and reported to
        // undo, so an undone run takes it away again.
        for (int pos = m_folder.Find('\\', RootLength(m_folder)); pos >= 0; pos = m_folder.Find('\\', pos + 1)) {
            const CString prefix = m_folder.Left(pos);
            if (FsIsFolder(prefix))
                continue;
            if (FsMakeFolder(prefix) != 0) {
                m_report.osError = FsLastError();
                m_report.errorText = prefix + ": cannot make the folder";
                return Stop(SFX_ERR_BAD_FOLDER, prefix);
            }
            undo.FolderMadeBeforeJournal(prefix);
        }
    }
    // The journal's name: the run's first real write creates it again.
    const CString probe = CSfxUndo::JournalPath(m_folder);
    CFile file;
    CFileException error;
    // Creating the journal's file proves the folder can be written; Abort closes it without
    // raising, and the probe is then deleted.
    if (!file.Open(probe, CFile::modeCreate | CFile::modeWrite, &error)) {
        m_report.errorText = error.GetErrorText();
        m_report.osError = error.m_lOsError;
        return Stop(SFX_ERR_BAD_FOLDER, m_folder);
    }
    file.Abort();
    FsDeleteFile(probe);
    return SFX_OK;
}

namespace {
// The UTF-16 length plus its terminator must fit, so a path exactly at the limit in units is too
// long.
bool Fits(const CString& path, int limit) { return AfxUtf16Length(path) + 1 <= limit; }
}  // namespace

// Returns the whole temporary path when it is over SFX_MAX_PATH. Otherwise it returns the first
// folder beyond folder that is over SFX_MAX_FOLDER_PATH and does not exist yet, since one already
// there needs no making. An empty string means all fit.
CString SfxFirstPathTooLong(const CString& folder, const CString& storedName, bool (*isFolder)(const CString&))
{
    const CString tempPath = folder + storedName;
    if (!Fits(tempPath, SFX_MAX_PATH))
        return tempPath;
    for (int pos = tempPath.Find('\\', folder.GetLength()); pos >= 0; pos = tempPath.Find('\\', pos + 1)) {
        const CString made = tempPath.Left(pos);
        if (!Fits(made, SFX_MAX_FOLDER_PATH) && !(isFolder && isFolder(made)))
            return made;
    }
    return CString();
}

int SfxFolderRoom(const CString& storedName)
{
    // folder + backslash + name, and the terminator, within each limit.
    int room = SFX_MAX_PATH - 2 - AfxUtf16Length(storedName);
    // Each folder inside the name lowers the room against SFX_MAX_FOLDER_PATH, and the smallest
    // room wins.
    for (int pos = storedName.Find('\\'); pos >= 0; pos = storedName.Find('\\', pos + 1))
        room = std::min(room, SFX_MAX_FOLDER_PATH - 2 - AfxUtf16Length(storedName.Left(pos)));
    return room;
}

int CSfxRunChecks::PathsFit()
{
    CString tooLong;
    // The journal is checked first, so it is the one named when it too is too long.
    if (!Fits(CSfxUndo::JournalPath(m_folder), SFX_MAX_PATH))
        tooLong = CSfxUndo::JournalPath(m_folder);
    ForEachWrittenEntry([&](int i, const CString&) {
        // Only the first too-long path is kept; the later entries are not checked.
        if (tooLong.IsEmpty())
            tooLong = SfxFirstPathTooLong(m_folder, m_directory.Entry(i).GetName(), [](const CString& f) { return FsIsFolder(f); });
    });
    return tooLong.IsEmpty() ? SFX_OK : Stop(SFX_ERR_PATH_TOO_LONG, tooLong);
}

int CSfxRunChecks::SpaceSuffices()
{
    uint64_t available = 0;
    uint32_t cluster = 0;
    if (!FsGetFreeSpace(m_folder, &available, &cluster))
        return SFX_OK;  // the host cannot tell; a full disk is still undone
    uint64_t needed = RoundUp(1, cluster) + RoundUp(m_extraBytes, cluster);  // the journal, the record, the uninstaller
    uint64_t largestPacked = 0;
    try {
        ForEachWrittenEntry([&](int i, const CString&) {
            // The stream's length field is the size of the file it unpacks to.
            const SfxEntry& entry = m_directory.Entry(i);
            unsigned char field[4];
            m_file.Seek(entry.m_nOffset, CFile::begin);
            if (m_file.Read(field, 4) != 4)
                throw CFileException(CFileException::endOfFile, 0, m_file.GetFilePath());
            // The four bytes are little-endian: 00 10 00 00 gives 4096.
            const uint32_t unpacked = uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 |
                                      uint32_t(field[3]) << 24;
            needed += RoundUp(unpacked, cluster);
            largestPacked = std::max<uint64_t>(largestPacked, static_cast<uint32_t>(entry.m_nPackedSize));
        });
    } catch (const CFileException& e) {
        m_report.errorText = e.GetErrorText();
        m_report.osError = e.m_lOsError;
        return SFX_ERR_FILE_IO;
    }
    // The largest packed size among written entries is added once, on top of all the unpacked
    // sizes.
    needed += RoundUp(largestPacked, cluster);
    m_report.needed = needed;
    m_report.available = available;
    return needed <= available ? SFX_OK : Stop(SFX_ERR_NO_SPACE, m_folder);
}

int CSfxRunChecks::FilesAreFree()
{
    int result = SFX_OK;
    ForEachWrittenEntry([&](int, const CString& tempPath) {
        // The check is on the file the temporary path becomes. It is skipped once a result is set,
        // or when no such file exists yet.
        const CString finalPath = CSfxUndo::FinalPath(tempPath);
        if (result != SFX_OK || !FileExists(finalPath))
            return;
        switch (FsProbeFileUse(finalPath)) {
        case FS_FILE_FREE: break;
        case FS_FILE_IN_USE: result = Stop(SFX_ERR_IN_USE, finalPath); break;
        // A file the system will not open for the probe stops the run as a folder problem, not as
        // a file in use.
        case FS_FILE_DENIED: result = Stop(SFX_ERR_BAD_FOLDER, finalPath); break;
        }
    });
    return result;
}
