// What MAIN's dialogs share in their look: the normal-weight copy of the dialog's font
// that they give their texts (push buttons keep the bold dialog font), and the icon.
#pragma once
#include <windows.h>

// Fills `info` from the dialog's font and returns a normal-weight copy, or nullptr when
// the dialog has no font or the copy cannot be made.
HFONT MakeNormalFont(HWND dialog, LOGFONTA* info);

// Gives `font` to each listed control, without redrawing.
void GiveFont(HWND dialog, HFONT font, const int* ids, int count);

// Makes icon resource 2 the class icon of the dialog's window.
void SetMainIcon(HWND dialog);
