// What a dialog shows, measured as the window system draws it: whether each text fits
// its control (in the control's own font, wrapped as the control wraps it) and the
// weight of each control's font. In-process: fonts are the process's own objects.
#pragma once
#include <windows.h>

#include <string>

// The static texts, buttons, check boxes, radio buttons and group boxes of `dialog`
// that are not hidden and whose text does not fit the control's client rectangle, one
// line each ("107: needs 210 x 39, has 206 x 26: Please, give..."); empty when all
// fit. Texts that the control shortens itself (ellipsis styles) always fit. No window
// at all is a misfit too.
std::string TextsThatDoNotFit(HWND dialog);

// The weight of the font that control `id` draws with (0 when there is none).
LONG FontWeight(HWND dialog, int id);
