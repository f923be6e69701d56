// The background's painted texts for screen readers: the main window paints its title,
// logo and detail lines with no control behind them, so a reader would get only the
// caption. They become the window's accessible name (the title) and description (the
// logo, then the detail's lines) through Windows' dynamic annotation.
#pragma once
#include <windows.h>

// Set again only when the texts changed since the last call for that window.
void AnnounceBackground(HWND window);
