#include "SfxApp.h"

#include <cstdlib>
#include <vector>

#include "app/KeepDataDlg.h"
#include "app/Registry.h"
#include "archive/SfxArchive.h"
#include "archive/SfxVersion.h"
#include "install/SfxUndo.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/Mbcs.h"
#include "framework/WideText.h"
#include "framework/win32/DialogFont.h"
#include "ui/SfxDlg.h"

const char* const SFX_CLIENT_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\QXClient";
const char* const SFX_CLIENT_PATH_VALUE = "mainpath";
const char* const SFX_CLIENT_EXE = "\\Rendo.exe";
const char* const SFX_KEEP_MESSAGE_PREFIX = "在";
const char* const SFX_KEEP_MESSAGE_SUFFIX =
    "下\r\n发现《Orvex》已使用的历史版本\r\n\r\n建议保留该旧版本下用户历史数据 继续..\r\n";
const char* const SFX_TEXT_UNINSTALL_USAGE =
    "用法：OrvexUninstall.exe [/S] [/DISCARD] [/LOG=文件]\r\n"
    "\r\n"
    "/S：静默卸载，不显示任何窗口\r\n"
    "/DISCARD：同时删除聊天记录等用户数据\r\n"
    "/LOG=文件：卸载记录写入该文件（UTF-8）\r\n"
    "\r\n"
    "退出代码：\r\n"
    "0 卸载成功\r\n"
    "1 参数有误\r\n"
    "3 卸载前的检查未通过，没有删除任何文件\r\n"
    "4 有些文件无法删除，详见记录";
const char* const SFX_TEXT_USAGE =
    "用法：OrvexSetup.exe [/S] [/DISCARD]\r\n"
    "            [/RUN] [/LOG=文件] [/D=目录]\r\n"
    "\r\n"
    "/S：静默安装，不显示任何窗口\r\n"
    "/D=目录：安装目录，须为最后一个参数，可含空格，不加引号\r\n"
    "/DISCARD：覆盖旧版本时不保留用户历史数据\r\n"
    "/RUN：安装完成后启动 Orvex\r\n"
    "/LOG=文件：安装记录写入该文件（UTF-8）\r\n"
    "\r\n"
    "退出代码：\r\n"
    "0 安装成功\r\n"
    "1 参数有误\r\n"
    "2 安装程序已损坏，未作任何改动\r\n"
    "3 安装前的检查未通过，未作任何改动\r\n"
    "4 安装失败，原有安装已恢复";

namespace {
const char* const kAppCaption = "Orvex通讯管理系统安装提示";

// Where the dialogs' face is not found by its Chinese name "宋体": SimSun
// by its English name first (the same face, on a Windows that knows only
// that name), then the Simplified Chinese faces Windows most likely has:
// Microsoft YaHei, its Chinese user-interface face, on every Windows since
// Vista whatever its language; SimHei and NSimSun with the Chinese fonts.
const wchar_t* const kChineseFaces[] = {L"SimSun", L"Microsoft YaHei", L"Microsoft YaHei UI", L"SimHei", L"NSimSun",
                                        nullptr};
}  // namespace

CSfxApp::CSfxApp() : CWinApp(nullptr) { AfxSetDialogFallbackFaces(kChineseFaces); }

BOOL CSfxApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();

    m_commandLine = SfxParseCommandLine(AfxGetCommandLineArguments());
    m_bUninstaller = IsUninstaller();
    StartLog();
    AddProtectedFiles();

    if (!m_commandLine.error.IsEmpty()) {
        SfxLog("usage: %s", m_commandLine.error.GetString());
        // With /S not even this is shown: nobody is there to read it.
        if (!m_commandLine.silent) {
            const CString text = CString("无法识别的参数：") + m_commandLine.badArgument + "\r\n\r\n" +
                                 (m_bUninstaller ? SFX_TEXT_UNINSTALL_USAGE : SFX_TEXT_USAGE);
            ::MessageBoxW(nullptr, AfxToWide(text).c_str(), AfxToWide(kAppCaption).c_str(), MB_OK | MB_ICONWARNING);
        }
        m_nExitCode = SFX_EXIT_USAGE;
        return FALSE;
    }
    if (m_bUninstaller) {
        m_nExitCode = RunUninstall();
        return FALSE;
    }
    if (m_commandLine.silent) {
        m_nExitCode = RunSilent();
        return FALSE;
    }

    // Taken now so that a silent setup or the uninstaller started meanwhile
    // waits its turn. A window that finds another setup goes on: start asks
    // again and says so (OnStart).
    m_bAnotherSetupAtStart = AnotherSetupRuns();
    if (m_bAnotherSetupAtStart)
        SfxLog("another setup is running");
    CString strPrevPath;
    const int nMode = CheckPreviousInstallation(strPrevPath);
    if (nMode == -1) {
        SfxLog("the user quit at the keep-data question; exit code 0");
        m_log.Close();
        exit(0);
    }
    SfxLog("install mode %d: %s", nMode,
           nMode == 2 ? "over the earlier installation, its user data kept"
                      : nMode == 1 ? "over the earlier installation, its user data not kept" : "no earlier installation");

    {
        CSfxDlg dlg(nullptr);
        m_pMainWnd = &dlg;
        dlg.m_strInstallMode = static_cast<char>(nMode);
        dlg.m_strPrevPath = strPrevPath;
        dlg.DoModal();
        // The dialog is destroyed with this scope; nothing may reach it after.
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

int CSfxApp::ExitInstance()
{
    SfxLog("exit code %d", m_nExitCode);
    m_log.Close();
    return m_nExitCode;
}

bool CSfxApp::OpenLog(CString* notOpened)
{
    // Where /LOG says, else in the user's temporary folder (the last run's,
    // for support to ask for after a failure). Where that cannot be opened
    // (no such folder, or another setup writing it, whose run this one then
    // waits for), the temporary folder, then a name of this run's own: every
    // run leaves a record somewhere.
    std::vector<CString> places;
    if (m_commandLine.hasLog)
        places.push_back(m_commandLine.logPath);
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n != 0 && n <= MAX_PATH) {
        const CString folder = AfxFromWide(temp, static_cast<int>(n));
        const char* name = m_bUninstaller ? "OrvexUninstall" : "OrvexSetup";
        places.push_back(folder + name + ".log");
        CString own;
        own.Format("%s%s-%lu.log", folder.GetString(), name, ::GetCurrentProcessId());
        places.push_back(own);
    }
    for (const CString& place : places) {
        CString why;
        if (m_log.Open(place, &why))
            return true;
        *notOpened += (notOpened->IsEmpty() ? "" : "; ") + place + ": " + why;
    }
    return false;
}

void CSfxApp::StartLog()
{
    CString notOpened;
    if (!OpenLog(&notOpened))
        return;
    m_pLog = &m_log;
    const CString module = FsModulePath();
    CFile self;
    int64_t size = -1;
    try {
        if (self.Open(module, CFile::modeRead | CFile::shareDenyNone))
            size = self.GetLength();
    } catch (const CFileException&) {
        // The size is for the record only.
    }
    // The release's version, as sfxpack build wrote it, else the stub's own.
    std::string version;
    if (self.IsOpen()) {
        struct OpenSelf {
            CFile* file;
            int64_t size;
        } open{&self, size};
        version = SfxReadVersion(
            [](void* context, int64_t offset, void* buffer, int length) {
                const OpenSelf& f = *static_cast<OpenSelf*>(context);
                if (offset < 0 || length < 0 || offset > f.size - length)
                    return false;
                try {
                    f.file->Seek(static_cast<LONG>(offset), CFile::begin);
                    return f.file->Read(buffer, static_cast<UINT>(length)) == static_cast<UINT>(length);
                } catch (const CFileException&) {
                    return false;
                }
            },
            &open, size);
    }
    m_strReleaseVersion = version.empty() ? CString(SFX_SETUP_VERSION) : CString(version.c_str());
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    SfxLog("Orvex setup %s, %s, %lld bytes, started %04u-%02u-%02u %02u:%02u:%02u", m_strReleaseVersion.GetString(),
           module.GetString(), static_cast<long long>(size), now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
           now.wSecond);
    SfxLog("command line: %s", AfxFromWide(::GetCommandLineW()).GetString());
    SfxLog("system code page %u, %s", ::GetACP(), m_commandLine.silent ? "no window (/S)" : "interactive");
    if (!notOpened.IsEmpty())
        SfxLog("the record is here: cannot be written to %s", notOpened.GetString());
}

bool CSfxApp::AnotherSetupRuns()
{
    if (m_hRunning)
        return false;  // this setup holds it already
    // Held for the whole run by every setup, silent or not, in every
    // session: two setups must not write the same installation at once.
    HANDLE running = ::CreateMutexW(nullptr, FALSE, L"Global\\OrvexSetup.Running");
    const DWORD error = ::GetLastError();
    if (running && error != ERROR_ALREADY_EXISTS) {
        m_hRunning = running;
        return false;
    }
    // Not kept: a handle of ours would keep the name alive after the other
    // setup ends, and a window that asks again could never take its turn.
    if (running)
        ::CloseHandle(running);
    return true;
}

bool CSfxApp::FindPreviousInstallation(CString& strPrevPath)
{
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, SFX_CLIENT_KEY, SFX_CLIENT_PATH_VALUE, &strPrevPath))
        return false;
    if (strPrevPath.GetString()[0] == '\0')
        return false;
    // A value that is no string may end part way through a double-byte
    // character: the backslash joined to it would become that character's
    // second byte, and the setup would install beside the folder it names.
    if (!AfxEndsOnCharacter(strPrevPath)) {
        SfxLog("earlier installation registered in %s: not whole characters; taken as none",
               strPrevPath.GetString());
        return false;
    }
    // An update of that installation killed part way (End task, a power
    // cut) may have moved the client aside: its journal puts the earlier
    // installation back before the client is looked for.
    const CString folder = FsWithTrailingBackslash(strPrevPath);
    CString notPutBack;
    // Not while another setup runs: what lies there may be that run's own
    // files in the middle of its work (NAME.zun, NAME.zbk), not leftovers.
    if (FsIsAbsoluteFolder(folder) && !m_bAnotherSetupAtStart) {
        CSfxUndo::Recover(folder, &notPutBack);
        // An older version's update cut without its journal may have left
        // the client as Rendo.exe.zbk alone.
        CSfxUndo::SweepLeftovers(folder, {CString(SFX_CLIENT_EXE + 1)});
    }
    // Joined as stored: a folder registered with a trailing backslash gives a doubled one.
    const bool found = FileExists(strPrevPath + SFX_CLIENT_EXE);
    SfxLog("earlier installation registered in %s: %s", strPrevPath.GetString(),
           found ? "Rendo.exe found" : "no Rendo.exe there");
    return found;
}

int CSfxApp::CheckPreviousInstallation(CString& strPrevPath)
{
    if (!FindPreviousInstallation(strPrevPath))
        return 0;

    CKeepDataDlg dlg(nullptr);
    dlg.m_strMessage = CString(SFX_KEEP_MESSAGE_PREFIX) + strPrevPath + SFX_KEEP_MESSAGE_SUFFIX;
    dlg.DoModal();
    return m_nInstallMode;
}
