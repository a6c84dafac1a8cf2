// The host layer on Windows: wide names, the console's control handler.
#include <io.h>
#include <process.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>
#include <system_error>
#include <vector>

#include "Host.h"
#include "HostText.h"
#include "framework/WideText.h"

namespace fs = std::filesystem;

namespace sfxpack {
namespace host {

unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }

bool ProcessRuns(unsigned long pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool IsTerminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool Seek(FILE* stream, uint64_t position) { return _fseeki64(stream, static_cast<__int64>(position), SEEK_SET) == 0; }

int64_t Tell(FILE* stream) { return _ftelli64(stream); }

// "D": deleted when its last handle closes, which the system also does for
// a process that is ended.
FILE* OpenAnonymousFile(const fs::path& path) { return OpenHostFile(path, "w+bD"); }

void UseFromOneThread(FILE*) {}

namespace {

std::atomic<InterruptHandler> g_handler{nullptr};
std::atomic<bool> g_caught{false};

BOOL WINAPI OnConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    const InterruptHandler handler = g_handler;
    if (!handler)
        return FALSE;
    if (g_caught.exchange(true)) {
        // The second one: said, then the default handler ends the process
        // (what it leaves, the next build removes).
        std::fputs("sfxpack: interrupted again; stopping at once\n", stderr);
        return FALSE;
    }
    handler(SIGINT);
    return TRUE;
}

}  // namespace

void CatchInterrupts(InterruptHandler handler)
{
    g_caught = false;
    g_handler = handler;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void ReleaseInterrupts()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    g_handler = nullptr;
}

int InterruptExitCode(int signalNumber) { return 128 + (signalNumber > 0 ? signalNumber : SIGINT); }

fs::path ExactPath(const fs::path& folder)
{
    std::wstring path = folder.wstring();
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = size ? GetFullPathNameW(path.c_str(), size, &full[0], nullptr) : 0;
    if (length == 0 || length >= size)
        return folder;
    full.resize(length);
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return folder;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

fs::path Join(const fs::path& folder, const std::wstring& name)
{
    std::wstring joined = folder.native();
    const bool drive = joined.size() == 2 && joined[1] == L':';
    if (!joined.empty() && !drive && joined.back() != L'\\' && joined.back() != L'/')
        joined += L'\\';
    return fs::path(joined + name);
}

namespace {

// The words the Linux build prints for the same trouble.
std::error_code HostError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_CANT_RESOLVE_FILENAME:
        // What Windows answers when links lead to links past its limit.
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    default:
        return std::error_code(static_cast<int>(error), std::system_category());
    }
}

FolderEntry Describe(const std::wstring& exactPath, const WIN32_FIND_DATAW& found)
{
    FolderEntry entry;
    entry.name = found.cFileName;
    // A symbolic link or a junction stands for another file: its tag is a
    // "name surrogate". Other reparse points (cloud placeholders,
    // deduplicated files) are files of their own. Wine shows a Unix link to
    // a folder as a reparse point with no tag.
    const DWORD tag = found.dwReserved0;
    entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || IsReparseTagNameSurrogate(tag));
    if (!entry.isLink && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        entry.type = fs::file_type::directory;
        return entry;
    }
    // What it is, through the link when it is one: the listing does not say
    // where a link leads, nor whether a file is a pipe or a device (as Wine
    // lists a Unix one).
    const HANDLE file = CreateFileW(exactPath.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (entry.isLink && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
            entry.type = fs::file_type::not_found;
        else
            entry.error = HostError(error);
        return entry;
    }
    BY_HANDLE_FILE_INFORMATION info;
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        entry.type = GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                         ? fs::file_type::directory
                         : fs::file_type::regular;
        break;
    case FILE_TYPE_CHAR:
        entry.type = fs::file_type::character;
        break;
    case FILE_TYPE_PIPE:
        entry.type = fs::file_type::fifo;
        break;
    default:
        entry.type = fs::file_type::unknown;
        break;
    }
    CloseHandle(file);
    return entry;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const fs::path& exactFolder, std::error_code* ec)
{
    ec->clear();
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(Join(exactFolder, L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        *ec = HostError(GetLastError());
        return entries;
    }
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS) {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(Describe(Join(exactFolder, name).native(), found));
        if (!FindNextFileW(find, &found))
            error = GetLastError();
    }
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        *ec = HostError(error);
    return entries;
}

}  // namespace host

namespace {

const unsigned kGbk = 936;

bool WideToCodePage(const std::wstring& wide, unsigned codePage, std::string* out)
{
    if (wide.empty()) {
        out->clear();
        return true;
    }
    BOOL usedDefault = FALSE;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* pUsed = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, pUsed);
    if (n <= 0 || usedDefault)
        return false;
    out->assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), &(*out)[0], n, nullptr, pUsed);
    return !usedDefault;
}

std::wstring CodePageToWide(const std::string& text, unsigned codePage)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

}  // namespace

bool GbkFromHostName(const fs::path::string_type& name, std::string* gbk)
{
    return WideToCodePage(name, kGbk, gbk) && CodePageToWide(*gbk, kGbk) == name;
}

bool GbkFromUtf8(const std::string& utf8, std::string* gbk)
{
    const std::wstring wide = CodePageToWide(utf8, CP_UTF8);
    if (wide.empty() && !utf8.empty())
        return false;
    return GbkFromHostName(wide, gbk);
}

bool ConvertGbkToUtf8(const std::string& gbk, std::string* utf8)
{
    const std::wstring wide = CodePageToWide(gbk, kGbk);
    return (!wide.empty() || gbk.empty()) && WideToCodePage(wide, CP_UTF8, utf8);
}

fs::path HostPathBelow(const fs::path& folder, const std::string& gbkRelative)
{
    return folder / fs::path(CodePageToWide(gbkRelative, kGbk)).make_preferred();
}

// The engine's text holds any wide name whole (framework/WideText.h), so
// a setup or a folder under any name is reached, whatever the system's
// code page.
bool AnsiFromHost(const fs::path& host, CString* ansi)
{
    *ansi = AfxFromWide(host.wstring());
    return true;
}

EngineSetupPath::~EngineSetupPath() = default;

bool EngineSetupPath::Open(const fs::path& setup, std::string* error)
{
    // The engine opens the setup once the command has made DEST its current
    // folder: its name must not depend on the current folder.
    std::error_code ec;
    const fs::path absolute = fs::absolute(setup, ec);
    if (ec) {
        *error = Printable(setup) + ": cannot tell its full path: " + ec.message();
        return false;
    }
    if (AnsiFromHost(absolute, &m_ansi))
        return true;
    *error = Printable(setup) + ": the path cannot be named in the ANSI code page";
    return false;
}

std::string Printable(const fs::path& host)
{
    std::string utf8;
    WideToCodePage(host.wstring(), CP_UTF8, &utf8);
    return utf8;
}

FILE* OpenHostFile(const fs::path& host, const char* mode)
{
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(host.c_str(), wideMode.c_str());
}

}  // namespace sfxpack
