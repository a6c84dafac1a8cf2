#include "TextFit.h"

#include <algorithm>
#include <vector>

namespace {
// The format a static control draws its text with (the same flags the
// system's static control takes from its style), for measuring.
UINT StaticDrawFlags(HWND hStatic)
{
    const LONG style = ::GetWindowLongW(hStatic, GWL_STYLE);
    UINT flags = DT_EXPANDTABS | DT_WORDBREAK;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: flags |= DT_CENTER; break;
    case SS_RIGHT: flags |= DT_RIGHT; break;
    default: flags |= DT_LEFT; break;
    }
    if (style & SS_NOPREFIX)
        flags |= DT_NOPREFIX;
    if (style & SS_EDITCONTROL)
        flags |= DT_EDITCONTROL;
    return flags;
}

SIZE ClientSize(HWND hWnd)
{
    RECT rc{};
    ::GetClientRect(hWnd, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hWnd)
{
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::wstring WindowTextOf(HWND hWnd)
{
    std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(hWnd)) + 1, L'\0');
    const int n = ::GetWindowTextW(hWnd, text.data(), static_cast<int>(text.size()));
    return std::wstring(text.data(), static_cast<size_t>(std::max(n, 0)));
}

void MoveBy(HWND hWnd, const RECT& rc, int dy, int growBy)
{
    ::SetWindowPos(hWnd, nullptr, rc.left, rc.top + dy, rc.right - rc.left, rc.bottom - rc.top + growBy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

SIZE AfxStaticTextExtent(HWND hStatic, const std::wstring& text)
{
    HDC dc = ::GetDC(hStatic);
    if (!dc)
        return {0, 0};
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hStatic, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    RECT rc{0, 0, ClientSize(hStatic).cx, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_CALCRECT | StaticDrawFlags(hStatic));
    ::SelectObject(dc, old);
    ::ReleaseDC(hStatic, dc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

int AfxGrowStaticToFitText(HWND hDlg, int nIDText)
{
    HWND hText = ::GetDlgItem(hDlg, nIDText);
    if (!hText)
        return 0;
    int grow = AfxStaticTextExtent(hText, WindowTextOf(hText)).cy - ClientSize(hText).cy;
    if (grow <= 0)
        return 0;

    RECT dialog{};
    ::GetWindowRect(hDlg, &dialog);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromWindow(hDlg, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        grow = std::min<int>(grow, (work.bottom - work.top) - (dialog.bottom - dialog.top));
        if (grow <= 0)
            return 0;
    }

    const RECT text = RectInParent(hText);
    for (HWND child = ::GetWindow(hDlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const RECT rc = RectInParent(child);
        if (child == hText || (rc.top <= text.top && rc.bottom >= text.bottom))
            MoveBy(child, rc, 0, grow);  // the text, and what encloses it
        else if (rc.top >= text.bottom)
            MoveBy(child, rc, grow, 0);  // below it: the buttons
    }

    int top = dialog.top;
    const int height = dialog.bottom - dialog.top + grow;
    if (monitor.cbSize && top + height > monitor.rcWork.bottom)
        top = std::max(monitor.rcWork.top, monitor.rcWork.bottom - height);
    ::SetWindowPos(hDlg, nullptr, dialog.left, top, dialog.right - dialog.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return grow;
}

std::wstring AfxFitPathInStatic(HWND hStatic, const std::wstring& prefix, const std::wstring& path)
{
    const SIZE room = ClientSize(hStatic);
    // The last line keeps the room of two more full-width characters: a
    // face may draw glyphs wider than it measures them (Wine's stand-in for
    // 宋体 draws “ ” and ： 3 to 4 pixels wider each at 96 DPI, a line of
    // them some 14 pixels), and the line that ends in the file's name must
    // not reach the edge where the control cuts.
    auto fits = [&](const std::wstring& text) {
        const SIZE needed = AfxStaticTextExtent(hStatic, text + L"\u5B57\u5B57");
        return needed.cx <= room.cx && needed.cy <= room.cy;
    };
    if (fits(prefix + path))
        return prefix + path;
    // The last component with its backslash: what names the file.
    const size_t slash = path.find_last_of(L'\\');
    const size_t name = slash == std::wstring::npos ? path.size() : path.size() - slash;
    std::wstring candidate = prefix + path;
    for (size_t keep = path.size(); keep-- > 0;) {
        const size_t tail = std::min(keep, name);
        const size_t head = keep - tail;
        // Never half a surrogate pair on either side of the cut.
        if ((head > 0 && IS_HIGH_SURROGATE(path[head - 1])) || (tail > 0 && IS_LOW_SURROGATE(path[path.size() - tail])))
            continue;
        candidate = prefix + path.substr(0, head) + L"..." + path.substr(path.size() - tail);
        if (fits(candidate))
            return candidate;
    }
    return candidate;
}
