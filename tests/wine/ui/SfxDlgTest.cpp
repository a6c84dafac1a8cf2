// The installer's main dialog, run modally in this process and driven from
// a second thread with real messages: folder proposal, extraction with its
// status texts and bar, failures, countdown, launch of the client and the
// ways the dialog ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/ArchiveFixtures.h"
#include "Capture.h"
#include "support/CodePageText.h"
#include "support/DamagedCorpus.h"
#include "DialogDriver.h"
#include "TextHeight.h"
#include "support/TempDir.h"
#include "app/Registry.h"
#include "archive/SfxArchiveWriter.h"
#include "app/SfxAppState.h"
#include "framework/win32/Time.h"
#include "framework/win32/WinApp.h"
#include "resource.h"
#include "shell/DesktopShortcut.h"
#include "ui/SfxDlg.h"

namespace {

// The texts as the installer must show them, written here independently.
const std::string kCopying = "正在拷贝 ";
// The status text after a successful run; tests wait for it before reading the folder or the
// countdown.
const std::string kDone =
    "系统安装结束，桌面已生成程序快捷方式图标.. 用户退出后可点击快捷方式图标运行程序..或等待数秒，程序将自行启动....";
// Expected when the image holds no archive or an archive with no entries.
const std::string kNoData = "Archive contins no data";
// Expected when the archive file is missing or a stream turns out to be damaged while unpacking.
const std::string kInternal = "Internal Error";
const std::string kDamaged = "安装程序已损坏，请重新下载后再安装。";
// The failure test expects the folder as typed after this text.
const std::string kBadFolder = "无法在该目录中安装，请选择其他目录：";
const std::string kTooLong = "安装目录路径过长，请选择较短的目录。";

// For n = 5 this is "5" followed by the fixed suffix; the countdown test builds the whole series 7
// to 0 from it.
std::string CountdownText(int n) { return std::to_string(n) + "秒后 Orvex软件程序将自行启动...."; }

// For example, "/tmp/a.exe" becomes "Z:\tmp\a.exe", the drive under which Wine shows the Unix root
// by default.
std::string WindowsPath(std::string unixPath)
{
    for (char& c : unixPath)
        if (c == '/')
            c = '\\';
    return "Z:" + unixPath;
}

// Keeps the order in which the events were recorded.
std::vector<std::string> TextsOf(const std::vector<DialogEvent>& events, DialogEvent::Kind kind)
{
    std::vector<std::string> out;
    for (const DialogEvent& e : events)
        if (e.kind == kind)
            out.push_back(e.text);
    return out;
}

std::vector<int> ValuesOf(const std::vector<DialogEvent>& events, DialogEvent::Kind kind)
{
    std::vector<int> out;
    for (const DialogEvent& e : events)
        if (e.kind == kind)
            out.push_back(e.value);
    return out;
}

// True for a file or a folder alike.
bool Exists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// True once the dialog has handled at least n ticks of the close-watch timer
// after the event at index from.
bool CloseWatchTicksAfter(const DialogDriver& d, size_t from, int n)
{
    const std::vector<DialogEvent> ev = d.Events();
    int ticks = 0;
    // Adds one for each close-watch timer tick recorded at or after from; ticks of other timers
    // and all other events add nothing.
    for (size_t i = from; i < ev.size(); ++i)
        ticks += ev[i].kind == DialogEvent::Timer && ev[i].value == TIMER_CLOSE_WATCH;
    return ticks >= n;
}

class SfxDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_state.AddProtectedFiles();
        // The sample client writes its marker and exits without a window.
        SetEnvironmentVariableA("SFX_RENDO_NO_WINDOW", "1");
    }

    // Each call writes the same setup.bin in the temporary folder, so a later call replaces an
    // earlier image.
    CString WriteInstaller(const std::vector<FixtureFile>& files)
    {
        const CString path = m_tmp.Path() + "\\setup.bin";
        WriteBinaryFile(path, MakeInstallerImage(files));
        return path;
    }
    // Reads the sample client from its Unix build path through the Z: drive.
    static std::string RendoBytes() { return ReadBinaryFile(WindowsPath(SFX_RENDO_EXE).c_str()); }

    CSfxAppState m_state;
    TempDir m_tmp;
    // RunDialog clears it at the start of each run, so after a run it holds that run's events
    // only.
    std::vector<DialogEvent> m_events;
    // RunDialog overwrites it with the driver's notes, so it shows the notes of the last run only.
    std::string m_notes;
};

TEST_F(SfxDlgTest, Modes0And1ProposeATimestampedFolderAndLeaveBrowseEnabled)
{
    for (char mode : {0, 1}) {
        CSfxDlg dlg;
        // Checks that constructing the dialog made it the state's main dialog.
        EXPECT_EQ(static_cast<CSfxRunState*>(&dlg), m_state.m_pMainDlg);
        dlg.m_strInstallMode = mode;
        dlg.m_strPrevPath = "d:\\old";
        // The proposal carries a timestamp to the minute, so it is computed before and after the
        // run; a run crossing from 10:59 to 11:00 still matches one of the two.
        const CString before = CString("c:\\Ithra通讯") + CTime::GetCurrentTime().Format("%m%d%H%M");
        std::string proposed, aboutItem;
        bool browse = false, start = false;
        RunDialog(
            dlg,
            [&](DialogDriver& d) {
                proposed = d.Text(IDC_DEST_PATH);
                browse = d.Enabled(IDC_BROWSE);
                start = d.Enabled(IDC_START);
                char item[64] = "";
                // Reads the about entry of the dialog's system menu by its command id.
                GetMenuStringA(GetSystemMenu(d.Dialog(), FALSE), IDM_ABOUTBOX, item, sizeof item, MF_BYCOMMAND);
                aboutItem = item;
            },
            &m_events, &m_notes);
        const CString after = CString("c:\\Ithra通讯") + CTime::GetCurrentTime().Format("%m%d%H%M");
        EXPECT_TRUE(proposed == before.GetString() || proposed == after.GetString())
            << "mode " << int(mode) << ": " << proposed << m_notes;
        EXPECT_TRUE(browse);
        EXPECT_TRUE(start);
        EXPECT_FALSE(dlg.m_bKeepDataMode);
        EXPECT_EQ("&About Velkor...", aboutItem);
    }
}

TEST_F(SfxDlgTest, Mode2ProposesThePreviousFolderAndDisablesBrowse)
{
    CSfxDlg dlg;
    dlg.m_strInstallMode = static_cast<char>(2);
    dlg.m_strPrevPath = "d:\\旧版\\Orvex";
    std::string proposed;
    // Start values are the opposite of the expected results, so a script that never ran makes the
    // checks fail.
    bool browse = true, editable = false;
    RunDialog(
        dlg,
        [&](DialogDriver& d) {
            proposed = d.Text(IDC_DEST_PATH);
            browse = d.Enabled(IDC_BROWSE);
            editable = d.Enabled(IDC_DEST_PATH);
        },
        &m_events, &m_notes);
    EXPECT_EQ("d:\\旧版\\Orvex", proposed) << m_notes;
    EXPECT_FALSE(browse);
    // Only the browse button is disabled in mode 2; the folder box itself still takes input.
    EXPECT_TRUE(editable);
    EXPECT_TRUE(dlg.m_bKeepDataMode);
}

TEST_F(SfxDlgTest, InstallsIntoTheTypedFolderCountsDownAndStartsTheClient)
{
    const std::vector<FixtureFile> files = {
        {"Rendo.exe", RendoBytes()},
        {"readme.txt", "Orvex\r\n"},
        {"config\\client.ini", "[client]\r\nserver=example\r\n"},
        {"skins\\默认\\theme.ini", "[theme]\r\n"},
        {"skins\\誠信\\说明.txt", std::string(3000, 'z')},
        {"user\\keep01.pst", "new data"},
    };
    CSfxDlg dlg;
    dlg.m_strInstallMode = static_cast<char>(0);
    dlg.m_archive.SetArchivePath(WriteInstaller(files));
    const CString dest = m_tmp.Path() + "\\新目录";
    // The sample client writes this file into the installation folder when it runs.
    const CString marker = dest + "\\rendo-started.txt";

    DialogRunOptions options;
    options.markerPath = marker.GetString();
    // Count 3 is the third of the six entries, so the picture shows the bar mid-run.
    options.onProgress = [](HWND hDlg, int count) {
        if (count == 3)
            WritePng(CaptureWindow(hDlg), ScreenshotPath("dialog-extracting.png"));
    };
    bool doneShown = false;
    std::string countdownBefore;
    const INT_PTR result = RunDialog(
        dlg,
        [&](DialogDriver& d) {
            // The dialog as it opens, with its proposed folder.
            RedrawWindow(d.Dialog(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            WritePng(CaptureWindow(d.Dialog()), ScreenshotPath("dialog-ready.png"));
            // Replaces the proposed folder with one holding non-ASCII text.
            d.SetText(IDC_DEST_PATH, dest.GetString());
            // Read before Start, so it shows that no countdown is on screen yet.
            countdownBefore = d.Text(IDC_COUNTDOWN);
            d.Click(IDC_START);
            // Extraction can take a while under Wine, hence the 60 second limit.
            doneShown = DialogDriver::WaitUntil([&] { return d.Text(IDC_STATUS) == kDone; }, 60000);
            if (DialogDriver::WaitUntil([&] { return d.Text(IDC_COUNTDOWN) == CountdownText(5); }, 10000)) {
                RedrawWindow(d.Dialog(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                WritePng(CaptureWindow(d.Dialog()), ScreenshotPath("dialog-countdown.png"));
            }
            // The dialog closes itself after starting the client.
            DialogDriver::WaitUntil([&] { return !IsWindow(d.Dialog()); }, 20000);
        },
        &m_events, &m_notes, options);
    ASSERT_TRUE(doneShown) << m_notes;
    EXPECT_EQ(IDCANCEL, result) << "WM_CLOSE ends the dialog as a cancel";
    EXPECT_EQ("", countdownBefore);

    // One status text per entry, last entry first, folder as typed.
    std::vector<std::string> expected;
    // Counts i down from size-1 to 0 (5 to 0 for six files), matching the order in which the
    // entries are unpacked.
    for (size_t i = files.size(); i-- > 0;)
        expected.push_back(kCopying + dest.GetString() + "\\" + files[i].name + ".zup");
    std::vector<std::string> statuses = TextsOf(m_events, DialogEvent::StatusText);
    // At least one text more than the entries, for the final done text.
    ASSERT_GE(statuses.size(), expected.size() + 1);
    EXPECT_EQ(expected, std::vector<std::string>(statuses.begin(), statuses.begin() + expected.size()));
    EXPECT_EQ(kDone, statuses.back());

    // One progress message per entry, numbered 1 to 6.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), ValuesOf(m_events, DialogEvent::Progress));
    EXPECT_EQ(100, dlg.m_progress.GetPos());

    for (const FixtureFile& f : files)
        EXPECT_EQ(f.content, ReadBinaryFile(dest + "\\" + f.name.c_str())) << f.name;

    // The countdown runs 7 to 0; the client is started with the 0, and the
    // very next timer tick closes the dialog.
    std::vector<std::string> countdown;
    // Eight texts in all, 7 down to 0.
    for (int n = 7; n >= 0; --n)
        countdown.push_back(CountdownText(n));
    EXPECT_EQ(countdown, TextsOf(m_events, DialogEvent::CountdownText));
    // The marker was checked as each text was set, so only the text 0 may find the client already
    // running.
    for (const DialogEvent& e : m_events) {
        if (e.kind == DialogEvent::CountdownText && e.text != CountdownText(0)) {
            EXPECT_FALSE(e.markerExisted) << "client started before the eighth tick: " << e.text;
        }
    }
    // Keeps the last index at which the text 0 was recorded.
    size_t zeroAt = 0;
    for (size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i].kind == DialogEvent::CountdownText && m_events[i].text == CountdownText(0))
            zeroAt = i;
    int ticksAfterLaunch = 0;
    bool destroyed = false;
    for (size_t i = zeroAt + 1; i < m_events.size(); ++i) {
        ticksAfterLaunch += m_events[i].kind == DialogEvent::Timer;
        destroyed |= m_events[i].kind == DialogEvent::Destroyed;
    }
    // Exactly one timer tick between the text 0 and the end shows the dialog closed on the very
    // next tick.
    EXPECT_EQ(1, ticksAfterLaunch);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(dlg.m_bLaunched);
    // The client runs as its own process, so its marker may appear after the dialog has gone.
    EXPECT_TRUE(DialogDriver::WaitUntil([&] { return Exists(marker); }, 20000)) << "the client never ran";

    // The desktop now holds the shortcut to this installation's client.
    CString desktop;
    // The desktop folder is looked up in the current user's shell folders rather than assumed.
    ASSERT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                   "Desktop", &desktop));
    // The shortcut file must name the installed client by its full path.
    EXPECT_TRUE(FileContainsText(desktop + "\\Orvex 高级通讯管理.lnk", dest + "\\Rendo.exe"));
}

TEST_F(SfxDlgTest, AFolderTypedWithATrailingBackslashShowsItDoubledInTheStatus)
{
    CSfxDlg dlg;
    dlg.m_strInstallMode = static_cast<char>(0);
    dlg.m_archive.SetArchivePath(WriteInstaller({{"readme.txt", "text"}}));
    // The folder ends in a backslash, so the status adds a second one before the entry name.
    const CString dest = m_tmp.Path() + "\\带斜杠\\";
    bool done = false;
    RunDialog(
        dlg,
        [&](DialogDriver& d) {
            d.SetText(IDC_DEST_PATH, dest.GetString());
            d.Click(IDC_START);
            done = DialogDriver::WaitUntil([&] { return d.Text(IDC_STATUS) == kDone; }, 60000);
            d.Close();
        },
        &m_events, &m_notes);
    ASSERT_TRUE(done) << m_notes;
    // The status joins the folder as typed, the engine's own copy aside.
    const std::vector<std::string> statuses = TextsOf(m_events, DialogEvent::StatusText);
    ASSERT_FALSE(statuses.empty());
    // For example, "...\带斜杠\" joined with "\readme.txt.zup" shows two backslashes in a row.
    EXPECT_EQ(kCopying + dest.GetString() + "\\readme.txt.zup", statuses.front());
    EXPECT_EQ(dest, dlg.m_strDestPath);
    // The file itself lands in the folder with a single separator.
    EXPECT_EQ("text", ReadBinaryFile(dest + "readme.txt"));
}

TEST_F(SfxDlgTest, KeepModeEndsTheBarAt90AndClosingDuringTheCountdownStartsNothing)
{
    // Ten entries; entry 0, handled last, is a protected file and skipped.
    std::vector<FixtureFile> files = {{"user\\keep01.pst", "new data"}, {"Rendo.exe", RendoBytes()}};
    // Entries 2 to 9 hold 100 + i copies of the letter 'a' + i, so file9.dat is 109 'j'
    // characters.
    for (int i = 2; i < 10; ++i)
        files.push_back({"data\\file" + std::to_string(i) + ".dat", std::string(100 + i, char('a' + i))});
    const CString prev = m_tmp.Path() + "\\installed";
    CreateDirectoryA(prev, nullptr);
    CreateDirectoryA(prev + "\\user", nullptr);
    // The user's file already in place, which the protected entry must not replace.
    WriteBinaryFile(prev + "\\user\\keep01.pst", "the user's own data");

    CSfxDlg dlg;
    dlg.m_strInstallMode = static_cast<char>(2);
    dlg.m_strPrevPath = prev;
    dlg.m_archive.SetArchivePath(WriteInstaller(files));
    bool counting = false;
    RunDialog(
        dlg,
        [&](DialogDriver& d) {
            d.Click(IDC_START);
            // Waits for the first countdown text, then closes before the countdown can reach the
            // launch.
            counting = DialogDriver::WaitUntil([&] { return d.Text(IDC_COUNTDOWN) == CountdownText(7); }, 60000);
            d.Close();
        },
        &m_events, &m_notes);
    ASSERT_TRUE(counting) << m_notes;
    EXPECT_EQ(90, dlg.m_progress.GetPos());
    // The last progress count is 9, one fewer than the ten entries, matching the skipped protected
    // entry.
    EXPECT_EQ(9, ValuesOf(m_events, DialogEvent::Progress).back());
    EXPECT_EQ("the user's own data", ReadBinaryFile(prev + "\\user\\keep01.pst"));
    // A non-protected file was still replaced by the archive's content.
    EXPECT_EQ(std::string(109, 'j'), ReadBinaryFile(prev + "\\data\\file9.dat"));
    EXPECT_FALSE(dlg.m_bLaunched);
    EXPECT_FALSE(Exists(prev + "\\rendo-started.txt"));
}

struct FailureCase {
    const char* label;
    // A function pointer so each case builds its image only when it runs.
    std::string (*image)();  // null: no archive file at all
    // Compared by address with kBadFolder to decide whether the text must also show the folder.
    const std::string* text;
    enum Folder { Fresh, BelowAFile, Relative, TooLong } folder = Fresh;
    // Found before the first write: the text names the folder as typed, and
    // the buttons come back (browse not in install mode 2).
    bool tryAgain = false;
    // The install mode given to the dialog; 2 also keeps the browse button disabled after the
    // failure.
    int mode = 0;
};

// 4096 bytes with no archive after them.
std::string ImageWithoutArchive() { return std::string(4096, 'M'); }
std::string ImageWithNoEntries() { return MakeInstallerImage({}); }
std::string ImageWithOneEntry() { return MakeInstallerImage({{"readme.txt", "text"}}); }
// Takes the first corpus image expected to fail as damaged; the empty string returned when none
// exists is caught by the test's non-empty check.
std::string DamagedImageBytes()
{
    for (const DamagedImage& d : MakeDamagedCorpus())
        if (d.expected == SFX_ERR_DAMAGED)
            return d.bytes;
    return std::string();
}
// A stream cut by one byte, unpacked after a whole one: found only once the
// run has written, and then undone.
std::string ImageDamagedInsideAStream()
{
    // Dropping the last byte of b's packed stream cuts it short, while a's stream stays whole.
    const std::string cut = PackBytes("cut short");
    return SfxBuildImage(std::string(4096, 'M'),
                         {{"b.txt.zup", cut.substr(0, cut.size() - 1)}, {"a.txt.zup", PackBytes("whole")}});
}

// Reuses the fixture's temporary folder, events and notes for each failure case.
class SfxDlgFailureTest : public SfxDlgTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SfxDlgFailureTest, ShowsTheFailureTextAndCountsDownNothing)
{
    const FailureCase& c = GetParam();
    const CString archive = m_tmp.Path() + "\\setup.bin";
    // A case without an image writes no file, so the archive path points at nothing.
    if (c.image) {
        const std::string image = c.image();
        ASSERT_FALSE(image.empty());
        WriteBinaryFile(archive, image);
    }
    CString dest = m_tmp.Path() + "\\target";
    // "target" becomes a file, so the folder "target\sub" cannot be created below it.
    if (c.folder == FailureCase::BelowAFile) {
        WriteBinaryFile(dest, "a file, not a folder");
        dest += "\\sub";
    } else if (c.folder == FailureCase::Relative) {
        dest = "target";
    } else if (c.folder == FailureCase::TooLong) {
        // Adds a 250-character folder name below "target".
        dest += "\\" + CString(std::string(250, 'x').c_str());
    }
    // Only the folder failure expects the folder in the text; other cases pass an empty path.
    const std::string path = c.text == &kBadFolder ? dest.GetString() : "";

    CSfxDlg dlg;
    dlg.m_strInstallMode = static_cast<char>(c.mode);
    // Mode 2 proposes the previous folder, so it is set to the same folder that is typed in.
    dlg.m_strPrevPath = dest;
    dlg.m_archive.SetArchivePath(archive);
    std::string status;
    bool start = true, browse = true, waited = false;
    bool whole = false;
    RunDialog(
        dlg,
        [&](DialogDriver& d) {
            d.SetText(IDC_DEST_PATH, dest.GetString());
            d.Click(IDC_START);
            DialogDriver::WaitUntil([&] { return ShowsPathWholeOrShortened(d.Text(IDC_STATUS), *c.text, path); },
                                    60000);
            // Events recorded from here on follow the failure text; the tick count below starts at
            // this index.
            const size_t from = d.Events().size();
            status = d.Text(IDC_STATUS);
            // The user must act on it: no line cut, in the field's own font.
            whole = TextFitsIn(d.Item(IDC_STATUS),
                               reinterpret_cast<HFONT>(SendMessageW(d.Item(IDC_STATUS), WM_GETFONT, 0, 0)));
            WritePng(CaptureWindow(d.Dialog()), ScreenshotPath((std::string("failure-") + c.label + ".png").c_str()));
            // A countdown would tick within a second: let the close-watch
            // timer tick three times (1.5 s) first.
            waited = DialogDriver::WaitUntil([&] { return CloseWatchTicksAfter(d, from, 3); }, 20000);
            start = d.Enabled(IDC_START);
            browse = d.Enabled(IDC_BROWSE);
        },
        &m_events, &m_notes);
    EXPECT_TRUE(ShowsPathWholeOrShortened(status, *c.text, path)) << status << m_notes;
    EXPECT_TRUE(whole) << status;
    EXPECT_TRUE(waited);
    EXPECT_EQ(c.tryAgain, start);
    // Browse must come back only when the case allows another try and the mode is not 2.
    EXPECT_EQ(c.tryAgain && c.mode != 2, browse);
    EXPECT_TRUE(TextsOf(m_events, DialogEvent::CountdownText).empty());
    // No tick of the countdown timer may have been handled at all, not only no countdown text
    // shown.
    for (int id : ValuesOf(m_events, DialogEvent::Timer))
        EXPECT_NE(TIMER_COUNTDOWN, id);
    // Nothing of a failed run stays, whether or not it had begun to write.
    EXPECT_TRUE(ListFilesBelow(m_tmp.Path() + "\\target").empty());
}

// Each case's label also names its test and its screenshot.
INSTANTIATE_TEST_SUITE_P(
    Archives, SfxDlgFailureTest,
    ::testing::Values(FailureCase{"NoMagic", &ImageWithoutArchive, &kNoData},
                      FailureCase{"NoEntries", &ImageWithNoEntries, &kNoData},
                      // Damage found before the first write: only a new download helps.
                      FailureCase{"Damaged", &DamagedImageBytes, &kDamaged},
                      FailureCase{"DamagedInsideAStream", &ImageDamagedInsideAStream, &kInternal},
                      // SFX_ERR_OPEN_SELF: the executable's own file cannot be opened.
                      FailureCase{"NoArchiveFile", nullptr, &kInternal},
                      FailureCase{"FolderCannotBeCreated", &ImageWithOneEntry, &kBadFolder, FailureCase::BelowAFile, true},
                      FailureCase{"FolderCannotBeCreatedInMode2", &ImageWithOneEntry, &kBadFolder,
                                  FailureCase::BelowAFile, true, 2},
                      FailureCase{"RelativeFolder", &ImageWithOneEntry, &kBadFolder, FailureCase::Relative, true},
                      FailureCase{"PathTooLong", &ImageWithOneEntry, &kTooLong, FailureCase::TooLong, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

TEST_F(SfxDlgTest, EnterInTheFolderBoxEndsTheDialogWithoutInstalling)
{
    CSfxDlg dlg;
    dlg.m_strInstallMode = static_cast<char>(0);
    dlg.m_archive.SetArchivePath(WriteInstaller({{"readme.txt", "text"}}));
    const CString dest = m_tmp.Path() + "\\never";
    const INT_PTR result = RunDialog(
        dlg,
        [&](DialogDriver& d) {
            d.SetText(IDC_DEST_PATH, dest.GetString());
            // The key goes straight to the folder box, as a key pressed there would.
            PostMessageA(d.Item(IDC_DEST_PATH), WM_KEYDOWN, VK_RETURN, 0);
            DialogDriver::WaitUntil([&] { return !IsWindow(d.Dialog()); }, 20000);
        },
        &m_events, &m_notes);
    EXPECT_EQ(IDOK, result) << m_notes;
    // The member holds the typed folder even though nothing was installed.
    EXPECT_EQ(dest, dlg.m_strDestPath) << "the exchange on OK reads the box";
    EXPECT_TRUE(ValuesOf(m_events, DialogEvent::Progress).empty());
    // Ending the dialog this way does not create the typed folder.
    EXPECT_FALSE(Exists(dest));
}

// Start disables itself: the focus must go to 退出, and the keys
// then end the dialog in each state that follows, starting nothing.
struct KeyCase {
    const char* label;
    enum State { Failed, Extracting, CountingDown } state;
    WPARAM key;
    // The DoModal result the key must produce.
    INT_PTR result;
};

TEST_F(SfxDlgTest, AfterStartTheFocusIsOnQuitAndEscEnterSpaceEndTheDialogStartingNothing)
{
    // Unpacked last to first, so Rendo.exe, listed first, is written last.
    const CString setup = WriteInstaller({{"Rendo.exe", RendoBytes()}, {"a.txt", "a"}, {"b.txt", "b"}});
    const KeyCase cases[] = {
        {"EscFailed", KeyCase::Failed, VK_ESCAPE, IDCANCEL},
        {"SpaceFailed", KeyCase::Failed, VK_SPACE, IDOK},
        {"EscExtracting", KeyCase::Extracting, VK_ESCAPE, IDCANCEL},
        {"EscCountingDown", KeyCase::CountingDown, VK_ESCAPE, IDCANCEL},
        {"EnterCountingDown", KeyCase::CountingDown, VK_RETURN, IDOK},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        CSfxDlg dlg;
        dlg.m_strInstallMode = static_cast<char>(0);
        // The Failed cases point at a missing file, which ends the run with the internal error
        // text.
        dlg.m_archive.SetArchivePath(c.state == KeyCase::Failed ? m_tmp.Path() + "\\missing.bin" : setup);
        // Each case installs into its own folder named after its label.
        const CString dest = m_tmp.Path() + "\\" + c.label;
        HWND quit = nullptr, focus = nullptr, focusWhileExtracting = nullptr;
        DialogRunOptions options;
        // Count 1 is the first handled entry, while the run has more entries to go.
        options.onProgress = [&](HWND, int count) {
            // On the dialog's thread, inside the engine: the key waits in
            // the queue as a key pressed now would.
            if (count != 1)
                return;
            // GetFocus works here because this runs on the dialog's own thread.
            focusWhileExtracting = GetFocus();
            if (c.state == KeyCase::Extracting) {
                PostMessageA(GetFocus(), WM_KEYDOWN, c.key, 1);
                PostMessageA(GetFocus(), WM_KEYUP, c.key, 0xC0000001);
            }
        };
        const INT_PTR result = RunDialog(
            dlg,
            [&](DialogDriver& d) {
                // The quit button has the id IDOK; the focus is compared with it below.
                quit = d.Item(IDOK);
                d.SetText(IDC_DEST_PATH, dest.GetString());
                d.Click(IDC_START);
                if (c.state == KeyCase::Failed)
                    DialogDriver::WaitUntil([&] { return d.Text(IDC_STATUS) == kInternal; }, 60000);
                if (c.state == KeyCase::CountingDown)
                    DialogDriver::WaitUntil([&] { return d.Text(IDC_COUNTDOWN) == CountdownText(7); }, 60000);
                // The Extracting case gets its key from onProgress, so the script only waits for
                // the end.
                if (c.state != KeyCase::Extracting) {
                    focus = d.Focus();
                    if (c.key == VK_ESCAPE && c.state == KeyCase::Failed) {
                        RedrawWindow(d.Dialog(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                        WritePng(CaptureWindow(d.Dialog()), ScreenshotPath("failure-focus-on-quit.png"));
                    }
                    d.PressKey(c.key);
                }
                DialogDriver::WaitUntil([&] { return !IsWindow(d.Dialog()); }, 60000);
            },
            &m_events, &m_notes, options);
        EXPECT_EQ(c.result, result) << m_notes;
        if (c.state == KeyCase::Extracting) {
            // In the Extracting case the focus is read from inside the run, on the dialog's
            // thread.
            EXPECT_EQ(quit, focusWhileExtracting);
            // Honoured once the run was whole: the client is unpacked last.
            EXPECT_EQ(RendoBytes(), ReadBinaryFile(dest + "\\Rendo.exe"));
        } else {
            EXPECT_EQ(quit, focus);
        }
        EXPECT_FALSE(dlg.m_bLaunched);
        EXPECT_FALSE(Exists(dest + "\\rendo-started.txt"));
    }
}

TEST_F(SfxDlgTest, StaticTextsAndTheDialogTakeItsColoursEditBoxesKeepTheSystemOnes)
{
    // Held on the heap so the dialog can be destroyed before the test ends and its brush checked
    // afterwards.
    auto dlg = std::make_unique<CSfxDlg>();
    dlg->m_strInstallMode = static_cast<char>(0);
    struct Answer {
        HBRUSH brush = nullptr;
        COLORREF text = 0;
        int bkMode = 0;
    } stat, stat2, dialog, edit;
    RunDialog(
        *dlg,
        [&](DialogDriver& d) {
            HDC hdc = CreateCompatibleDC(nullptr);
            const auto ask = [&](UINT message, HWND ctl, Answer* a) {
                // A marker colour and OPAQUE before each message, so any change the handler makes
                // to the DC shows in the answer.
                SetTextColor(hdc, RGB(1, 2, 3));
                SetBkMode(hdc, OPAQUE);
                DWORD_PTR r = 0;
                // The handler's result is the brush the control would be painted with.
                SendMessageTimeoutA(d.Dialog(), message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(ctl),
                                    SMTO_NORMAL, 20000, &r);
                a->brush = reinterpret_cast<HBRUSH>(r);
                a->text = GetTextColor(hdc);
                a->bkMode = GetBkMode(hdc);
            };
            ask(WM_CTLCOLORSTATIC, d.Item(IDC_STATUS), &stat);
            ask(WM_CTLCOLORSTATIC, d.Item(IDC_COUNTDOWN), &stat2);
            ask(WM_CTLCOLORDLG, d.Dialog(), &dialog);
            ask(WM_CTLCOLOREDIT, d.Item(IDC_DEST_PATH), &edit);
            DeleteDC(hdc);
        },
        &m_events, &m_notes);
    LOGBRUSH lb{};
    ASSERT_NE(nullptr, stat.brush) << m_notes;
    // The status and countdown fields share one brush, which the dialog background also uses.
    EXPECT_EQ(stat.brush, stat2.brush) << "one brush per dialog";
    EXPECT_EQ(stat.brush, dialog.brush);
    EXPECT_EQ(RGB(20, 90, 0), stat.text);
    EXPECT_EQ(TRANSPARENT, stat.bkMode);
    EXPECT_EQ(RGB(20, 90, 0), dialog.text);
    // The folder box gets neither the dialog's brush nor its text colour.
    EXPECT_NE(stat.brush, edit.brush);
    EXPECT_NE(RGB(20, 90, 0), edit.text);
    ASSERT_EQ(static_cast<int>(sizeof lb), GetObjectA(stat.brush, sizeof lb, &lb));
    EXPECT_EQ(RGB(233, 241, 252), lb.lbColor);
    EXPECT_EQ(static_cast<UINT>(BS_SOLID), lb.lbStyle);
    dlg.reset();
    // GetObjectA returns 0 once the brush has been deleted.
    EXPECT_EQ(0, GetObjectA(stat.brush, sizeof lb, &lb)) << "the brush is released with the dialog";
}

TEST_F(SfxDlgTest, LaunchStartsTheGivenFileWithoutArgumentsInItsFolder)
{
    // A folder with a blank and GBK text, as an installation folder may have.
    const CString folder = m_tmp.Path() + "\\客户 端";
    // The folder holds a blank and GBK text.
    ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
    const CString exe = folder + "\\Rendo.exe";
    WriteBinaryFile(exe, RendoBytes());
    const CString marker = folder + "\\rendo-started.txt";

    LaunchInstalledProgram(exe);

    // The client writes its own path, its command line and its current
    // folder, each ending in CRLF; while it writes, the file is locked.
    std::vector<std::string> lines;
    const auto complete = [&] {
        lines.clear();
        // Opening fails while the client still writes, because the client's write access conflicts
        // with FILE_SHARE_READ.
        HANDLE h = CreateFileA(marker, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        std::string written;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
            written.append(buffer, got);
        CloseHandle(h);
        // The client writes UTF-8; the text is converted to GBK to compare with the CString paths.
        written = GbkFromUtf8(written);
        // Splits on CRLF; text after the last CRLF is not yet a line, so a file still being
        // written gives fewer than three lines.
        for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(written.substr(start, end - start));
        // Lines are rebuilt on every poll, so a partial read never leaves stale lines behind.
        return lines.size() == 3;
    };
    ASSERT_TRUE(DialogDriver::WaitUntil(complete, 20000)) << "the client never ran";
    EXPECT_EQ(std::string(exe), lines[0]);
    const std::string& commandLine = lines[1];
    // The program itself, quoted or not, and nothing after it.
    const std::string program(exe);
    size_t rest = std::string::npos;
    // With the exe at "Z:\a\Rendo.exe" (14 characters), the quoted form compares the first 16
    // characters with the path in quotes.
    if (commandLine.compare(0, program.size() + 2, '"' + program + '"') == 0)
        rest = program.size() + 2;
    else if (commandLine.compare(0, program.size(), program) == 0)
        rest = program.size();
    ASSERT_NE(std::string::npos, rest) << "the command line does not start with the program: " << commandLine;
    // Only blanks may follow the program.
    EXPECT_EQ(std::string::npos, commandLine.find_first_not_of(' ', rest)) << "arguments given: " << commandLine;
    // Its own folder, not the setup's (which may hold anything downloaded).
    EXPECT_EQ(std::string(folder), lines[2]);
}

// Matches the first visible owned "#32770" of the thread; the browse test uses it for the folder
// window too.
BOOL CALLBACK FindAboutBox(HWND h, LPARAM lParam)
{
    char cls[16] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "#32770" && GetWindow(h, GW_OWNER) != nullptr && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(lParam) = h;
        return FALSE;
    }
    return TRUE;
}

// The folder-browse window opened by the browse button, once it shows.
HWND WaitForBrowseWindow(DialogDriver& d)
{
    HWND browse = nullptr;
    DialogDriver::WaitUntil(
        [&] {
            EnumThreadWindows(d.m_uiThread, &FindAboutBox, reinterpret_cast<LPARAM>(&browse));
            return browse != nullptr;
        },
        20000);
    return browse;
}

TEST_F(SfxDlgTest, BrowseCancelKeepsTheTypedFolderAndConfirmingReplacesIt)
{
    for (const bool confirm : {false, true}) {
        CSfxDlg dlg;
        dlg.m_strInstallMode = static_cast<char>(0);
        std::string caption, shown;
        HWND owner = nullptr, mainWindow = nullptr;
        bool closed = false;
        RunDialog(
            dlg,
            [&](DialogDriver& d) {
                mainWindow = d.Dialog();
                // A folder that does not exist, so a confirmed browse has to come back with
                // another one.
                d.SetText(IDC_DEST_PATH, "x:\\typed");
                d.Click(IDC_BROWSE);
                HWND browse = WaitForBrowseWindow(d);
                if (!browse)
                    return;
                char text[128] = "";
                GetWindowTextA(browse, text, sizeof text);
                caption = text;
                owner = GetWindow(browse, GW_OWNER);
                // Posted as a command from the window's own button, so the driver does not wait
                // while the window closes.
                PostMessageA(browse, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
                closed = DialogDriver::WaitUntil([&] { return !IsWindow(browse); }, 20000);
                shown = d.Text(IDC_DEST_PATH);
            },
            &m_events, &m_notes);
        ASSERT_TRUE(closed) << m_notes;
        EXPECT_EQ("Select Extraction Directory", caption);
        EXPECT_EQ(mainWindow, owner);
        if (confirm) {
            // The shell's own selection (the proposed folder does not exist):
            // a real folder, now in the member and in the box.
            EXPECT_NE("x:\\typed", shown);
            EXPECT_EQ(CString(shown.c_str()), dlg.m_strDestPath);
            EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(shown.c_str())) << shown;
        } else {
            EXPECT_EQ("x:\\typed", shown);
            // Find returns 0 when the member still starts with the proposed folder.
            EXPECT_EQ(0, dlg.m_strDestPath.Find("c:\\Ithra通讯")) << "the member keeps the proposal";
        }
    }
}

TEST_F(SfxDlgTest, SystemMenuOpensTheAboutBoxOwnedByTheDialog)
{
    // As at start-up: the dialog is the application's main window.
    CWinApp app;
    CSfxDlg dlg;
    // The dialog becomes the application's main window for the length of the test.
    app.m_pMainWnd = &dlg;
    dlg.m_strInstallMode = static_cast<char>(0);
    HWND owner = nullptr, mainWindow = nullptr;
    bool mainDisabled = false, aboutGone = false;
    RunDialog(
        dlg,
        [&](DialogDriver& d) {
            // Posted as if chosen from the system menu.
            PostMessageA(d.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            HWND about = nullptr;
            DialogDriver::WaitUntil(
                [&] {
                    EnumThreadWindows(d.m_uiThread, &FindAboutBox, reinterpret_cast<LPARAM>(&about));
                    return about != nullptr;
                },
                20000);
            if (!about)
                return;
            owner = GetWindow(about, GW_OWNER);
            mainWindow = d.Dialog();
            // Read while the about box is open; a modal about box keeps its owner disabled.
            mainDisabled = !IsWindowEnabled(d.Dialog());
            PostMessageA(about, WM_COMMAND, IDOK, 0);
            aboutGone = DialogDriver::WaitUntil([&] { return !IsWindow(about); }, 20000);
        },
        &m_events, &m_notes);
    // After DoModal the dialog object no longer holds a window handle.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    ASSERT_NE(nullptr, owner) << m_notes;
    EXPECT_EQ(mainWindow, owner);
    EXPECT_TRUE(mainDisabled) << "the about box is modal to the dialog";
    EXPECT_TRUE(aboutGone);
}

}  // namespace
