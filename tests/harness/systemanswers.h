// What a program asks the system about its looks, answered otherwise through its
// imports (importpatch.h) for as long as the object lives: the DPI (GetDeviceCaps'
// LOGPIXELSX and LOGPIXELSY) and a high-contrast theme (SystemParametersInfoA's
// SPI_GETHIGHCONTRAST). Every other question goes to the system.
#pragma once
#include <windows.h>

#include "importpatch.h"

class DpiAnswer {
 public:
  DpiAnswer(HMODULE module, int dpi);
  void Set(int dpi);
  size_t count() const { return patch_.count(); }

 private:
  ImportPatch patch_;
};

class HighContrastAnswer {
 public:
  explicit HighContrastAnswer(HMODULE module);
  size_t count() const { return patch_.count(); }

 private:
  ImportPatch patch_;
};
