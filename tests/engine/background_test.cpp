// SHOWMAINWINDOW: the main window covers the work area and is painted whole, pattern
// and texts, as the user sees it on the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "insteng.h"
#include "mainlike.h"

namespace {

constexpr COLORREF kLogo = RGB(0xC0, 0xC0, 0xC0);

void Show(HWND window) {
  SHOWMAINWINDOW(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Settle(20);
}

// The screen's pixels in `area`, row by row.
std::vector<COLORREF> Capture(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (COLORREF& pixel : pixels) pixel = RGB(GetBValue(pixel), GetGValue(pixel), GetRValue(pixel)) & 0xFFFFFF;
  return pixels;
}

int Count(const RECT& area, COLORREF colour) {
  const std::vector<COLORREF> pixels = Capture(area);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

COLORREF Pixel(int x, int y) {
  const RECT one = {x, y, x + 1, y + 1};
  return Capture(one)[0];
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
