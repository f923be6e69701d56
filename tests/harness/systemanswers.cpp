#include "systemanswers.h"

namespace {

int AnsweredDpi = 96;

int WINAPI DeviceCapsAtDpi(HDC dc, int index) {
  return index == LOGPIXELSX || index == LOGPIXELSY ? AnsweredDpi : GetDeviceCaps(dc, index);
}

BOOL WINAPI HighContrastOn(UINT action, UINT parameter, void* value, UINT change) {
  if (action != SPI_GETHIGHCONTRAST) return SystemParametersInfoA(action, parameter, value, change);
  static_cast<HIGHCONTRASTA*>(value)->dwFlags = HCF_HIGHCONTRASTON;
  return TRUE;
}

}  // namespace

DpiAnswer::DpiAnswer(HMODULE module, int dpi)
    : patch_(module, "gdi32.dll", "GetDeviceCaps", reinterpret_cast<const void*>(&DeviceCapsAtDpi)) {
  Set(dpi);
}

void DpiAnswer::Set(int dpi) { AnsweredDpi = dpi; }

HighContrastAnswer::HighContrastAnswer(HMODULE module)
    : patch_(module, "user32.dll", "SystemParametersInfoA", reinterpret_cast<const void*>(&HighContrastOn)) {}
