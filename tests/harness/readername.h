// What a screen reader calls a dialog's control, by Windows' own rule: a control whose
// window text is not its name (an edit field, a list) takes the text of the nearest
// static text before it in the dialog's order (its z-order, which is the tab order);
// any other control is named by its own text. Mnemonic marks are dropped.
#pragma once
#include <windows.h>

#include <string>

std::string ReaderName(HWND control);
