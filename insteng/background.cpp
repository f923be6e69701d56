#include "background.h"

#include <algorithm>

#include "classlib.h"
#include "engine.h"
#include "readertexts.h"

namespace {

constexpr int kMargin = 40;

// Pattern 45: a dark blue band behind the title and the logo, a pale blue field below
// it for the detail text and the dialogs. Light logo colours (white, the greys) then
// stand out on the band, dark ones (navy, teal) on the field, each by 3 : 1 or more;
// a logo in teal stands out on the band too.
constexpr COLORREF kBandTop = RGB(0, 0, 144), kBandBottom = RGB(0, 0, 96);
constexpr COLORREF kFieldTop = RGB(236, 242, 255), kFieldBottom = RGB(200, 215, 240);
// The shadows: black on the band, a darker blue-grey on the field.
constexpr COLORREF kBandShadow = RGB(0, 0, 0), kFieldShadow = RGB(168, 184, 216);

COLORREF Between(COLORREF from, COLORREF to, int step, int steps) {
  auto mix = [&](int a, int b) { return a + (b - a) * step / std::max(1, steps - 1); };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

// A vertical gradient in bands of a few pixels over `area`.
void Gradient(HDC dc, const RECT& area, COLORREF from, COLORREF to) {
  const int height = area.bottom - area.top;
  if (height <= 0) return;
  const int bands = std::min(64, height);
  for (int band = 0; band < bands; ++band) {
    RECT strip = area;
    strip.top = area.top + height * band / bands;
    strip.bottom = area.top + height * (band + 1) / bands;
    HBRUSH brush = CreateSolidBrush(Between(from, to, band, bands));
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
  }
}

void PaintPattern(HDC dc, const RECT& area, int pattern, int bandBottom) {
  if (pattern != 45) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_DESKTOP));
    return;
  }
  const RECT band = {area.left, area.top, area.right, std::min<LONG>(area.bottom, bandBottom)};
  const RECT field = {area.left, band.bottom, area.right, area.bottom};
  Gradient(dc, band, kBandTop, kBandBottom);
  Gradient(dc, field, kFieldTop, kFieldBottom);
}

HFONT MakeFont(const BackgroundText& text, int weight) {
  return CreateFontA(-text.size, 0, 0, 0, weight, text.italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, text.font.c_str());
}

constexpr UINT kFormat = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;

// One text of the background where it goes, and the room it takes (0 for none): its
// height, and the width of its longest line.
struct Placed {
  BackgroundText text;
  POINT at;
  int weight;
  int width;
  int height = 0;
  int needed = 0;
};

void Measure(HDC dc, Placed* placed) {
  if (placed->text.text.empty() || placed->text.size <= 0) return;
  HFONT font = MakeFont(placed->text, placed->weight);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box = {0, 0, placed->width, 0};
  DrawTextA(dc, placed->text.text.c_str(), -1, &box, kFormat | DT_CALCRECT);
  placed->height = box.bottom - box.top;
  placed->needed = box.right - box.left;
  SelectObject(dc, old);
  DeleteObject(font);
}

void Draw(HDC dc, const Placed& placed, COLORREF shadowColour) {
  if (placed.height == 0) return;
  HFONT font = MakeFont(placed.text, placed.weight);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box = {placed.at.x, placed.at.y, placed.at.x + placed.width, placed.at.y + placed.height};
  if (placed.text.shadow) {
    const int offset = std::max(2, placed.text.size / 16);
    RECT shadow = box;
    OffsetRect(&shadow, offset, offset);
    SetTextColor(dc, shadowColour);
    DrawTextA(dc, placed.text.text.c_str(), -1, &shadow, kFormat);
  }
  SetTextColor(dc, placed.text.colour);
  DrawTextA(dc, placed.text.text.c_str(), -1, &box, kFormat);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The layout is made for 96 DPI and grows with the system's (the programs say they are
// aware of it, so Windows does not stretch the window): at 144 or 192 DPI the screen
// shows the same proportions, sharp. A text's size is a pixel height at 96 DPI.
struct Scale {
  int dpi;
  int operator()(int pixels) const { return MulDiv(pixels, dpi, 96); }
};

BackgroundText Scaled(BackgroundText text, const Scale& scale) {
  text.size = scale(text.size);
  return text;
}

// Under a high-contrast theme every text is the theme's window text on its window
// colour, without a shadow: the user chose those colours to read at all.
BackgroundText InTheTheme(BackgroundText text) {
  text.colour = GetSysColor(COLOR_WINDOWTEXT);
  text.shadow = false;
  return text;
}

// The title and the logo on the band, the detail on the field under it, at `scale`.
struct Layout {
  Placed top, logo, detail;
  int bandBottom;
  // The most the scale may be for the widest text to fit (1 when all fit).
  double fit = 1;
};

Layout LayOut(HDC dc, int width, const Scale& scale, bool contrast) {
  const EngineState& engine = Engine();
  BackgroundText title;
  title.text = engine.title;
  title.font = "Arial";
  title.size = scale(24);
  title.colour = RGB(255, 255, 255);
  title.shadow = true;
  BackgroundText logoText = Scaled(engine.logo, scale), detailText = Scaled(engine.detail, scale);
  if (contrast) title = InTheTheme(title), logoText = InTheTheme(logoText), detailText = InTheTheme(detailText);
  const int margin = scale(kMargin);
  Layout l = {{title, {scale(16), scale(12)}, FW_BOLD, width - scale(32)}, {}, {}, 0};
  Measure(dc, &l.top);
  l.logo = {logoText, {margin, l.top.at.y + l.top.height + margin}, FW_BOLD, width - 2 * margin};
  Measure(dc, &l.logo);
  l.bandBottom = l.logo.at.y + l.logo.height + margin / 4;
  l.detail = {detailText, {margin + margin / 2, l.bandBottom + margin / 4}, FW_NORMAL, width - 3 * margin};
  Measure(dc, &l.detail);
  for (const Placed* p : {&l.top, &l.logo, &l.detail}) {
    if (p->needed > p->width && p->width > 0) l.fit = std::min(l.fit, static_cast<double>(p->width) / p->needed);
  }
  return l;
}

void PaintAll(HDC dc, int width, int height, Scale scale) {
  const EngineState& engine = Engine();
  const bool contrast = HighContrastOn();
  Layout l = LayOut(dc, width, scale, contrast);
  // A window narrower than the texts at the system's DPI (192 DPI on a screen of 1024
  // pixels) takes them smaller, uncut: a little below what fits, as text does not
  // shrink quite in proportion.
  for (int tries = 0; tries < 3 && l.fit < 1; ++tries) {
    scale.dpi = static_cast<int>(scale.dpi * l.fit * 0.97);
    l = LayOut(dc, width, scale, contrast);
  }
  const RECT all = {0, 0, width, height};
  if (contrast) FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  else PaintPattern(dc, all, engine.pattern, l.bandBottom);
  SetBkMode(dc, TRANSPARENT);
  Draw(dc, l.top, kBandShadow);
  Draw(dc, l.logo, kBandShadow);
  Draw(dc, l.detail, engine.pattern == 45 ? kFieldShadow : kBandShadow);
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
  PaintAll(memory, width, height, Scale{GetDeviceCaps(target, LOGPIXELSY)});
  BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, target);
  ValidateRect(window, nullptr);
  AnnounceBackground(window);
}
