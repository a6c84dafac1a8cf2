// The setup deployed without anyone at the screen: /S with /D=, /DISCARD,
// /LOG= and the exit codes, started as its own process the way a
// software-distribution tool starts it, and watched for any window.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Capture.h"
#include "InstallerProcess.h"
#include "resource.h"
#include "archive/SfxArchiveWriter.h"
#include "archive/SfxVersion.h"
#include "support/ArchiveFixtures.h"
#include "support/CodePageText.h"
#include "support/HeldOpen.h"
#include "support/SavedRegistryValue.h"
#include "support/TempDir.h"

namespace {

const char* const kClientKey = "Software\\Microsoft\\Windows\\CurrentVersion\\QXClient";
const char* const kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kUserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

bool Exists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

CString TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

std::string ReadOr(const CString& path, const char* missing)
{
    return Exists(path) ? ReadBinaryFile(path) : std::string(missing);
}

// The log is UTF-8; the test's texts are GBK.
std::string Utf8(const std::string& gbk) { return EncodeText(CP_UTF8, DecodeText(936, gbk)); }

// What a program prints on standard output and standard error, run to its end.
std::string OutputOf(const std::wstring& commandLine)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0))
        return std::string();
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = write;
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;
    const bool started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(write);
    std::string output;
    char buffer[4096];
    DWORD n = 0;
    while (started && ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    CloseHandle(read);
    if (started) {
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return output;
}


BOOL CALLBACK AddText(HWND child, LPARAM all)
{
    char text[1024] = "";
    GetWindowTextA(child, text, sizeof text);
    *reinterpret_cast<std::string*>(all) += std::string(text) + "\n";
    return TRUE;
}

// Every text a window's controls show.
std::string TextsOf(HWND window)
{
    std::string texts;
    EnumChildWindows(window, &AddText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

class SilentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEnvironmentVariableA("SFX_RENDO_NO_WINDOW", "1");
        m_desktop = m_tmp.Path() + "\\desktop";
        CreateDirectoryA(m_desktop, nullptr);
        ASSERT_TRUE(m_shellDesktop.Set(m_desktop.GetString()));
        ASSERT_TRUE(m_userShellDesktop.Set(m_desktop.GetString()));
        m_client.Delete();
        m_files = {{"Rendo.exe", ReadBinaryFile(WindowsPathOfUnixPath(SFX_RENDO_EXE).c_str())},
                   {"data\\深圳\\a.txt", "shenzhen"},
                   {"user\\keep02.pst", "empty mailbox"}};
        const std::string stub = ReadBinaryFile(WindowsPathOfUnixPath(SFX_STUB_EXE).c_str());
        m_stubSize = stub.size();
        m_setup = m_tmp.Path() + "\\OrvexSetup.exe";
        WriteBinaryFile(m_setup, SfxBuildImage(stub, PackFiles(m_files)));
        m_log = m_tmp.Path() + "\\setup.log";
    }
    // Runs the setup with these arguments to its end; no window may appear.
    long Run(const std::string& arguments, const char* directory = nullptr)
    {
        return RunProgram(m_setup, arguments, directory);
    }
    long RunProgram(const CString& program, const std::string& arguments, const char* directory = nullptr)
    {
        InstallerProcess setup(program, directory, arguments.c_str());
        bool window = false;
        const bool ended = WaitUntil(
            [&] {
                window = window || setup.ShowsAWindow();
                return setup.WaitForExit(0) != -1;
            },
            60000);
        EXPECT_TRUE(ended) << arguments;
        EXPECT_FALSE(window) << arguments << ": a window appeared";
        return setup.WaitForExit(0);
    }
    std::string Log() const { return ReadOr(m_log, ""); }
    // An earlier installation, registered as the client registers it.
    CString EarlierInstallation(const char* name = "旧版 Orvex")
    {
        const CString folder = m_tmp.Path() + "\\" + name;
        CreateDirectoryA(folder, nullptr);
        CreateDirectoryA(folder + "\\user", nullptr);
        WriteBinaryFile(folder + "\\Rendo.exe", "earlier client");
        WriteBinaryFile(folder + "\\user\\keep02.pst", "the user's messages");
        EXPECT_TRUE(m_client.Set(folder.GetString()));
        return folder;
    }

    TempDir m_tmp;
    CString m_desktop, m_setup, m_log;
    size_t m_stubSize = 0;
    std::vector<FixtureFile> m_files;
    SavedRegistryValue m_shellDesktop{HKEY_CURRENT_USER, kShellFolders, "Desktop"};
    SavedRegistryValue m_userShellDesktop{HKEY_CURRENT_USER, kUserShellFolders, "Desktop"};
    SavedRegistryValue m_client{HKEY_LOCAL_MACHINE, kClientKey, "mainpath"};
};

TEST_F(SilentTest, InstallsIntoTheGivenFolderWithoutAWindowAndRecordsEveryStep)
{
    const CString dest = m_tmp.Path() + "\\安装 通讯";
    // /D= takes the rest of the line, spaces and all; switches in any case.
    EXPECT_EQ(0, Run("/s \"/LOG=" + std::string(m_log) + "\" /D=" + dest.GetString()));
    for (const FixtureFile& f : m_files)
        EXPECT_EQ(f.content, ReadOr(dest + "\\" + f.name.c_str(), "<missing>")) << f.name;
    EXPECT_TRUE(Exists(m_desktop + "\\Orvex 高级通讯管理.lnk"));
    EXPECT_FALSE(Exists(dest + "\\rendo-started.txt")) << "the client starts only with /RUN";

    const std::string log = Log();
    for (const char* line : {"Orvex setup " SFX_PROJECT_VERSION ", ", "command line: ", "install mode 0; folder ",
                             "check digests: ok", "check files to replace are free: ok", "wrote ",
                             "result: success", "desktop shortcut: there", "exit code 0"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << " missing from:\n" << log;
    // UTF-8, whatever the system's code page.
    EXPECT_NE(std::string::npos, log.find(Utf8("data\\深圳\\a.txt"))) << log;

    // The release's version that sfxpack build writes names the setup.
    std::string stub = ReadBinaryFile(WindowsPathOfUnixPath(SFX_STUB_EXE).c_str());
    ASSERT_TRUE(SfxWriteVersion(&stub, "3.2.1-beta"));
    WriteBinaryFile(m_setup, SfxBuildImage(stub, PackFiles(m_files)));
    EXPECT_EQ(0, Run("/S \"/LOG=" + std::string(m_log) + "\" /D=" + dest.GetString()));
    EXPECT_NE(std::string::npos, Log().find("Orvex setup 3.2.1-beta, ")) << Log();

    // /RUN starts the client in its folder once the installation is done; a
    // log that cannot be written changes nothing.
    EXPECT_EQ(0, Run("/S /RUN \"/LOG=" + std::string(m_tmp.Path()) + "\\no such folder\\setup.log\" /D=" + dest.GetString()));
    EXPECT_TRUE(WaitUntil([&] { return Exists(dest + "\\rendo-started.txt"); }, 20000));
    // Its record went to the temporary folder, saying why.
    const std::string tempLog = ReadOr(TempFolder() + "OrvexSetup.log", "");
    const std::string reason = "the record is here: cannot be written to " + std::string(m_tmp.Path()) + "\\no such folder";
    EXPECT_NE(std::string::npos, tempLog.find(Utf8(reason + "\\setup.log: "))) << tempLog;
}

TEST_F(SilentTest, OverAnEarlierInstallationKeepsItsDataUnlessToldToDiscardIt)
{
    const CString earlier = EarlierInstallation();
    EXPECT_EQ(0, Run("/S"));
    EXPECT_EQ(m_files[0].content, ReadOr(earlier + "\\Rendo.exe", "<missing>"));
    EXPECT_EQ("the user's messages", ReadOr(earlier + "\\user\\keep02.pst", "<missing>"));

    EXPECT_EQ(0, Run("/S /DISCARD"));
    EXPECT_EQ("empty mailbox", ReadOr(earlier + "\\user\\keep02.pst", "<missing>"));

    // Another folder is no installation over the earlier one: every file goes in.
    const CString elsewhere = m_tmp.Path() + "\\elsewhere";
    EXPECT_EQ(0, Run("/S /D=" + std::string(elsewhere)));
    EXPECT_EQ("empty mailbox", ReadOr(elsewhere + "\\user\\keep02.pst", "<missing>"));

    // The earlier folder in letters whose case Windows folds beyond A to Z
    // is that folder all the same: its user data stays.
    const CString fullwidth = EarlierInstallation("ＡＢ");
    EXPECT_EQ(0, Run("/S /D=" + std::string(m_tmp.Path()) + "\\ａｂ"));
    EXPECT_EQ("the user's messages", ReadOr(fullwidth + "\\user\\keep02.pst", "<missing>"));
}

TEST_F(SilentTest, ARunningClientIsNamedAndNothingChangesUntilItQuits)
{
    const CString earlier = EarlierInstallation();
    {
        HeldOpen client(earlier + "\\Rendo.exe");
        EXPECT_EQ(3, Run("/S /LOG=" + std::string(m_log)));
    }
    EXPECT_EQ("earlier client", ReadOr(earlier + "\\Rendo.exe", "<missing>"));
    EXPECT_FALSE(Exists(earlier + "\\data"));
    EXPECT_NE(std::string::npos, Log().find(Utf8("in use: " + std::string(earlier) + "\\Rendo.exe"))) << Log();
    EXPECT_EQ(0, Run("/S"));
    EXPECT_EQ(m_files[0].content, ReadOr(earlier + "\\Rendo.exe", "<missing>"));

    // Another setup at work: this one waits its turn, changing nothing.
    HANDLE running = CreateMutexW(nullptr, FALSE, L"Global\\OrvexSetup.Running");
    EXPECT_EQ(3, Run("/S /LOG=" + std::string(m_log)));
    EXPECT_NE(std::string::npos, Log().find("another setup is running")) << Log();
    // Writing both records this one would write: it leaves its own beside them.
    {
        HeldOpen log(m_log), tempLog(TempFolder() + "OrvexSetup.log");
        EXPECT_EQ(3, Run("/S /LOG=" + std::string(m_log)));
    }
    CloseHandle(running);
    std::string own;
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(TempFolder() + "OrvexSetup-*.log", &found);
    for (bool more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &found)) {
        own += ReadOr(TempFolder() + found.cFileName, "");
        DeleteFileA(TempFolder() + found.cFileName);
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    EXPECT_NE(std::string::npos, own.find("another setup is running")) << own;
}

// The uninstaller the installation left in its folder, run as winget and
// Intune run the registered quiet command: no window, and done when it
// returns (its copy in the temporary folder did the work).
TEST_F(SilentTest, TheUninstallerRemovesOnlyWhatWasInstalledAndReturnsWhenDone)
{
    const CString dest = m_tmp.Path() + "\\安装 通讯";
    const CString uninstaller = dest + "\\OrvexUninstall.exe";
    const std::string log = " \"/LOG=" + std::string(m_log) + "\"";
    ASSERT_EQ(0, Run("/S /D=" + std::string(dest)));
    ASSERT_TRUE(Exists(uninstaller));
    // Registered for Apps & features, winget and Intune, with a Start-menu shortcut.
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvex";
    const auto text = [&](const wchar_t* name) {
        wchar_t value[1024] = {};
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS
                   ? EncodeText(CP_UTF8, std::wstring(value))
                   : std::string("<missing>");
    };
    const auto number = [&](const wchar_t* name) {
        DWORD value = 0, size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS
                   ? static_cast<long>(value)
                   : -1L;
    };
    const std::string quoted = "\"" + Utf8(std::string(uninstaller)) + "\"";
    EXPECT_EQ(text(L"DisplayName"), Utf8("Orvex 高级通讯管理"));
    EXPECT_EQ(text(L"UninstallString"), quoted);
    EXPECT_EQ(text(L"QuietUninstallString"), quoted + " /S");
    EXPECT_EQ(text(L"InstallLocation"), Utf8(std::string(dest)));
    EXPECT_EQ(text(L"DisplayVersion"), SFX_PROJECT_VERSION);
    EXPECT_EQ(text(L"Publisher"), "Orvex");
    EXPECT_EQ(text(L"InstallDate").size(), 8u);
    EXPECT_GT(number(L"EstimatedSize"), 0);
    EXPECT_EQ(number(L"NoModify"), 1);
    EXPECT_EQ(number(L"NoRepair"), 1);
    wchar_t programs[MAX_PATH];
    ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs));
    const std::wstring startLink = std::wstring(programs) + L"\\" + DecodeText(936, "Orvex 高级通讯管理.lnk");
    EXPECT_NE(GetFileAttributesW(startLink.c_str()), INVALID_FILE_ATTRIBUTES);
    WriteBinaryFile(dest + "\\notes.txt", "the user's own");
    WriteBinaryFile(dest + "\\user\\keep01.pst", "chat history");

    // The client running: named, nothing removed.
    {
        HeldOpen client(dest + "\\Rendo.exe");
        EXPECT_EQ(3, RunProgram(uninstaller, "/S" + log));
        EXPECT_NE(std::string::npos, Log().find("in use: ")) << Log();
        EXPECT_TRUE(Exists(dest + "\\data\\深圳\\a.txt"));
    }
    // The registered quiet command, as winget and Intune run it.
    const std::string quiet = GbkFromUtf8(text(L"QuietUninstallString"));
    const size_t close = quiet.find('"', 1);
    ASSERT_TRUE(quiet[0] == '"' && close != std::string::npos) << quiet;
    EXPECT_EQ(0, RunProgram(quiet.substr(1, close - 1).c_str(), quiet.substr(close + 2) + log));
    EXPECT_EQ(ListFilesBelow(dest), (std::vector<std::string>{"notes.txt", "user\\keep01.pst", "user\\keep02.pst"}))
        << Log();
    EXPECT_FALSE(Exists(m_desktop + "\\Orvex 高级通讯管理.lnk"));
    EXPECT_EQ(GetFileAttributesW(startLink.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(text(L"DisplayName"), "<missing>");
    EXPECT_NE(std::string::npos, Log().find("exit code 0")) << Log();

    // Again with /DISCARD: the user's data goes too, the user's own file stays.
    ASSERT_EQ(0, Run("/S /D=" + std::string(dest)));
    EXPECT_EQ(0, RunProgram(uninstaller, "/S /DISCARD" + log));
    EXPECT_EQ(ListFilesBelow(dest), std::vector<std::string>{"notes.txt"}) << Log();

    // A damaged record: nothing removed, code 3.
    ASSERT_EQ(0, Run("/S /D=" + std::string(dest)));
    std::string record = ReadBinaryFile(dest + "\\sfxinstall.zjn");
    record[record.size() / 2] ^= 1;
    WriteBinaryFile(dest + "\\sfxinstall.zjn", record);
    const std::vector<std::string> before = ListFilesBelow(dest);
    EXPECT_EQ(3, RunProgram(uninstaller, "/S" + log));
    EXPECT_EQ(ListFilesBelow(dest), before);
}

// Windows keeps a running program's file; where it cannot be moved into the
// temporary folder either (another volume: here a handle that shares no
// deletion stands for it), the copy says the outcome early, the waiting
// program returns it, and its file goes once it has ended.
TEST_F(SilentTest, AnUninstallerThatCannotGoWhileItRunsGoesOnceItHasEnded)
{
    const CString dest = m_tmp.Path() + "\\dest";
    const CString uninstaller = dest + "\\OrvexUninstall.exe";
    ASSERT_EQ(0, Run("/S /D=" + std::string(dest)));
    HANDLE held = CreateFileW(DecodeText(936, std::string(uninstaller)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(0, RunProgram(uninstaller, "/S /DISCARD \"/LOG=" + std::string(m_log) + "\""));
    EXPECT_EQ(ListFilesBelow(dest), std::vector<std::string>{"OrvexUninstall.exe"});
    CloseHandle(held);
    EXPECT_TRUE(WaitUntil([&] { return !Exists(dest); }, 15000)) << Log();
    EXPECT_NE(std::string::npos, Log().find("removed after it ended")) << Log();
}

// As Apps & features shows and removes it: Wine's own uninstaller lists the
// entry and starts the registered command, whose window removes Orvex.
TEST_F(SilentTest, WinesUninstallerListsOrvexAndItsWindowRemovesIt)
{
    const CString dest = m_tmp.Path() + "\\dest";
    ASSERT_EQ(0, Run("/S /D=" + std::string(dest)));
    WriteBinaryFile(dest + "\\notes.txt", "the user's own");
    EXPECT_NE(std::string::npos, OutputOf(L"uninstaller.exe --list").find("Orvex|||")) << OutputOf(L"uninstaller.exe --list");

    InstallerProcess remover(CString("C:\\windows\\system32\\uninstaller.exe"), nullptr, "--remove Orvex");
    HWND dlg = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dlg = FindWindowW(L"#32770", DecodeText(936, "Orvex通讯管理系统卸载").c_str())) != nullptr; },
                          30000));
    EXPECT_TRUE(WaitUntil([&] { return DialogItemText(dlg, IDC_UNINSTALL_MESSAGE).find(std::string(dest)) != std::string::npos; },
                          30000));
    Sleep(700);  // painted on the screen the picture is taken from
    WritePng(CaptureWindow(dlg), ScreenshotPath("uninstaller.png"));
    ClickDialogItem(dlg, IDC_START);
    EXPECT_TRUE(WaitUntil([&] { return DialogItemText(dlg, IDC_STATUS) == "Orvex 通讯管理系统已从计算机上删除。"; }, 30000))
        << DialogItemText(dlg, IDC_STATUS);
    EXPECT_TRUE(WaitUntil([&] { return DialogItemText(dlg, IDCANCEL) == "关闭"; }, 30000));
    Sleep(700);
    WritePng(CaptureWindow(dlg), ScreenshotPath("uninstaller-done.png"));
    ClickDialogItem(dlg, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dlg); }, 30000));
    EXPECT_EQ(ListFilesBelow(dest), (std::vector<std::string>{"notes.txt", "user\\keep02.pst"}));
    EXPECT_EQ(std::string::npos, OutputOf(L"uninstaller.exe --list").find("Orvex|||"));
}

TEST_F(SilentTest, AWindowStartedWhileAnotherSetupRunsLeavesThatRunsFilesAlone)
{
    // The other setup is part way through its update of the registered
    // folder: its new client waits as Rendo.exe.zun.
    const CString folder = EarlierInstallation();
    WriteBinaryFile(folder + "\\Rendo.exe.zun", "the other setup's new client");
    const HANDLE running = CreateMutexW(nullptr, FALSE, L"Global\\OrvexSetup.Running");
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    {
        InstallerProcess setup(m_setup);
        EXPECT_TRUE(setup.WaitForDialog());  // the keep-data question: start-up is over
        EXPECT_EQ(ReadOr(folder + "\\Rendo.exe.zun", "removed"), "the other setup's new client");
    }
    CloseHandle(running);
}

TEST_F(SilentTest, TheMarkerKeepsTheUserDataWhateverTheSwitchesAsTheReadmeSays)
{
    // /S /DISCARD over an installation that holds the marker: kept all the same.
    const CString earlier = EarlierInstallation();
    WriteBinaryFile(earlier + "\\user\\keep01.pst", "the marker");
    EXPECT_EQ(0, Run("/S /DISCARD \"/LOG=" + std::string(m_log) + "\""));
    EXPECT_EQ("the user's messages", ReadOr(earlier + "\\user\\keep02.pst", "<missing>"));
    EXPECT_NE(std::string::npos, Log().find("user data kept")) << Log();

    // /D= into a copy of an installation: a new installation, its user data kept.
    const CString copy = m_tmp.Path() + "\\copy";
    CreateDirectoryA(copy, nullptr);
    CreateDirectoryA(copy + "\\user", nullptr);
    WriteBinaryFile(copy + "\\user\\keep01.pst", "the marker");
    WriteBinaryFile(copy + "\\user\\keep02.pst", "copied messages");
    EXPECT_EQ(0, Run("/S \"/LOG=" + std::string(m_log) + "\" /D=" + std::string(copy)));
    EXPECT_EQ("copied messages", ReadOr(copy + "\\user\\keep02.pst", "<missing>"));
    EXPECT_EQ(m_files[0].content, ReadOr(copy + "\\Rendo.exe", "<missing>"));
    EXPECT_NE(std::string::npos, Log().find("2 to write into " + std::string(copy) + "\\; user data kept")) << Log();
}

TEST_F(SilentTest, ADamagedSetupWritesNothing)
{
    std::string bytes = ReadBinaryFile(m_setup);
    bytes[m_stubSize + 8] ^= 0x40;  // a byte of the first payload: the digests find it
    WriteBinaryFile(m_setup, bytes);
    const CString dest = m_tmp.Path() + "\\dest";
    EXPECT_EQ(2, Run("/S /D=" + std::string(dest)));
    EXPECT_FALSE(Exists(dest));
    // A name holding a GBK code without a character: no host spells it alike.
    std::vector<FixtureFile> files = m_files;
    files.push_back({"\xA2\xAB.txt", "no character"});
    WriteBinaryFile(m_setup, MakeInstallerImage(files, ReadBinaryFile(WindowsPathOfUnixPath(SFX_STUB_EXE).c_str())));
    EXPECT_EQ(2, Run("/S /D=" + std::string(dest)));
    EXPECT_FALSE(Exists(dest));
}

// A registered value that is no string and ends part way through a
// double-byte character names no earlier installation: joined to it, the
// backslash became that character's second byte, and the setup installed
// beside the folder, into names such as "old乗Rendo.exe".
TEST_F(SilentTest, ARegisteredFolderCutInsideACharacterIsNoEarlierInstallation)
{
    ASSERT_TRUE(m_client.Set("placeholder"));
    const std::string cut = std::string(m_tmp.Path()) + "\\old\x81";
    CreateDirectoryA((m_tmp.Path() + "\\old").GetString(), nullptr);
    WriteBinaryFile((cut + "\\Rendo.exe").c_str(), "what the cut value names");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_SET_VALUE, &key));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(cut.data());
    RegSetValueExA(key, "mainpath", 0, REG_BINARY, bytes, static_cast<DWORD>(cut.size()));
    RegCloseKey(key);

    const std::vector<std::string> before = ListFilesBelow(m_tmp.Path());
    EXPECT_EQ(0, Run("/S \"/LOG=" + std::string(m_log) + "\""));
    std::vector<std::string> after = ListFilesBelow(m_tmp.Path());
    // Beside the folder nothing but the log and the desktop's shortcut.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& f) { return f == "setup.log" || f.rfind("desktop\\", 0) == 0; }),
                after.end());
    EXPECT_EQ(after, before) << Log();
    // Installed into the folder proposed for a new installation; removed again.
    const std::string mode = Utf8("install mode 0; folder ");
    const size_t at = Log().find(mode);
    ASSERT_NE(std::string::npos, at) << Log();
    const std::string folder = GbkFromUtf8(Log().substr(at + mode.size(), Log().find('\r', at) - at - mode.size()));
    EXPECT_EQ(0, RunProgram((folder + "\\OrvexUninstall.exe").c_str(), "/S /DISCARD"));
}

// Lines an administrator may get wrong: each is refused with its code, no
// window, and nothing written, not even over the earlier installation that
// a line read in part would install into.
TEST_F(SilentTest, ALineThatCannotBeUsedIsRefusedWithoutAWindowAndWritesNothing)
{
    const CString earlier = EarlierInstallation();
    // Started in the scratch folder, so that a drive named alone would be it.
    const std::string drive = std::string(m_tmp.Path()).substr(0, 2);
    const struct {
        std::string arguments;
        long code;
    } cases[] = {
        {"/S /D=" + drive, 3},  // the drive's current folder: relative
        // A quote left open swallowed the switches after it.
        {"/S \"/LOG=" + std::string(m_log) + " /DISCARD", 1},
        // Not read whole, yet asking for silence: no message box may wait.
        {"/S=1", 1},
        {"/S/D=" + std::string(m_tmp.Path()) + "\\dest", 1},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> before = ListFilesBelow(m_tmp.Path());
        EXPECT_EQ(c.code, Run(c.arguments, m_tmp.Path())) << c.arguments;
        EXPECT_EQ(ListFilesBelow(m_tmp.Path()), before) << c.arguments;
        EXPECT_EQ("earlier client", ReadOr(earlier + "\\Rendo.exe", "<missing>")) << c.arguments;
    }
}

TEST_F(SilentTest, ASwitchNotUnderstoodEndsWithTheUsageCode)
{
    // Silent: not even the usage is shown; the record says why.
    EXPECT_EQ(1, Run("/S /LOG=" + std::string(m_log) + " /QUIET"));
    EXPECT_NE(std::string::npos, Log().find("usage: unknown switch: /QUIET")) << Log();
    // Without /LOG the record goes to the user's temporary folder.
    EXPECT_EQ(1, Run("/S /D"));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    EXPECT_NE(std::string::npos, ReadOr(CString(temp) + "OrvexSetup.log", "").find("usage: unknown switch: /D"));

    // Interactive: a message box lists the switches, then the same code.
    InstallerProcess setup(m_setup, nullptr, "/X");
    const HWND box = setup.WaitForDialog();
    ASSERT_TRUE(box);
    const std::string shown = TextsOf(box);
    for (const char* word : {"/X", "/S", "/D=", "/DISCARD", "/RUN", "/LOG="})
        EXPECT_NE(std::string::npos, shown.find(word)) << word << " not in: " << shown;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(1, setup.WaitForExit(30000));
}

}  // namespace
