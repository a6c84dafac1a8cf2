// The engine's file-system calls on POSIX hosts, through HostPath.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "FileSystem.h"
#include "FsTrace.h"
#include "HostPath.h"

int OpenRegularFile(const std::string& host, int flags)
{
    // O_NOFOLLOW: a write never goes through a link; O_NONBLOCK: a FIFO
    // cannot block the open.
    if ((flags & O_ACCMODE) != O_RDONLY)
        flags |= O_NOFOLLOW;
    const int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool FsIsSpecialFile(const char* path)
{
    struct stat st;
    return ::lstat(HostPathFromAnsi(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool FileExists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // As FindFirstFile: the name itself, a link (even a dangling one) included.
    struct stat st;
    return ::lstat(HostPathFromAnsi(path).c_str(), &st) == 0;
}

bool FsDeleteFile(const char* path)
{
    const std::string host = HostPathFromAnsi(path);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (::unlink(host.c_str()) != 0)
        return false;
    FsTrace(FsOp::Delete, path);
    return true;
}

namespace {

// Changes the mode of the name itself: a link has no mode of its own to
// change, and its target is never touched.
bool ChangeMode(const char* path, mode_t set, mode_t clear)
{
    const std::string host = HostPathFromAnsi(path);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    const mode_t mode = ((st.st_mode & 07777) | set) & ~clear;
    return ::fchmodat(AT_FDCWD, host.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool FsClearAttributes(const char* path) { return ChangeMode(path, S_IWUSR, 0); }

bool FsSetReadOnly(const char* path) { return ChangeMode(path, 0, 0222); }

int FsMakeFolder(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    if (::mkdir(HostPathFromAnsi(path).c_str(), 0777) != 0)
        return -1;
    FsTrace(FsOp::MakeFolder, path);
    return 0;
}

CString FsModulePath()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return CString();
    CString ansi;
    if (!AnsiFromHostPath(std::string(buffer, static_cast<size_t>(n)), &ansi))
        return CString();
    return ansi;
}

namespace {

// A stream whose writes are recorded, for a listener of FsTrace.
struct TracedStream {
    int fd;
    std::string path;
    int64_t position;
};

ssize_t TracedWrite(void* cookie, const char* buffer, size_t size)
{
    auto* stream = static_cast<TracedStream*>(cookie);
    const ssize_t n = ::write(stream->fd, buffer, size);
    if (n > 0) {
        FsTrace(FsOp::Write, stream->path.c_str(), "", stream->position, buffer, static_cast<size_t>(n));
        stream->position += n;
    }
    return n;
}

ssize_t TracedRead(void* cookie, char* buffer, size_t size)
{
    auto* stream = static_cast<TracedStream*>(cookie);
    const ssize_t n = ::read(stream->fd, buffer, size);
    if (n > 0)
        stream->position += n;
    return n;
}

int TracedSeek(void* cookie, off64_t* offset, int whence)
{
    auto* stream = static_cast<TracedStream*>(cookie);
    const off_t at = ::lseek(stream->fd, static_cast<off_t>(*offset), whence);
    if (at < 0)
        return -1;
    *offset = stream->position = at;
    return 0;
}

int TracedClose(void* cookie)
{
    auto* stream = static_cast<TracedStream*>(cookie);
    const int result = ::close(stream->fd);
    delete stream;
    return result;
}

// Opens with O_CREAT and, when a listener records, says whether a file was
// made or an existing one emptied.
int OpenTraced(const char* path, int flags)
{
    const std::string host = HostPathFromAnsi(path);
    struct stat st;
    const bool existed = FsTracing() && ::lstat(host.c_str(), &st) == 0;
    const int fd = OpenRegularFile(host, flags);
    if (fd >= 0 && (flags & O_CREAT) && (!existed || (flags & O_TRUNC)))
        FsTrace(existed ? FsOp::Truncate : FsOp::Create, path);
    return fd;
}

}  // namespace

int OpenRegularFileTraced(const char* path, int flags) { return OpenTraced(path, flags); }

FILE* FsOpenStream(const char* path, const char* mode)
{
    // The stdio modes the engine and its tools use: r, w and a, with + and b.
    int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND);
    for (const char* m = mode + 1; *m; ++m)
        if (*m == '+')
            flags = (flags & ~O_ACCMODE) | O_RDWR;
    const int fd = OpenTraced(path, flags);
    if (fd < 0)
        return nullptr;
    if (FsTracing() && (flags & O_ACCMODE) != O_RDONLY) {
        const cookie_io_functions_t functions{TracedRead, TracedWrite, TracedSeek, TracedClose};
        auto* cookie = new TracedStream{fd, path, static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR))};
        FILE* traced = ::fopencookie(cookie, mode, functions);
        if (!traced) {
            ::close(fd);
            delete cookie;
        }
        return traced;
    }
    FILE* stream = ::fdopen(fd, mode);
    if (!stream)
        ::close(fd);
    return stream;
}

bool FsMoveFile(const char* from, const char* to)
{
    const std::string hostFrom = HostPathFromAnsi(from);
    const std::string hostTo = HostPathFromAnsi(to);
    // Never over an existing name, as MoveFileA.
    if (::renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE) == 0) {
        FsTrace(FsOp::Move, from, to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the check and the move are two steps.
    struct stat st;
    if (::lstat(hostTo.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0)
        return false;
    FsTrace(FsOp::Move, from, to);
    return true;
}

bool FsRemoveFolder(const char* path)
{
    if (::rmdir(HostPathFromAnsi(path).c_str()) != 0)
        return false;
    FsTrace(FsOp::RemoveFolder, path);
    return true;
}

namespace {

bool SyncOpened(const char* path, int flags, FsOp op)
{
    const int fd = ::open(HostPathFromAnsi(path).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    if (synced)
        FsTrace(op, path);
    return synced;
}

}  // namespace

void FsStartFlushFile(const char* path)
{
    const int fd = ::open(HostPathFromAnsi(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // A small file goes with the flush itself; starting it costs more than it saves.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size >= (1 << 20))
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

bool FsFlushFile(const char* path) { return SyncOpened(path, O_RDONLY | O_NONBLOCK, FsOp::FlushFile); }

bool FsFlushFolder(const char* folder)
{
    return SyncOpened(folder, O_RDONLY | O_DIRECTORY, FsOp::FlushFolder);
}

bool FsIsFolder(const char* path)
{
    struct stat st;
    return ::stat(HostPathFromAnsi(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FsIsEmptyFolder(const char* path)
{
    DIR* dir = ::opendir(HostPathFromAnsi(path).c_str());
    if (!dir)
        return false;
    bool empty = true;
    for (const dirent* entry; empty && (entry = ::readdir(dir)) != nullptr;)
        empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
    ::closedir(dir);
    return empty;
}

FsLookup FsGetFileId(const char* path, FsFileId* id)
{
    struct stat st;
    if (::stat(HostPathFromAnsi(path).c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FS_LOOKUP_MISSING : FS_LOOKUP_UNKNOWN;
    id->volume = static_cast<uint64_t>(st.st_dev);
    id->index = static_cast<uint64_t>(st.st_ino);
    return FS_LOOKUP_FOUND;
}

bool FsIsAbsoluteFolder(const char* folder) { return folder[0] == '\\'; }

bool FsGetFreeSpace(const char* folder, uint64_t* freeBytes, uint32_t* clusterBytes)
{
    struct statvfs vfs;
    if (::statvfs(HostPathFromAnsi(folder).c_str(), &vfs) != 0)
        return false;
    const unsigned long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    *clusterBytes = static_cast<uint32_t>(unit);
    return true;
}

FsFileUse FsProbeFileUse(const char* path)
{
    const std::string host = HostPathFromAnsi(path);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
        return FS_FILE_FREE;  // gone meanwhile: nothing to replace
    if (S_ISDIR(st.st_mode))
        return FS_FILE_DENIED;
    if (!S_ISREG(st.st_mode))
        return FS_FILE_FREE;  // the engine replaces a link or FIFO, never writes through it
    // No sharing modes here; what a running program holds is its own
    // executable, which Linux refuses to open for writing (ETXTBSY).
    int fd = ::open(host.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ETXTBSY)
        return FS_FILE_IN_USE;
    if (fd < 0 && (errno == EACCES || errno == EPERM) && !(st.st_mode & S_IWUSR))
        fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // read-only: replaced by name
    if (fd < 0)
        return FS_FILE_DENIED;
    ::close(fd);
    return FS_FILE_FREE;
}

long FsLastError() { return errno; }

CString FsErrorText(long osError) { return CString(std::strerror(static_cast<int>(osError))); }
