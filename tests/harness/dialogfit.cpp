/*
 * Finds the controls of a dialog whose text is too large, by letting DrawTextA work out the size
 * in the control's own font and comparing it with the client area less the room the control keeps
 * for itself. TextsThatDoNotFit enumerates the child windows and passes its result string through
 * the callback's LPARAM; Measure sorts each control by class and style and appends a line for a
 * misfit. FontWeight works apart from this and asks the control for its font.
 */
#include "dialogfit.h"

namespace {

enum class Kind { None, Text, Push, Check, Group };

Kind KindOf(HWND control, UINT* format) {
  char cls[32] = "";
  GetClassNameA(control, cls, sizeof cls);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  if (!lstrcmpiA(cls, "Static")) {
    // The type is one number in the low style bits, not a set of flags, so it is masked out and
    // compared whole.
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) {
      return Kind::None;  // icons, frames, rectangles
    }
    if (style & SS_ELLIPSISMASK) return Kind::None;
    *format = DT_EXPANDTABS | (style & SS_NOPREFIX ? DT_NOPREFIX : 0) |
              (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE ? DT_SINGLELINE : DT_WORDBREAK);
    return Kind::Text;
  }
  if (!lstrcmpiA(cls, "Button")) {
    *format = DT_SINGLELINE;
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return Kind::Push;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return Kind::Check;
      case BS_GROUPBOX:
        return Kind::Group;
      default:
        return Kind::None;
    }
  }
  return Kind::None;
}

// Room the control keeps for itself around its text, by kind: a push button's edges, a
// check box's box and gap, a group box's indents.
SIZE Margins(Kind kind) {
  switch (kind) {
    case Kind::Push:
      return {6, 2};
    case Kind::Check:
      return {GetSystemMetrics(SM_CXMENUCHECK) + 4, 0};
    case Kind::Group:
      return {16, 0};
    default:
      return {0, 0};
  }
}

BOOL CALLBACK Measure(HWND control, LPARAM data) {
  UINT format = 0;
  const Kind kind = KindOf(control, &format);
  char text[1024] = "";
  GetWindowTextA(control, text, sizeof text);
  // The control's own WS_VISIBLE bit is read, so its text is measured even while the dialog itself
  // is not shown. TRUE keeps the enumeration going.
  if (kind == Kind::None || !(GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) || !text[0]) return TRUE;
  RECT client;
  GetClientRect(control, &client);
  const SIZE margins = Margins(kind);
  // A push button with a client area of 75 x 23 leaves 69 x 21 for its text.
  const int width = client.right - margins.cx, height = client.bottom - margins.cy;
  HDC dc = GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  // No font from WM_GETFONT means the system font, which a fresh DC already has selected.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // DT_CALCRECT draws nothing. Wrapped text keeps this width and grows downwards, passing it only
  // for a word that is too long; a single line moves the right edge instead.
  RECT needed = {0, 0, width, 0};
  DrawTextA(dc, text, -1, &needed, format | DT_CALCRECT);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  // A group box's title sits on its top line: only its width counts.
  if (needed.right > width || (kind != Kind::Group && needed.bottom > height)) {
    char line[1200];
    wsprintfA(line, "%d: needs %d x %d, has %d x %d: %s\n", GetDlgCtrlID(control), static_cast<int>(needed.right),
              static_cast<int>(needed.bottom), width, height, text);
    *reinterpret_cast<std::string*>(data) += line;
  }
  return TRUE;
}

}  // namespace

std::string TextsThatDoNotFit(HWND dialog) {
  if (!IsWindow(dialog)) return "no dialog to measure\n";
  std::string misfits;
  EnumChildWindows(dialog, &Measure, reinterpret_cast<LPARAM>(&misfits));
  return misfits;
}

LONG FontWeight(HWND dialog, int id) {
  HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, id, WM_GETFONT, 0, 0));
  LOGFONTA description;
  if (!font || GetObjectA(font, sizeof description, &description) != sizeof description) return 0;
  return description.lfWeight;
}
