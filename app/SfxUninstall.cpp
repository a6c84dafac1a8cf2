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

#include <cstdint>
#include <cwchar>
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

// What the program that waits tells its copy: its own file's path, a pipe
// for an early word, and its process id.
const wchar_t kOriginalVariable[] = L"SFX_UNINSTALL_OF";
const wchar_t kReportVariable[] = L"SFX_UNINSTALL_REPORT";
const wchar_t kWaiterVariable[] = L"SFX_UNINSTALL_WAITER";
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
    // The copy's early word, for when this program's own file can only go
    // once this program has ended (see FinishAfterTheWaiter).
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        ::SetEnvironmentVariableW(kReportVariable, std::to_wstring(reinterpret_cast<uintptr_t>(writeEnd)).c_str());
        ::SetEnvironmentVariableW(kWaiterVariable, std::to_wstring(::GetCurrentProcessId()).c_str());
    }
    std::wstring line = L"\"" + AfxToWide(copy) + L"\" " + AfxToWide(AfxGetCommandLineArguments());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    SfxLog("the copy %s removes the installation", copy.GetString());
    m_log.Close();  // the copy keeps the record from here on
    const bool started = ::CreateProcessW(AfxToWide(copy).c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process) != 0;
    if (writeEnd)
        ::CloseHandle(writeEnd);
    if (!started) {
        if (readEnd)
            ::CloseHandle(readEnd);
        ::DeleteFileW(AfxToWide(copy).c_str());
        return RemoveInstallation(self);
    }
    // Either the copy ends (the pipe closes with nothing said), or it says
    // its exit code early and waits for this program to end.
    DWORD early = 0, got = 0;
    const bool saidEarly = readEnd && ::ReadFile(readEnd, &early, sizeof early, &got, nullptr) && got == sizeof early;
    if (readEnd)
        ::CloseHandle(readEnd);
    if (saidEarly) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return static_cast<int>(early);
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

void CSfxApp::FinishAfterTheWaiter(CSfxUninstallRun& run, int exitCode)
{
    // Windows keeps the waiting program's file while it runs, and it could
    // not be moved into the temporary folder (another volume): the waiter
    // is told the outcome now and returns it, and its file, then the
    // folder, go once it has ended. Only this copy then stays in the
    // temporary folder.
    wchar_t report[32] = {}, waiter[32] = {};
    HANDLE waiting = nullptr;
    if (::GetEnvironmentVariableW(kWaiterVariable, waiter, 32))
        waiting = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(waiter, nullptr, 10)));
    if (::GetEnvironmentVariableW(kReportVariable, report, 32)) {
        HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(report, nullptr, 10)));
        const DWORD code = static_cast<DWORD>(exitCode);
        DWORD written = 0;
        ::WriteFile(pipe, &code, sizeof code, &written, nullptr);
        ::CloseHandle(pipe);
    }
    if (waiting) {
        ::WaitForSingleObject(waiting, 60000);
        ::CloseHandle(waiting);
    }
    SfxLog("the uninstaller's own file %s", run.RemoveLeftUninstaller() ? "removed after it ended" : "could not be removed");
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
        if (dlg.Run() && dlg.ExitCode() == EXIT_REMOVED && dlg.Run()->UninstallerLeft())
            FinishAfterTheWaiter(*dlg.Run(), EXIT_REMOVED);
        return dlg.ExitCode();
    }
    CSfxUninstallRun run(folder, userData, m_commandLine.discard, aside);
    if (run.Check() != SFX_OK)
        return EXIT_NOT_REMOVED;
    if (run.Remove(nullptr, nullptr) != SFX_OK)
        return EXIT_PARTLY_REMOVED;
    SfxLog("removed");
    if (run.UninstallerLeft())
        FinishAfterTheWaiter(run, EXIT_REMOVED);
    return EXIT_REMOVED;
}
