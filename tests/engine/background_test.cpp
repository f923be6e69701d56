// SHOWMAINWINDOW: the main window covers the work area and is painted whole, pattern
// and texts, as the user sees it on the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "importpatch.h"
#include "insteng.h"
#include "mainlike.h"
#include "products.h"
#include "screenshot.h"
#include "systemanswers.h"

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

// A main window with the probe's title, pattern 45, a logo and two detail lines, each
// with a shadow.
HWND ProbeWindow() {
  HWND window = MakeMainLikeWindow();
  SETUPSETTITLE("Probe 1.0 - Installation");
  SETPATTERNBRUSHSTANDARD(45);
  SETTEXTLOGO("Probe 1.0", "Arial", 54, kLogo, 1, 1);
  SETTEXTDETAIL("First line\nSecond line", "Times New Roman", 26, RGB(0, 0x80, 0x80), 1, 1);
  SETLOGOTYPE(1);
  return window;
}

TEST(Background, CoversTheWorkAreaWithTheGradientTitleLogoAndDetail) {
  HWND window = ProbeWindow();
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

// The part of the window where a colour's own pixels are.
struct Bounds {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  int Height() const { return bottom - top; }
};

Bounds BoundsOf(const std::vector<DWORD>& screen, int width, COLORREF colour) {
  Bounds b;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] != AsPixel(colour)) continue;
    const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    b.left = std::min(b.left, x), b.top = std::min(b.top, y);
    b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
  }
  return b;
}

// The title, the logo and the detail (no shadows, so that each colour is the text's own)
// painted at a DPI the engine is told by the system.
struct Painted {
  Bounds title, logo, detail;
  int bandBottom = 0, height = 0, width = 0;
};

Painted PaintAt(int dpi, const char* detail = "[] First line,\n[] Second line,\n[] Third line") {
  HWND window = MakeMainLikeWindow();
  // The engine places only its first window: each of these covers the work area itself.
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top, SWP_NOZORDER);
  SETUPSETTITLE("Probe 1.0 - Installation");
  SETPATTERNBRUSHSTANDARD(45);
  SETTEXTLOGO("Probe 1.0", "Arial", 54, kLogo, 0, 0);
  SETTEXTDETAIL(detail, "Arial", 22, RGB(0x80, 0, 0), 0, 0);
  SETLOGOTYPE(1);
  Painted p;
  {
    const DpiAnswer caps(GetModuleHandleA("INSTENG.DLL"), dpi);
    EXPECT_EQ(1u, caps.count());
    Show(window);
    RECT placed;
    GetWindowRect(window, &placed);
    const std::vector<DWORD> screen = ScreenPixels(placed);
    p.width = placed.right - placed.left, p.height = placed.bottom - placed.top;
    p.title = BoundsOf(screen, p.width, RGB(255, 255, 255));
    p.logo = BoundsOf(screen, p.width, kLogo);
    p.detail = BoundsOf(screen, p.width, RGB(0x80, 0, 0));
    // The band ends where the right edge turns pale.
    while (p.bandBottom < p.height && GetRValue(AsColour(screen[p.bandBottom * p.width + p.width - 3])) < 100) {
      ++p.bandBottom;
    }
  }
  DestroyWindow(window);
  return p;
}

// At 144 and 192 DPI every text and margin grows by the DPI's ratio to 96: the same
// proportions, nothing cut (each text inside the window, the logo on the band); what
// would not fit the window so is drawn smaller.
TEST(Background, GrowsWithTheSystemsDpi) {
  const Painted at96 = PaintAt(96);
  for (const int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    const Painted p = PaintAt(dpi);
    const double ratio = dpi / 96.0;
    const auto Near = [&](int scaled, int plain) {
      EXPECT_NEAR(plain * ratio, scaled, plain * ratio * 0.12 + 2) << plain << " at 96 DPI";
    };
    for (const auto& [b, plain] : {std::pair<Bounds, Bounds>{p.title, at96.title}, {p.logo, at96.logo},
                                   {p.detail, at96.detail}}) {
      Near(b.Height(), plain.Height());
      Near(b.top, plain.top);
      Near(b.left, plain.left);
      EXPECT_LT(b.right, p.width);
      EXPECT_LT(b.bottom, p.height);
    }
    Near(p.bandBottom, at96.bandBottom);
    EXPECT_LT(p.logo.bottom, p.bandBottom);
    EXPECT_GT(p.detail.top, p.bandBottom);
  }
  // A line wider than the window at that DPI (192 DPI on this screen of 1024 pixels) is
  // taken smaller, whole: it grows as much in width as in height (cut, it would grow
  // less in width).
  const char* wide = "[] Formatting that grows as needed, and more,\n[] And lots more...";
  const Painted plain = PaintAt(96, wide), large = PaintAt(192, wide);
  const auto Width = [](const Bounds& b) { return b.right - b.left; };
  const double across = static_cast<double>(Width(large.detail)) / Width(plain.detail);
  const double down = static_cast<double>(large.detail.Height()) / plain.detail.Height();
  EXPECT_LT(down, 1.95);
  EXPECT_NEAR(down, across, 0.08);
}

// Under a high-contrast theme: the theme's window colour everywhere, every text in its
// window text, no pattern, no logo colour, no shadow.
TEST(Background, UnderHighContrastTakesTheThemesColours) {
  HWND window = ProbeWindow();
  {
    const HighContrastAnswer contrast(GetModuleHandleA("INSTENG.DLL"));
    ASSERT_EQ(1u, contrast.count());
    Show(window);
  }
  RECT placed;
  GetWindowRect(window, &placed);
  const COLORREF field = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_EQ(field, Pixel(placed.right - 3, placed.top + 1));
  EXPECT_EQ(field, Pixel(placed.right - 3, placed.bottom - 2));
  const RECT upper = {placed.left, placed.top, placed.left + 600, placed.top + 300};
  EXPECT_GT(Count(upper, text), 400);
  for (const COLORREF fixed : {kLogo, RGB(0, 0, 144), RGB(0, 0x80, 0x80)}) {
    EXPECT_EQ(0, Count(upper, fixed)) << std::hex << fixed;
  }
  DestroyWindow(window);
}

// What the engine hands to Windows' dynamic annotation: each window property set, as
// "NAME-OR-DESCRIPTION: text".
class RecordedAnnotations : public IAccPropServices {
 public:
  std::vector<std::string> set;
  HWND window = nullptr;
  HRESULT WINAPI QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG WINAPI AddRef() override { return 2; }
  ULONG WINAPI Release() override { return 1; }
  HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHwndPropStr(HWND hwnd, DWORD object, DWORD child, MSAAPROPID property, LPCWSTR text) override {
    char narrow[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    const bool name = IsEqualGUID(property, kName), description = IsEqualGUID(property, kDescription);
    if (hwnd == window && object == static_cast<DWORD>(OBJID_CLIENT) && child == CHILDID_SELF) {
      set.push_back(std::string(name ? "name" : description ? "description" : "other") + ": " + narrow);
    }
    return S_OK;
  }
  HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearHwndProps(HWND, DWORD, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override { return E_NOTIMPL; }

  static constexpr GUID kName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
  static constexpr GUID kDescription = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};
};

RecordedAnnotations Annotations;
constexpr GUID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};

HRESULT WINAPI CreateRecorded(REFCLSID type, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (IsEqualGUID(type, kAccPropServices)) return *out = &Annotations, S_OK;
  return CoCreateInstance(type, outer, context, iid, out);
}

// The painted texts reach a screen reader: the title as the window's name, the logo and
// the detail lines as its description, handed over again only when they change.
TEST(Background, AScreenReaderGetsThePaintedTexts) {
  HWND window = ProbeWindow();
  Annotations.window = window;
  ImportPatch create(GetModuleHandleA("INSTENG.DLL"), "ole32.dll", "CoCreateInstance",
                     reinterpret_cast<const void*>(&CreateRecorded));
  ASSERT_EQ(1u, create.count());
  Show(window);
  Show(window);
  SETTEXTDETAIL("Copying", "Arial", 22, RGB(0, 0, 0x80), 1, 0);
  Show(window);
  const std::vector<std::string> expected = {"name: Probe 1.0 - Installation", "description: Probe 1.0\nFirst line\nSecond line",
                                             "name: Probe 1.0 - Installation", "description: Probe 1.0\nCopying"};
  EXPECT_EQ(expected, Annotations.set);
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
