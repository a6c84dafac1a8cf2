// The uninstaller's run. The program is the uninstaller when its own file
// ends with the uninstaller's mark (install/SfxUninstaller.h).
//
// It runs in two processes, as Inno Setup's does: the one started from the
// installation folder copies itself to the temporary folder, starts the
// copy and waits for it, and returns its exit code, so that whoever waits
// for the uninstaller (Apps & features, winget, a script) waits for the
// work. The copy removes the installation; the file of the program that
// waits, which Windows keeps from being deleted while it runs, is moved
// into the temporary folder instead.
//
//   /S        no window
//   /DISCARD  the user's data (the ten protected files and what the record
//             marks as the user's) goes too
//   /LOG=file the run's record (else %TEMP%\OrvexUninstall.log)
//
// Exit codes: 0 removed; 1 usage; 3 a check before anything was removed
// failed (the record missing or damaged, the client running, another
// setup running): nothing removed; 4 some files could not be removed,
// named in the log (a second run finishes the job).
#include <windows.h>

#include <string>
#include <vector>

#include "app/SfxApp.h"
#include "app/SfxLog.h"
#include "archive/SfxNameCheck.h"
#include "archive/SfxResult.h"
#include "framework/FileSystem.h"
#include "framework/WideText.h"
#include "install/SfxRemoval.h"
#include "install/SfxUninstaller.h"
#include "shell/DesktopShortcut.h"

namespace {

const wchar_t kOriginalVariable[] = L"SFX_UNINSTALL_OF";
const char* const kUninstallCaption = "Orvex通讯管理系统卸载";
const char* const kAskRemove = "确定要从计算机上删除 Orvex 通讯管理系统吗？\r\n\r\n安装文件夹：";
const char* const kAskUserData = "同时删除聊天记录等用户数据吗？\r\n\r\n选“否”则保留这些数据，以后重新安装时可以继续使用。";
const char* const kInUse = "Orvex 正在运行，请先退出 Orvex 程序，再按“重试”。\r\n\r\n";
const char* const kDamaged = "找不到安装记录或安装记录已损坏，没有删除任何文件。";
const char* const kAnotherSetup = "另一个安装程序正在运行，请等它结束后再卸载。";
const char* const kPartly = "有些文件无法删除，请稍后再运行卸载程序：\r\n\r\n";
const char* const kDone = "Orvex 通讯管理系统已从计算机上删除。";

enum {
    EXIT_REMOVED = 0,
    EXIT_NOT_REMOVED = 3,
    EXIT_PARTLY_REMOVED = 4,
};

int Ask(const char* text, UINT buttons)
{
    return ::MessageBoxW(nullptr, AfxToWide(text).c_str(), AfxToWide(kUninstallCaption).c_str(), buttons);
}

CString TempFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    return n == 0 || n > MAX_PATH ? CString() : AfxFromWide(temp, static_cast<int>(n));
}

CString FolderOf(const CString& path)
{
    const std::string parent = SfxParentFolder(path);
    return CString(parent.c_str());
}

}  // namespace

bool CSfxApp::IsUninstaller() { return SfxIsUninstaller(FsModulePath()); }

int CSfxApp::RunUninstall()
{
    wchar_t original[MAX_PATH * 2] = {};
    const DWORD n = ::GetEnvironmentVariableW(kOriginalVariable, original, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2)
        return RunUninstallCopy();
    ::SetEnvironmentVariableW(kOriginalVariable, nullptr);
    return RemoveInstallation(AfxFromWide(original, static_cast<int>(n)));
}

int CSfxApp::RunUninstallCopy()
{
    const CString self = FsModulePath();
    const CString temp = TempFolder();
    CString copy;
    copy.Format("%sOrvexUninstall-%lu.exe", temp.GetString(), ::GetCurrentProcessId());
    if (temp.IsEmpty() || !::CopyFileW(AfxToWide(self).c_str(), AfxToWide(copy).c_str(), FALSE)) {
        // Without a copy the work is done here; only this program's own file
        // may then stay behind, which a second run removes.
        SfxLog("cannot copy the uninstaller to the temporary folder (system error %ld); it runs in place", FsLastError());
        return RemoveInstallation(self);
    }
    ::SetEnvironmentVariableW(kOriginalVariable, AfxToWide(self).c_str());
    std::wstring line = L"\"" + AfxToWide(copy) + L"\" " + AfxToWide(AfxGetCommandLineArguments());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    SfxLog("the copy %s removes the installation", copy.GetString());
    m_log.Close();  // the copy keeps the record from here on
    if (!::CreateProcessW(AfxToWide(copy).c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ::DeleteFileW(AfxToWide(copy).c_str());
        return RemoveInstallation(self);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = EXIT_PARTLY_REMOVED;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The copy has ended; its file goes now (a moment's retry while the
    // system lets go of it).
    for (int attempt = 0; attempt < 50 && !::DeleteFileW(AfxToWide(copy).c_str()); ++attempt)
        ::Sleep(20);
    return static_cast<int>(exitCode);
}

int CSfxApp::RemoveInstallation(const CString& uninstallerPath)
{
    const bool windowed = !m_commandLine.silent;
    const CString folder = FolderOf(uninstallerPath);
    SfxLog("uninstalling %s%s", folder.GetString(), m_commandLine.discard ? "; the user's data too" : "");
    if (AnotherSetupRuns()) {
        SfxLog("another setup is running; nothing removed");
        if (windowed)
            Ask(kAnotherSetup, MB_OK | MB_ICONWARNING);
        return EXIT_NOT_REMOVED;
    }
    bool discard = m_commandLine.discard;
    if (windowed) {
        if (Ask((CString(kAskRemove) + folder).GetString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            SfxLog("the user chose not to uninstall");
            return EXIT_NOT_REMOVED;
        }
        discard = discard || Ask(kAskUserData, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }

    std::vector<CString> userData;
    for (int i = 0; i < m_protectedFiles.GetSize(); ++i)
        userData.push_back(m_protectedFiles.GetAt(i));
    CSfxRemoval removal(folder + "\\", userData, discard);
    CString aside;
    aside.Format("%sOrvexUninstall-%lu.old", TempFolder().GetString(), ::GetCurrentProcessId());
    removal.SetAsideRunningUninstaller(aside);
    for (;;) {
        const int checked = removal.Check();
        if (checked == SFX_OK)
            break;
        if (checked == SFX_ERR_IN_USE) {
            SfxLog("in use: %s; nothing removed", removal.ProblemPath().GetString());
            if (windowed && Ask((CString(kInUse) + removal.ProblemPath()).GetString(), MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY)
                continue;
        } else {
            SfxLog("%s; nothing removed", removal.ErrorText().GetString());
            if (windowed)
                Ask(kDamaged, MB_OK | MB_ICONERROR);
        }
        return EXIT_NOT_REMOVED;
    }
    const int removed = removal.Remove(nullptr, nullptr);
    RemoveDesktopShortcut(folder);
    if (removed != SFX_OK) {
        CString names;
        for (const CString& path : removal.NotRemoved())
            names += path + "\r\n";
        SfxLog("%d files could not be removed", static_cast<int>(removal.NotRemoved().size()));
        if (windowed)
            Ask((CString(kPartly) + names).GetString(), MB_OK | MB_ICONWARNING);
        return EXIT_PARTLY_REMOVED;
    }
    SfxLog("removed");
    if (windowed)
        Ask(kDone, MB_OK | MB_ICONINFORMATION);
    return EXIT_REMOVED;
}
