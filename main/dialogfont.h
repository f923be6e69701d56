// The normal-weight copy of a dialog's font that MAIN's dialogs give their texts
// (push buttons keep the bold dialog font).
#pragma once
#include <windows.h>

// Fills `info` from the dialog's font and returns a normal-weight copy, or nullptr when
// the dialog has no font or the copy cannot be made.
HFONT MakeNormalFont(HWND dialog, LOGFONTA* info);

// Gives `font` to each listed control, without redrawing.
void GiveFont(HWND dialog, HFONT font, const int* ids, int count);
