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
#include "install/SfxUninstaller.h"
#include "shell/UninstallRun.h"
#include "ui/UninstallDlg.h"

namespace {

const wchar_t kOriginalVariable[] = L"SFX_UNINSTALL_OF";
const char* const kUninstallCaption = "Orvex通讯管理系统卸载";
const char* const kAnotherSetup = "另一个安装程序正在运行，请等它结束后再卸载。";

enum {
    EXIT_REMOVED = 0,
    EXIT_NOT_REMOVED = 3,
    EXIT_PARTLY_REMOVED = 4,
};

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
    const CString folder = FolderOf(uninstallerPath);
    SfxLog("uninstalling %s%s", folder.GetString(), m_commandLine.discard ? "; the user's data too" : "");
    if (AnotherSetupRuns()) {
        SfxLog("another setup is running; nothing removed");
        if (!m_commandLine.silent)
            ::MessageBoxW(nullptr, AfxToWide(kAnotherSetup).c_str(), AfxToWide(kUninstallCaption).c_str(),
                          MB_OK | MB_ICONWARNING);
        return EXIT_NOT_REMOVED;
    }
    std::vector<CString> userData;
    for (int i = 0; i < m_protectedFiles.GetSize(); ++i)
        userData.push_back(m_protectedFiles.GetAt(i));
    CString aside;
    aside.Format("%sOrvexUninstall-%lu.old", TempFolder().GetString(), ::GetCurrentProcessId());

    if (!m_commandLine.silent) {
        CUninstallDlg dlg(folder, userData, m_commandLine.discard, aside);
        dlg.DoModal();
        return dlg.ExitCode();
    }
    CSfxUninstallRun run(folder, userData, m_commandLine.discard, aside);
    if (run.Check() != SFX_OK)
        return EXIT_NOT_REMOVED;
    if (run.Remove(nullptr, nullptr) != SFX_OK)
        return EXIT_PARTLY_REMOVED;
    SfxLog("removed");
    return EXIT_REMOVED;
}
