/*
 * Records what a modal dialog does while a second thread works it. RunDialog installs two hooks on
 * its own thread: a call-return hook that sees WM_SETTEXT on the status and countdown controls,
 * the progress message and WM_DESTROY, and a get-message hook that sees WM_TIMER. It then starts a
 * worker thread that finds the dialog, runs the script through a DialogDriver and closes whatever
 * is left, while DoModal runs the message loop on the calling thread. Hooks append DialogEvent
 * values to the caller's vector through g_pEvents under g_lock, and Events copies that vector from
 * the driver thread. The hooks and pointers are set before DoModal and cleared only after the
 * worker has joined.
 */
#include "DialogDriver.h"

#include <cstdlib>
#include <mutex>
#include <thread>

#include "Capture.h"
#include "DisplayDriver.h"
#include "framework/WideText.h"
#include "framework/win32/Dialog.h"
#include "resource.h"
#include "ui/SfxDlg.h"

namespace {
// Guards g_pEvents and the vector it points to, since hooks append on the UI thread while Events
// copies on the driver thread.
std::mutex g_lock;
// Null outside RunDialog; Record then drops events and Events returns an empty vector.
std::vector<DialogEvent>* g_pEvents = nullptr;
// Points at the caller's options only for the length of one RunDialog call.
const DialogRunOptions* g_pOptions = nullptr;
HHOOK g_hCallRet = nullptr;
HHOOK g_hGetMsg = nullptr;

// The dialog under test is the unowned "#32770" window; message boxes and the about box are owned
// by it, so they never match here.
bool IsTopDialog(HWND h)
{
    char cls[16] = "";
    GetClassNameA(h, cls, sizeof cls);
    return std::string(cls) == "#32770" && GetWindow(h, GW_OWNER) == nullptr;
}

// Takes the event by value and moves it into the vector, so the lock is held only for the
// push_back.
void Record(DialogEvent e)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_pEvents)
        g_pEvents->push_back(std::move(e));
}

// False when no options are set or the path is empty, so countdown events then always record
// false.
bool MarkerExists()
{
    return g_pOptions && !g_pOptions->markerPath.empty() &&
           GetFileAttributesA(g_pOptions->markerPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs after the window procedure has handled the message, so the dialog's own handling is already
// done when an event is recorded or onProgress is called.
LRESULT CALLBACK CallRetHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        HWND parent = GetParent(m->hwnd);
        // Only children of the top dialog with a non-null text count; texts set on any other
        // control, such as the folder box, are ignored.
        if (m->message == WM_SETTEXT && parent && IsTopDialog(parent) && m->lParam) {
            const int id = GetDlgCtrlID(m->hwnd);
            // The dialog's windows are Unicode: the text arrives in UTF-16.
            const std::string text = AfxFromWide(reinterpret_cast<const wchar_t*>(m->lParam)).str();
            if (id == IDC_STATUS)
                Record({DialogEvent::StatusText, text, 0, false});
            else if (id == IDC_COUNTDOWN)
                Record({DialogEvent::CountdownText, text, 0, MarkerExists()});
        } else if (m->message == WM_SFX_PROGRESS && IsTopDialog(m->hwnd)) {
            // The progress message carries its count as a decimal string pointed to by wParam, not
            // as a number.
            const int count = std::atoi(reinterpret_cast<const char*>(m->wParam));
            Record({DialogEvent::Progress, "", count, false});
            // onProgress runs on the UI thread inside the dialog's message handling, so it may
            // call GetFocus or capture the window.
            if (g_pOptions && g_pOptions->onProgress)
                g_pOptions->onProgress(m->hwnd, count);
        } else if (m->message == WM_DESTROY && IsTopDialog(m->hwnd)) {
            // The dialog's destruction is recorded once, when the top dialog gets WM_DESTROY;
            // destroyed child windows are not recorded.
            Record({DialogEvent::Destroyed, "", 0, false});
        }
    }
    // Chaining keeps any other hook on this thread working.
    return CallNextHookEx(g_hCallRet, code, wParam, lParam);
}

LRESULT CALLBACK GetMsgHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Only messages taken off the queue count, so a timer message that is only peeked is not
    // recorded twice.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        // For WM_TIMER, wParam is the timer id, which becomes the event's value.
        if (m->message == WM_TIMER && IsTopDialog(m->hwnd))
            Record({DialogEvent::Timer, "", static_cast<int>(m->wParam), false});
    }
    return CallNextHookEx(g_hGetMsg, code, wParam, lParam);
}

// Posts WM_CLOSE to every owned "#32770" of the thread; returning TRUE keeps the enumeration going
// over all of them.
BOOL CALLBACK CloseOwnedDialogs(HWND h, LPARAM)
{
    char cls[16] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "#32770" && GetWindow(h, GW_OWNER) != nullptr)
        PostMessageA(h, WM_CLOSE, 0, 0);
    return TRUE;
}

// Stores the first visible top dialog and returns FALSE to stop the enumeration, which also makes
// EnumThreadWindows return FALSE.
BOOL CALLBACK FindDialog(HWND h, LPARAM lParam)
{
    if (IsTopDialog(h) && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(lParam) = h;
        return FALSE;
    }
    return TRUE;
}
// A message box's text is the static control 0xFFFF of a "#32770" window.
const int kMessageBoxText = 0xFFFF;

// Any visible "#32770" holding the message-box text control matches, whether or not it has an
// owner.
BOOL CALLBACK FindMessageBox(HWND h, LPARAM lParam)
{
    char cls[16] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "#32770" && IsWindowVisible(h) && GetDlgItem(h, kMessageBoxText)) {
        *reinterpret_cast<HWND*>(lParam) = h;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

std::string DialogDriver::AnswerMessageBox(const char* png, int timeoutMs) const
{
    HWND box = nullptr;
    // EnumThreadWindows returns FALSE when FindMessageBox stopped it, so the negation reads as "a
    // box was found".
    WaitUntil([&] { return !EnumThreadWindows(m_uiThread, &FindMessageBox, reinterpret_cast<LPARAM>(&box)); },
              timeoutMs);
    if (!box)
        return "";
    char text[256] = "";
    DWORD_PTR n = 0;
    // n receives the number of characters copied, so the result holds at most 255 characters of
    // the text.
    SendMessageTimeoutA(GetDlgItem(box, kMessageBoxText), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 20000, &n);
    if (png) {
        // Paints the box now, so the capture shows its finished contents.
        RedrawWindow(box, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        WritePng(CaptureWindow(box), ScreenshotPath(png));
    }
    // Posted, so the driver thread does not block while the box ends its modal loop.
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return std::string(text, n);
}

// Checks every 20 ms; once the timeout has passed it checks once more, so a condition that became
// true during the last sleep still counts.
bool DialogDriver::WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (cond())
            return true;
        // Unsigned subtraction stays correct across a GetTickCount wrap: start 0xFFFFFFF0 and now
        // 0x10 gives 0x20, which is 32 ms.
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs))
            return cond();
        Sleep(20);
    }
}

bool DialogDriver::WaitForDialog(int timeoutMs)
{
    return WaitUntil(
        [&] {
            HWND found = nullptr;
            EnumThreadWindows(m_uiThread, &FindDialog, reinterpret_cast<LPARAM>(&found));
            // m_hDlg is refreshed on each poll and stays null if the dialog never shows.
            m_hDlg = found;
            return found != nullptr;
        },
        timeoutMs);
}

std::string DialogDriver::Text(int id) const
{
    char buf[1024] = "";
    DWORD_PTR n = 0;
    // Sent from the driver thread, so the UI thread handles it between its own messages; the
    // result holds at most 1023 characters.
    SendMessageTimeoutA(Item(id), WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 60000, &n);
    return std::string(buf, n);
}

void DialogDriver::SetText(int id, const std::string& text) const
{
    DWORD_PTR r = 0;
    // The window is Unicode, so the system converts this ANSI text; when the control is the status
    // or countdown field, the hook records it as an event.
    SendMessageTimeoutA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 60000, &r);
}

HWND DialogDriver::Focus() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus only answers for the calling thread's queue, so another thread's focus is read
    // through its GUI thread info.
    return GetGUIThreadInfo(m_uiThread, &info) ? info.hwndFocus : nullptr;
}

void DialogDriver::PressKey(WPARAM key) const
{
    if (HWND focus = Focus()) {
        // The key-down lParam gives a repeat count of 1; the key-up value also sets the
        // previous-state and transition bits that a real release carries.
        PostMessageA(focus, WM_KEYDOWN, key, 1);
        PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
    }
}

std::vector<DialogEvent> DialogDriver::Events() const
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Returns a copy, so the caller can read it while the hooks keep appending.
    return g_pEvents ? *g_pEvents : std::vector<DialogEvent>();
}

INT_PTR RunDialog(CDialog& dlg, const std::function<void(DialogDriver&)>& script, std::vector<DialogEvent>* events,
                  std::string* notes, const DialogRunOptions& options)
{
    // Clears events before any hook is installed, so the vector holds only this run's events.
    events->clear();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_pEvents = events;
    }
    g_pOptions = &options;
    // Both hooks are bound to the calling thread only, the thread that runs DoModal.
    g_hCallRet = SetWindowsHookExW(WH_CALLWNDPROCRET, &CallRetHook, nullptr, GetCurrentThreadId());
    g_hGetMsg = SetWindowsHookExA(WH_GETMESSAGE, &GetMsgHook, nullptr, GetCurrentThreadId());

    LoadDisplayDriverBeforeThreads();
    DialogDriver driver;
    driver.m_uiThread = GetCurrentThreadId();
    // The worker reaches the dialog only through messages and window functions; everything it
    // writes is read after the join.
    std::thread worker([&] {
        // Uses the default timeout of 20 seconds.
        if (!driver.WaitForDialog()) {
            driver.Note("the dialog did not appear");
            return;
        }
        script(driver);
        // Whatever the script left running ends here, inner dialogs first.
        EnumThreadWindows(driver.m_uiThread, &CloseOwnedDialogs, 0);
        if (IsWindow(driver.m_hDlg))
            driver.Close();
    });
    // Returns only once the dialog has ended, either through the script or through the closing
    // steps below.
    const INT_PTR result = dlg.DoModal();
    // Joins before the hooks are removed, so the worker can no longer read driver state once the
    // notes are copied.
    worker.join();

    // Hooks come off before g_pEvents is cleared; events recorded until then still reach the
    // caller's vector.
    UnhookWindowsHookEx(g_hCallRet);
    UnhookWindowsHookEx(g_hGetMsg);
    g_pOptions = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_pEvents = nullptr;
    }
    *notes = driver.m_notes;
    return result;
}
