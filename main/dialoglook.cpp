/*
 * Dialog start-up helpers working on plain window handles: the font copy is made first and then
 * handed out to controls, which do not take it over, so the caller deletes it after use.
 */
#include "dialoglook.h"

#include "classlib.h"
#include "mainres.h"

HFONT MakeNormalFont(HWND dialog, LOGFONTA* info) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (!font || !GetObjectA(font, sizeof(LOGFONTA), info)) return nullptr;
  info->lfWeight = FW_NORMAL;
  return CreateFontIndirectA(info);
}

void GiveFont(HWND dialog, HFONT font, const int* ids, int count) {
  for (int i = 0; i < count; ++i) {
    SendDlgItemMessageA(dialog, ids[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

void SetMainIcon(HWND dialog) {
  // This changes the window class, so other windows of the same class share the icon.
  SetClassLongPtrA(dialog, GCLP_HICON,
                   reinterpret_cast<LONG_PTR>(LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_MAIN))));
}
