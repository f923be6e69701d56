// Program-wide dialog colours. Dialog-class windows, message boxes among them, are made
// by Windows, not by us: a thread hook catches each one as it is created and puts a
// window procedure in front of it that answers the colour requests. Under a
// high-contrast theme they are left to Windows: the theme's colours are the user's.
#include "classlib.h"

namespace {

const char kDialogClass[] = "#32770";
const char kDefaultProcProp[] = "Classlib.ColorDefault";

HBRUSH BackgroundBrush = nullptr;
COLORREF BackgroundColor = RGB(192, 192, 192);
COLORREF TextColor = RGB(0, 0, 0);
HHOOK CreationHook = nullptr;

LRESULT CALLBACK ColorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC next = reinterpret_cast<WNDPROC>(GetPropA(window, kDefaultProcProp));
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (BackgroundBrush && !HighContrastOn()) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, TextColor);
        SetBkColor(dc, BackgroundColor);
        return reinterpret_cast<LRESULT>(BackgroundBrush);
      }
      break;
    case WM_NCDESTROY:
      RemovePropA(window, kDefaultProcProp);
      break;
  }
  return CallWindowProcA(next, window, message, wParam, lParam);
}

LRESULT CALLBACK CreationHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    char name[sizeof kDialogClass + 1] = "";
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, kDialogClass) == 0) {
      LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC,
                                            reinterpret_cast<LONG_PTR>(&ColorProc));
      SetPropA(window, kDefaultProcProp, reinterpret_cast<HANDLE>(previous));
    }
  }
  return CallNextHookEx(CreationHook, code, wParam, lParam);
}

}  // namespace

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
  HBRUSH brush = CreateSolidBrush(background);
  if (!brush) return;
  if (BackgroundBrush) DeleteObject(BackgroundBrush);
  BackgroundBrush = brush;
  BackgroundColor = background;
  TextColor = text;
  if (!CreationHook) {
    CreationHook = SetWindowsHookExA(WH_CBT, &CreationHookProc, nullptr, GetCurrentThreadId());
  }
}

void AfxResetDialogColors() {
  if (CreationHook) UnhookWindowsHookEx(CreationHook);
  CreationHook = nullptr;
  if (BackgroundBrush) DeleteObject(BackgroundBrush);
  BackgroundBrush = nullptr;
}

bool HighContrastOn() {
  HIGHCONTRASTA contrast = {sizeof contrast};
  return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}
