// A window that hands all its painting to the engine, as MAIN's main window does.
#pragma once
#include <windows.h>

// Hidden at first, so that the engine's first paint places it.
HWND MakeMainLikeWindow();
// Lets the messages of the next rounds of 10 ms run.
void Settle(int rounds);
