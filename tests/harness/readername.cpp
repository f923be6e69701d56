#include "readername.h"

namespace {

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A static that shows text (not an icon, a picture or a frame).
bool IsTextLabel(HWND window) {
  if (lstrcmpiA(ClassOf(window).c_str(), "Static") != 0) return false;
  const LONG type = GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK;
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE;
}

std::string TextOf(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  std::string plain;
  for (const char* at = text; *at; ++at) {
    if (*at == '&' && at[1] != '&') continue;
    plain += *at == '&' ? *++at : *at;
  }
  return plain;
}

}  // namespace

std::string ReaderName(HWND control) {
  const std::string type = ClassOf(control);
  const bool named = lstrcmpiA(type.c_str(), "Edit") == 0 || lstrcmpiA(type.c_str(), "ListBox") == 0 ||
                     lstrcmpiA(type.c_str(), "ComboBox") == 0 || lstrcmpiA(type.c_str(), "SysListView32") == 0;
  if (!named) return TextOf(control);
  for (HWND before = GetWindow(control, GW_HWNDPREV); before; before = GetWindow(before, GW_HWNDPREV)) {
    if (IsTextLabel(before)) return TextOf(before);
  }
  return "";
}
