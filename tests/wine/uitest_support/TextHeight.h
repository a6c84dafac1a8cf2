// Whether a text is shown whole: its height measured here, independently of
// the setup's own measuring, as a left-aligned static control breaks it
// into lines.
#pragma once
#include <windows.h>

#include <string>

// The setup's dialog font as the dialog manager makes it at a DPI: "宋体"
// at 9 points. The caller deletes it.
HFONT CreateDialogFont(int dpi);
// The size in pixels that hText's text takes in font, broken into lines at
// the control's width (wider when a word cannot be broken).
SIZE TextExtentIn(HWND hText, HFONT font);
// True when hText's text, measured in font, fits the control's client area.
bool TextFitsIn(HWND hText, HFONT font);
// True when shown (GBK) is prefix + path, the path whole or shortened in
// its middle: its start and its end with "..." between them.
bool ShowsPathWholeOrShortened(const std::string& shown, const std::string& prefix, const std::string& path);
