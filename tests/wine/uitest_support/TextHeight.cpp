/*
 * Measures, in the test process, how a static control's text lays out in the setup's dialog font,
 * and checks whether a status line shows a path whole or shortened around "...". TextExtentIn
 * reads the control's text and wraps it at the control's client width; TextFitsIn compares that
 * size with the client area.
 */
#include "TextHeight.h"

#include "framework/WideText.h"

HFONT CreateDialogFont(int dpi)
{
    // A negative height asks for a character height: at 96 DPI, MulDiv(9, 96, 72) gives 12 pixels.
    return CreateFontW(-MulDiv(9, dpi, 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                       PROOF_QUALITY, FF_DONTCARE, L"宋体");
}

SIZE TextExtentIn(HWND hText, HFONT font)
{
    wchar_t text[2048] = L"";
    DWORD_PTR unused = 0;
    SendMessageTimeoutW(hText, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 60000, &unused);
    RECT client{};
    GetClientRect(hText, &client);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // Only the width is fixed; DT_CALCRECT sets bottom to the wrapped height and may widen right
    // for an unbreakable word.
    RECT needed{0, 0, client.right, 0};
    DrawTextW(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {needed.right, needed.bottom};
}

bool TextFitsIn(HWND hText, HFONT font)
{
    RECT client{};
    GetClientRect(hText, &client);
    const SIZE needed = TextExtentIn(hText, font);
    return needed.cx <= client.right && needed.cy <= client.bottom;
}

bool ShowsPathWholeOrShortened(const std::string& shown, const std::string& prefix, const std::string& path)
{
    const std::wstring text = AfxToWide(shown.c_str());
    const std::wstring start = AfxToWide(prefix.c_str());
    const std::wstring whole = AfxToWide(path.c_str());
    if (text.compare(0, start.size(), start) != 0)
        return false;
    const std::wstring rest = text.substr(start.size());
    if (rest == whole)
        return true;
    const size_t dots = rest.find(L"...");
    if (dots == std::wstring::npos)
        return false;
    const std::wstring head = rest.substr(0, dots), tail = rest.substr(dots + 3);
    // For path C:\abc\Rendo.exe, "C:\...\Rendo.exe" passes: head and tail match its ends, and
    // their 13 characters are fewer than its 16.
    return head.size() + tail.size() < whole.size() && whole.compare(0, head.size(), head) == 0 &&
           whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}
