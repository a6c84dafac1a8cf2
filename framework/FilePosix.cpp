// CFile on POSIX hosts: a file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "File.h"
#include "FileSystem.h"
#include "FsTrace.h"
#include "HostPath.h"

namespace {

// Unlisted codes, EINVAL among them, give the caller's fallback: accessDenied from Open, hardIO
// from Read and Write, badSeek from Seek, and genericException from Rename and Remove.
int CauseFromErrno(int err, int fallback)
{
    switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT: return CFileException::diskFull;
    case EIO: return CFileException::hardIO;
    case EINVAL: return fallback;
    default: return fallback;
    }
}

}  // namespace

// Uses Abort so that destruction never throws; a close error here is dropped.
CFile::~CFile() { Abort(); }

bool CFile::IsOpen() const { return m_hFile >= 0; }

BOOL CFile::Open(const char* path, UINT openFlags, CFileException* error)
{
    // Closes any file already open on this object before it is reused; the name is kept even when
    // the open fails, so later error text can name it.
    Abort();
    m_strFileName = path;
    int flags = 0;
    // Only the low two bits choose the access, so 3 also means read-write; the share, type and
    // inherit flags have no effect here.
    switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
    }
    // Without modeCreate, a missing file fails with cause fileNotFound, from ENOENT.
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    const int fd = OpenRegularFileTraced(path, flags);
    if (fd < 0) {
        // errno is saved at once, before building the exception can change it.
        const int err = errno;
        if (error)
            *error = CFileException(CauseFromErrno(err, CFileException::accessDenied), err, path);
        return FALSE;
    }
    m_hFile = fd;
    return TRUE;
}

void CFile::ThrowLastError(int fallbackCause) const
{
    const int err = errno;
    throw CFileException(CauseFromErrno(err, fallbackCause), err, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_hFile < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
    size_t done = 0;
    char* out = static_cast<char*>(buffer);
    // Loops because read may return fewer bytes than asked; a short result therefore means end of
    // file. With 4096 asked and 1000 left, it returns 1000, and the next call returns 0.
    while (done < count) {
        const ssize_t n = ::read(static_cast<int>(m_hFile), out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(CFileException::hardIO);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count)
{
    if (m_hFile < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
    size_t done = 0;
    const char* in = static_cast<const char*>(buffer);
    // The starting position is fetched only while tracing, for the trace record.
    const int64_t at = FsTracing() ? static_cast<int64_t>(::lseek(static_cast<int>(m_hFile), 0, SEEK_CUR)) : 0;
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(m_hFile), in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(CFileException::hardIO);
        }
        // A write that makes no progress would loop forever, so it is reported as a full disk.
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += static_cast<size_t>(n);
    }
    FsTrace(FsOp::Write, m_strFileName, "", at, buffer, count);
}

void CFile::Flush()
{
    if (m_hFile < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
    if (::fsync(static_cast<int>(m_hFile)) != 0)
        ThrowLastError(CFileException::hardIO);
    FsTrace(FsOp::FlushFile, m_strFileName);
}

LONG CFile::Seek(LONG offset, UINT from)
{
    if (m_hFile < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
    // Any value other than begin or current seeks from the end.
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(static_cast<int>(m_hFile), static_cast<off_t>(offset), whence);
    if (pos < 0)
        ThrowLastError(CFileException::badSeek);
    // Positions past the signed 32-bit range throw badSeek with EOVERFLOW instead of returning a
    // negative LONG.
    if (pos > 0x7FFFFFFF)
        throw CFileException(CFileException::badSeek, EOVERFLOW, m_strFileName);
    return static_cast<LONG>(pos);
}

int64_t CFile::GetLength() const
{
    struct stat st;
    if (m_hFile < 0 || fstat(static_cast<int>(m_hFile), &st) != 0)
        throw CFileException(CFileException::invalidFile, errno, m_strFileName);
    return static_cast<int64_t>(st.st_size);
}

void CFile::Close()
{
    if (m_hFile < 0)
        return;
    const int fd = static_cast<int>(m_hFile);
    // Marked closed before close runs, so even when close throws, Abort and the destructor do not
    // close the descriptor again.
    m_hFile = -1;
    if (::close(fd) != 0)
        ThrowLastError(CFileException::hardIO);
}

void CFile::Abort()
{
    if (m_hFile >= 0)
        ::close(static_cast<int>(m_hFile));
    m_hFile = -1;
}

void CFile::Rename(const char* oldName, const char* newName)
{
    // Both names are converted from the program's text to host names before the call.
    if (::rename(HostPathFromAnsi(oldName).c_str(), HostPathFromAnsi(newName).c_str()) != 0) {
        const int err = errno;
        throw CFileException(CauseFromErrno(err, CFileException::genericException), err, oldName);
    }
    FsTrace(FsOp::Move, oldName, newName);
}

void CFile::Remove(const char* fileName)
{
    if (::unlink(HostPathFromAnsi(fileName).c_str()) != 0) {
        const int err = errno;
        throw CFileException(CauseFromErrno(err, CFileException::genericException), err, fileName);
    }
    FsTrace(FsOp::Delete, fileName);
}
