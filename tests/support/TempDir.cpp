/*
 * Makes a uniquely named scratch folder, "sfxtest-<pid>-<counter>", under the Windows temp path,
 * or on POSIX under hostBase, else TMPDIR, else /tmp. Its path is kept in the installer's ANSI
 * form with backslashes, and HostPath turns that form into a filesystem path whenever the disk is
 * touched. The destructor makes every entry writable and then removes the whole tree, ignoring
 * errors.
 */
#include "TempDir.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "framework/FileSystem.h"
#include "framework/HostPath.h"
#endif

namespace fs = std::filesystem;

namespace {
// Atomic, so TempDirs made from several threads still get distinct numbers.
std::atomic<int> g_counter{0};

#ifdef _WIN32
fs::path HostPath(const CString& ansi)
{
    wchar_t wide[1024];
    // Converts from the ANSI code page; the count n includes the NUL, hence n - 1, and a failed
    // conversion (n == 0) gives an empty path.
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 1024);
    return fs::path(std::wstring(wide, n > 0 ? n - 1 : 0));
}
#else
fs::path HostPath(const CString& ansi) { return fs::path(HostPathFromAnsi(ansi)); }
#endif

void MakeWritable(const fs::path& root)
{
    std::error_code ec;
    // An error passed through ec ends the walk quietly instead of throwing.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
#ifdef _WIN32
        // Clears read-only and similar attributes so remove_all can delete the files.
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
#endif
    }
}
}  // namespace

TempDir::TempDir(const char* hostBase)
{
#ifdef _WIN32
    (void)hostBase;
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const unsigned long pid = GetCurrentProcessId();
#else
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string base = hostBase ? hostBase : env && *env ? env : "/tmp";
    const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "sfxtest-%lu-%d", pid, g_counter++);
        CString candidate;
#ifdef _WIN32
        // The name is appended directly, because GetTempPathA returns a path that ends in a
        // backslash.
        candidate = CString(base) + name;
#else
        CString ansiBase;
        AnsiFromHostPath(base, &ansiBase);
        candidate = ansiBase + "\\" + name;
#endif
        std::error_code ec;
        // A name that already exists, or a failed create, moves on to the next counter value.
        if (fs::create_directory(HostPath(candidate), ec)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    const fs::path root = HostPath(m_path);
    MakeWritable(root);
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    fs::remove_all(root, ec);
}
