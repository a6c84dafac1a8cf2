// Text that must be read whole in a static text control. A dialog template
// sizes its controls for the texts its author had in mind; a text that
// carries a folder or a file name can be several lines longer, and a static
// control cuts what does not fit, through the middle of a line. These
// measure the text as the control draws it (its font, its width, its word
// breaks), so the answer holds at every DPI and in whatever face the dialog
// was given.
#pragma once
#include <windows.h>

#include <string>

// The size in pixels that hStatic needs to show text whole, broken into
// lines at its present width, in the font it draws with. Wider than the
// control when a word cannot be broken to fit, which the control then cuts
// at its right edge.
SIZE AfxStaticTextExtent(HWND hStatic, const std::wstring& text);

// Grows control nIDText of hDlg downwards until its present text is whole.
// What lies below the control's bottom moves down as much, what encloses it
// (a group box) and the dialog grow with it, so that nothing comes to lie
// on the text. The dialog stays within its monitor's work area: it moves up
// when its bottom would leave it, and grows no taller than it. Returns the
// pixels the control grew by (0 when its text already fitted).
int AfxGrowStaticToFitText(HWND hDlg, int nIDText);

// prefix + path, with the path shortened in its middle ("C:\Program
// Files\...\Rendo.exe") as little as hStatic needs to show the whole text
// at its present size; the file's own name is the last to go. prefix + path
// unchanged when it fits.
std::wstring AfxFitPathInStatic(HWND hStatic, const std::wstring& prefix, const std::wstring& path);
