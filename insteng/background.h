// The installation background: MAIN's main window, covering the work area, painted
// whole (frame included) by the engine.
//
// Patterns: 45 is a dark blue band at the top, behind the title and the logo text,
// and a pale blue field below it, each a gentle vertical gradient; any other number
// paints the desktop colour. On it: the title at the top left in white, then the logo
// text and under it the detail text (one line per "\n"), each in its own font face,
// pixel height and colour. A text's first flag draws a shadow under it (black on the
// band, blue-grey on the field), its second sets it in italics; the logo is bold, the
// detail not. Light text colours stand out on the band and dark ones on the field
// (3 : 1 or more for the product's logo sets). Sizes and margins are for 96 DPI and
// grow with the system's DPI, less where the window is too narrow for the texts so
// (all shrink together until the widest fits); under a high-contrast theme the whole window is the
// theme's window colour and every text its window text, without shadows.
// Everything is drawn into a memory bitmap and copied at once, so nothing flickers.
#pragma once
#include <windows.h>

void ShowBackground(HWND window);
