// SHOWMAINWINDOW: the main window covers the work area and is painted whole, pattern
// and texts, as the user sees it on the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "insteng.h"
#include "mainlike.h"
#include "products.h"
#include "screenshot.h"

namespace {

constexpr COLORREF kLogo = RGB(0xC0, 0xC0, 0xC0);

void Show(HWND window) {
  SHOWMAINWINDOW(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Settle(20);
}

// A colour as a screen pixel holds it (0x00RRGGBB), and back.
DWORD AsPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF AsColour(DWORD p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

int Count(const RECT& area, COLORREF colour) {
  const std::vector<DWORD> pixels = ScreenPixels(area);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), AsPixel(colour)));
}

COLORREF Pixel(int x, int y) {
  const RECT one = {x, y, x + 1, y + 1};
  return AsColour(ScreenPixels(one)[0]);
}

TEST(Background, CoversTheWorkAreaWithTheGradientTitleLogoAndDetail) {
  HWND window = MakeMainLikeWindow();
  SETUPSETTITLE("Probe 1.0 - Installation");
  SETPATTERNBRUSHSTANDARD(45);
  SETTEXTLOGO("Probe 1.0", "Arial", 54, kLogo, 1, 1);
  SETTEXTDETAIL("First line\nSecond line", "Times New Roman", 26, RGB(0, 0x80, 0x80), 1, 1);
  SETLOGOTYPE(1);
  Show(window);

  RECT work, placed;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &placed);
  EXPECT_TRUE(EqualRect(&work, &placed));
  // Dark blue at the top right, pale blue at the bottom.
  const COLORREF top = Pixel(placed.right - 3, placed.top + 1), bottom = Pixel(placed.right - 3, placed.bottom - 2);
  EXPECT_EQ(RGB(0, 0, 144), top);
  EXPECT_EQ(RGB(200, 215, 240), bottom);
  // The logo's own colour, its shadow's black, the title's white, the detail's teal.
  const RECT upper = {placed.left, placed.top, placed.left + 600, placed.top + 260};
  EXPECT_GT(Count(upper, kLogo), 400);
  EXPECT_GT(Count(upper, RGB(0, 0, 0)), 400);
  EXPECT_GT(Count(upper, RGB(255, 255, 255)), 100);
  EXPECT_GT(Count(upper, RGB(0, 0x80, 0x80)), 100);

  // Later paints keep the window where it is now.
  SetWindowPos(window, nullptr, 50, 50, 400, 300, SWP_NOZORDER);
  SHOWMAINWINDOW(window);
  GetWindowRect(window, &placed);
  EXPECT_EQ(50, placed.left);
  EXPECT_EQ(400, placed.right - placed.left);
  DestroyWindow(window);
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(DWORD pixel) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((pixel >> 16) & 0xFF) + 0.7152 * channel((pixel >> 8) & 0xFF) + 0.0722 * channel(pixel & 0xFF);
}

double Contrast(DWORD a, DWORD b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every logo set of the product, as MAIN shows them: each text colour, where it is on
// the screen, stands out from the pattern in that row (read at the right edge, where
// no text reaches) by 3 : 1 or more.
TEST(Background, EveryTextOfEveryLogoSetStandsOutFromThePattern) {
  HWND window = MakeMainLikeWindow();
  SETUPSETTITLE(SetupTitle);
  SETPATTERNBRUSHSTANDARD(45);
  const struct {
    const char* name;
    const LogoSet& set;
    const LogoStyle& style;
  } sets[] = {{"init", InitLogoSet, InitLogoStyle}, {"choice", ChoiceLogoSet, ChoiceLogoStyle},
              {"copy", CopyLogoSet, CopyLogoStyle}};
  for (const auto& s : sets) {
    SCOPED_TRACE(s.name);
    ShowLogoSet(s.set, s.style);
    Show(window);
    RECT placed;
    GetWindowRect(window, &placed);
    const std::vector<DWORD> screen = ScreenPixels(placed);
    const int width = placed.right - placed.left;
    for (const COLORREF colour : {RGB(255, 255, 255), s.style.LogoColour, s.style.DetailColour}) {
      int seen = 0;
      double lowest = 100;
      // A text's own pixels: 2 x 2 squares of exactly its colour (a stroke, not a pixel
      // where a shadow's smoothed edge happens to mix to that colour).
      for (size_t i = 0; i + width + 1 < screen.size(); ++i) {
        const DWORD pixel = AsPixel(colour), background = screen[(i / width) * width + width - 3];
        if (screen[i] != pixel || screen[i + 1] != pixel || screen[i + width] != pixel ||
            screen[i + width + 1] != pixel || pixel == background) {
          continue;
        }
        ++seen;
        lowest = std::min(lowest, Contrast(pixel, background));
      }
      EXPECT_GT(seen, 100) << std::hex << colour;
      EXPECT_GE(lowest, 3.0) << std::hex << colour;
    }
  }
  DestroyWindow(window);
}

TEST(Background, OtherPatternsPaintTheDesktopColour) {
  HWND window = MakeMainLikeWindow();
  SETPATTERNBRUSHSTANDARD(3);
  Show(window);
  RECT placed;
  GetWindowRect(window, &placed);
  EXPECT_EQ(GetSysColor(COLOR_DESKTOP), Pixel(placed.right - 3, placed.bottom - 3));
  DestroyWindow(window);
}

constexpr UINT kProbe = WM_APP + 7;
int ProbesSeen = 0;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbe) ++ProbesSeen;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(DialogHelpers, CenterDialogBoxCentresOnTheWorkAreaAndGiveTheHandRunsPendingMessages) {
  WNDCLASSA type = {};
  type.lpfnWndProc = ProbeProc;
  type.lpszClassName = "Probe";
  RegisterClassA(&type);
  HWND window = CreateWindowExA(0, "Probe", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  CENTERDIALOGBOX(window);
  RECT work, placed;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &placed);
  EXPECT_EQ(work.left + (work.right - work.left - 200) / 2, placed.left);
  EXPECT_EQ(work.top + (work.bottom - work.top - 100) / 2, placed.top);
  EXPECT_EQ(200, placed.right - placed.left);

  PostMessageA(window, kProbe, 0, 0);
  PostMessageA(window, kProbe, 0, 0);
  GIVETHEHAND();
  EXPECT_EQ(2, ProbesSeen);
  DestroyWindow(window);
}

}  // namespace
