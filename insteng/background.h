// The installation background: MAIN's main window, covering the work area, painted
// whole (frame included) by the engine.
//
// Patterns: 45 is a vertical gradient from blue at the top to black at the bottom;
// any other number paints the desktop colour. On it: the title at the top left in
// white, then the logo text and under it the detail text (one line per "\n"), each in
// its own font face, pixel height and colour. A text's first flag draws a black
// shadow under it, its second sets it in italics; the logo is bold, the detail not.
// Everything is drawn into a memory bitmap and copied at once, so nothing flickers.
#pragma once
#include <windows.h>

void ShowBackground(HWND window);
