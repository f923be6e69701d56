// SHOWMAINWINDOW: the main window covers the work area and is painted whole, pattern
// and texts, as the user sees it on the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "insteng.h"
#include "mainlike.h"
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
  // Blue at the top right, almost black at the bottom.
  const COLORREF top = Pixel(placed.right - 3, placed.top + 1), bottom = Pixel(placed.right - 3, placed.bottom - 2);
  EXPECT_GE(GetBValue(top), 250);
  EXPECT_LE(GetBValue(bottom), 5);
  EXPECT_EQ(0, GetRValue(top) + GetGValue(top));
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
