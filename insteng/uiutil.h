// Small window helpers shared by the engine's dialogs and exports.
#pragma once
#include <windows.h>

// Centres a window on the work area of the screen.
void CentreOnScreen(HWND window);
// Lets every pending message run (dialog keys go to `dialog` when given).
void RunPendingMessages(HWND dialog = nullptr);
