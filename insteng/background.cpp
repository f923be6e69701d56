#include "background.h"

#include <algorithm>

#include "engine.h"

namespace {

constexpr int kMargin = 40;

void PaintPattern(HDC dc, const RECT& area, int pattern) {
  if (pattern != 45) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_DESKTOP));
    return;
  }
  const int height = std::max<int>(1, area.bottom - area.top);
  constexpr int kBands = 128;
  for (int band = 0; band < kBands; ++band) {
    RECT strip = area;
    strip.top = area.top + height * band / kBands;
    strip.bottom = area.top + height * (band + 1) / kBands;
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255 - 255 * band / kBands));
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
  }
}

// Draws `text` at `where` and returns the height it took.
int DrawBackgroundText(HDC dc, const BackgroundText& text, POINT where, int weight, int width) {
  if (text.text.empty() || text.size <= 0) return 0;
  HFONT font = CreateFontA(-text.size, 0, 0, 0, weight, text.italic, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                           text.font.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  RECT box = {where.x, where.y, where.x + width, where.y};
  const UINT format = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;
  DrawTextA(dc, text.text.c_str(), -1, &box, format | DT_CALCRECT);
  if (text.shadow) {
    const int offset = std::max(2, text.size / 16);
    RECT shadow = box;
    OffsetRect(&shadow, offset, offset);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, text.text.c_str(), -1, &shadow, format);
  }
  SetTextColor(dc, text.colour);
  DrawTextA(dc, text.text.c_str(), -1, &box, format);
  SelectObject(dc, old);
  DeleteObject(font);
  return box.bottom - box.top;
}

void PaintAll(HDC dc, int width, int height) {
  const EngineState& engine = Engine();
  const RECT area = {0, 0, width, height};
  PaintPattern(dc, area, engine.pattern);
  SetBkMode(dc, TRANSPARENT);
  BackgroundText title;
  title.text = engine.title;
  title.font = "Arial";
  title.size = 24;
  title.colour = RGB(255, 255, 255);
  title.shadow = true;
  int y = 12;
  y += DrawBackgroundText(dc, title, {16, y}, FW_BOLD, width - 32) + kMargin;
  y += DrawBackgroundText(dc, engine.logo, {kMargin, y}, FW_BOLD, width - 2 * kMargin) + kMargin / 2;
  DrawBackgroundText(dc, engine.detail, {kMargin + kMargin / 2, y}, FW_NORMAL, width - 3 * kMargin);
}

}  // namespace

void ShowBackground(HWND window) {
  if (!IsWindow(window)) return;
  EngineState& engine = Engine();
  if (!engine.placed) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    engine.placed = true;
  }
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HDC target = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PaintAll(memory, width, height);
  BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, target);
  ValidateRect(window, nullptr);
}
