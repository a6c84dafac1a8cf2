/*
 * Writes and removes the current user's Apps & features entry for an installation, and keeps the
 * Start-menu shortcut to its Rendo.exe. SfxRegisterInstallation trims the folder's trailing
 * separator, then writes every value in one chain that stops at the first failed write; the size
 * comes from InstalledKilobytes, which reads the installation record and adds the uninstaller and
 * the record file. SfxUnregisterInstallation deletes the key only when its InstallLocation names
 * the same folder. The Start-menu functions rely on StartMenuLink and on the shortcut helpers from
 * DesktopShortcut.h.
 */
#include "Registration.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "framework/FileSystem.h"
#include "framework/Mbcs.h"
#include "framework/WideText.h"
#include "install/SfxInstallRecord.h"
#include "install/SfxUninstaller.h"
#include "shell/DesktopShortcut.h"

// Opened under HKEY_CURRENT_USER by both registration functions, and exported so other code can
// name the same key.
const char* const SFX_UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvex";

namespace {

const char* const kDisplayName = "Orvex 高级通讯管理";
const char* const kPublisher = "Orvex";
const char* const kShortcutName = "Orvex 高级通讯管理.lnk";

// Stores value as UTF-16 REG_SZ; the byte count includes the terminating NUL, so "Orvex" takes 6
// wide characters, or 12 bytes.
bool SetString(HKEY key, const wchar_t* name, const CString& value)
{
    const std::wstring wide = AfxToWide(value);
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const wchar_t* name, DWORD value)
{
    // A REG_DWORD is the four bytes of value, passed by its address.
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

// The size Apps & features shows, in KB: what the record names, and the
// uninstaller and the record themselves.
DWORD InstalledKilobytes(const CString& folder)
{
    // When the record cannot be read, it adds nothing, and only the two files below are counted.
    CSfxInstallRecord record;
    CString error;
    uint64_t bytes = 0;
    if (record.Read(folder + "\\", &error))
        for (const SfxRecordedFile& file : record.Files())
            bytes += file.size;
    // A file that is missing fails GetFileAttributesExW and adds nothing.
    for (const CString& own : {folder + "\\" + SFX_UNINSTALLER_NAME, CSfxInstallRecord::PathIn(folder + "\\")}) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (::GetFileAttributesExW(AfxToWide(own).c_str(), GetFileExInfoStandard, &data))
            bytes += (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    // Rounds up to whole KB: 1 byte gives 1, 1024 gives 1, 1025 gives 2, and 0 gives 0.
    return static_cast<DWORD>((bytes + 1023) / 1024);
}

CString StartMenuLink()
{
    wchar_t programs[MAX_PATH];
    // CSIDL_FLAG_CREATE makes the Programs folder when it is missing; on failure the empty result
    // tells callers there is no shortcut path.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, programs)))
        return CString();
    return AfxFromWide(programs) + "\\" + kShortcutName;
}

// The folder as the uninstaller names it: no separator at its end (a
// double-byte character ending in the separator's byte is no separator).
CString WithoutTrailingSeparator(const CString& folder)
{
    const char* text = folder;
    int last = -1;
    // Steps by whole characters, so last ends at the start of the final character and never in the
    // middle of a double-byte one.
    for (int i = 0; text[i] != '\0'; i += AfxCharLength(text + i))
        last = i;
    // Keeps a drive root and a lone separator: "C:\" and "\" stay as they are, "C:\Orvex\" becomes
    // "C:\Orvex", and an empty folder (last == -1) is unchanged.
    const bool separator = last > 0 && text[last] == '\\' && AfxCharLength(text + last) == 1 && text[last - 1] != ':';
    return separator ? folder.Left(last) : folder;
}

}  // namespace

bool SfxRegisterInstallation(const CString& typedFolder, const CString& version)
{
    // The stored InstallLocation then carries no trailing separator, which is the form
    // SfxUnregisterInstallation compares against.
    const CString folder = WithoutTrailingSeparator(typedFolder);
    HKEY key = nullptr;
    // An existing key is reused and its values are overwritten; only the right to set values is
    // requested.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, AfxToWide(SFX_UNINSTALL_KEY).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return false;
    // Quoted because the folder may contain spaces.
    const CString uninstaller = "\"" + folder + "\\" + SFX_UNINSTALLER_NAME + "\"";
    SYSTEMTIME today;
    ::GetLocalTime(&today);
    CString date;
    // Eight digits with no separators: zero-padded year, then month, then day.
    date.Format("%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
    // && stops at the first failed write, so the values after it stay unwritten; the key is still
    // closed and false is returned.
    const bool written = SetString(key, L"DisplayName", kDisplayName) && SetString(key, L"UninstallString", uninstaller) &&
                         SetString(key, L"QuietUninstallString", uninstaller + " /S") &&
                         SetString(key, L"InstallLocation", folder) &&
                         SetString(key, L"DisplayIcon", folder + "\\Rendo.exe,0") &&
                         SetString(key, L"DisplayVersion", version) && SetString(key, L"Publisher", kPublisher) &&
                         SetString(key, L"InstallDate", date) &&
                         SetNumber(key, L"EstimatedSize", InstalledKilobytes(folder)) && SetNumber(key, L"NoModify", 1) &&
                         SetNumber(key, L"NoRepair", 1);
    ::RegCloseKey(key);
    return written;
}

bool SfxUnregisterInstallation(const CString& folder)
{
    HKEY key = nullptr;
    // No key means no entry is left for any folder, so removal counts as done.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, AfxToWide(SFX_UNINSTALL_KEY).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return true;
    // The buffer is zeroed, and the size leaves out one wide character, so a value stored without
    // its NUL still reads as terminated.
    wchar_t location[MAX_PATH * 2] = {};
    DWORD size = sizeof location - sizeof(wchar_t), type = 0;
    // Case-insensitive match against folder exactly as passed; a failed query or a non-REG_SZ
    // value leaves the key in place and reports true.
    const bool named = ::RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(location),
                                          &size) == ERROR_SUCCESS &&
                       type == REG_SZ && ::lstrcmpiW(location, AfxToWide(folder).c_str()) == 0;
    ::RegCloseKey(key);
    if (!named)
        return true;
    return ::RegDeleteKeyW(HKEY_CURRENT_USER, AfxToWide(SFX_UNINSTALL_KEY).c_str()) == ERROR_SUCCESS;
}

bool UpdateStartMenuShortcut(const CString& folder)
{
    const CString link = StartMenuLink();
    const CString target = folder + "\\Rendo.exe";
    if (link.IsEmpty())
        return false;
    // Writes only when the link does not already hold the target path; the result of
    // CreateShortcutFile is not used.
    if (!FileContainsText(link, target))
        CreateShortcutFile(target, link);
    // Checks the file again, so true means the link now contains the target path, however it got
    // there.
    return FileContainsText(link, target);
}

void RemoveStartMenuShortcut(const CString& folder)
{
    const CString link = StartMenuLink();
    // A link that points at another folder is left alone.
    if (!link.IsEmpty() && FileContainsText(link, folder + "\\Rendo.exe")) {
        // Attributes are cleared first so a read-only link can still be deleted.
        FsClearAttributes(link);
        FsDeleteFile(link);
    }
}
