#include "msgboxscript.h"

#include <algorithm>

namespace {

// Asked of the window's own style: at activation time its parent may not be shown yet.
bool Shown(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The text static of a message box has this id on Windows and on Wine.
constexpr int kMessageBoxTextId = 0xFFFF;

MessageBoxScript* Active = nullptr;

std::string WindowText(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool IsDialogClass(HWND window) {
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  return lstrcmpA(name, "#32770") == 0;
}

UINT ButtonsOf(HWND box) {
  auto has = [box](int id) { return GetDlgItem(box, id) && Shown(GetDlgItem(box, id)); };
  if (has(IDABORT) && has(IDRETRY) && has(IDIGNORE)) return MB_ABORTRETRYIGNORE;
  if (has(IDYES) && has(IDNO)) return has(IDCANCEL) ? MB_YESNOCANCEL : MB_YESNO;
  if (has(IDRETRY) && has(IDCANCEL)) return MB_RETRYCANCEL;
  if (has(IDOK) && has(IDCANCEL)) return MB_OKCANCEL;
  return MB_OK;
}

struct IconCandidate {
  LPCSTR id;
  UINT style;
};

UINT IconOf(HWND box) {
  static const IconCandidate kIcons[] = {{IDI_HAND, MB_ICONSTOP},
                                         {IDI_QUESTION, MB_ICONQUESTION},
                                         {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                                         {IDI_ASTERISK, MB_ICONINFORMATION}};
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    HICON shown = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    if (!shown || !Shown(child)) continue;
    for (const IconCandidate& icon : kIcons) {
      if (LoadIconA(nullptr, icon.id) == shown) return icon.style;
    }
  }
  return 0;
}

// The push button drawn as the default one; failing that, the dialog's default id
// when a button bears it (a message box's template names one it may have removed).
int DefaultButtonOf(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON && Shown(child)) {
      return GetDlgCtrlID(child);
    }
  }
  const LRESULT asked = SendMessageA(box, DM_GETDEFID, 0, 0);
  if (HIWORD(asked) == DC_HASDEFID && GetDlgItem(box, LOWORD(asked))) return LOWORD(asked);
  return 0;
}

// What closes a box that nobody expected: its cancelling button.
int EscapeButton(UINT buttons) {
  switch (buttons) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

}  // namespace

bool MessageBoxScript::ReadMessageBox(HWND window, SeenBox* out) {
  if (!IsDialogClass(window)) return false;
  HWND text = GetDlgItem(window, kMessageBoxTextId);
  if (!text) return false;
  out->owner = GetWindow(window, GW_OWNER);
  out->caption = WindowText(window);
  out->text = WindowText(text);
  out->buttons = ButtonsOf(window);
  out->icon = IconOf(window);
  out->defaultButton = DefaultButtonOf(window);
  return true;
}

MessageBoxScript::MessageBoxScript() {
  Active = this;
  hook_ = SetWindowsHookExA(WH_CBT, &MessageBoxScript::HookProc, nullptr, GetCurrentThreadId());
}

MessageBoxScript::~MessageBoxScript() {
  if (hook_) UnhookWindowsHookEx(hook_);
  if (Active == this) Active = nullptr;
}

MessageBoxScript& MessageBoxScript::Answer(int buttonId, std::function<void(HWND)> inspect) {
  answers_.push_back({buttonId, std::move(inspect)});
  return *this;
}

MessageBoxScript& MessageBoxScript::OnDialog(std::function<void(HWND)> action) {
  actions_.push_back({"", std::move(action)});
  return *this;
}

MessageBoxScript& MessageBoxScript::OnDialog(const std::string& caption, std::function<void(HWND)> action) {
  actions_.push_back({caption, std::move(action)});
  return *this;
}

LRESULT CALLBACK MessageBoxScript::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = Active ? Active->hook_ : nullptr;
  if (code == HCBT_ACTIVATE && Active) {
    // Read it once its modal loop runs: the dialog manager moves the focus, and with it
    // the default button, only after activation.
    Active->pending_.push_back(reinterpret_cast<HWND>(wParam));
    SetTimer(nullptr, 0, 1, &MessageBoxScript::TimerProc);
  }
  if (code == HCBT_DESTROYWND && Active) Active->Destroyed(reinterpret_cast<HWND>(wParam));
  return CallNextHookEx(hook, code, wParam, lParam);
}

void CALLBACK MessageBoxScript::TimerProc(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (!Active) return;
  std::vector<HWND> windows;
  windows.swap(Active->pending_);
  for (HWND window : windows) {
    if (IsWindow(window)) Active->Activated(window);
  }
}

void MessageBoxScript::Activated(HWND window) {
  // A window is activated again whenever a box over it closes: act once per window.
  if (std::find(handled_.begin(), handled_.end(), window) != handled_.end()) return;
  SeenBox box;
  if (ReadMessageBox(window, &box)) {
    handled_.push_back(window);
    box.expected = !answers_.empty();
    box.answer = EscapeButton(box.buttons);
    if (box.expected) {
      Scripted scripted = std::move(answers_.front());
      answers_.pop_front();
      box.answer = scripted.button;
      if (scripted.inspect) scripted.inspect(window);
    }
    boxes_.push_back(box);
    PressButton(window, box.answer);
    return;
  }
  if (IsDialogClass(window) && !actions_.empty()) {
    const std::string& caption = actions_.front().caption;
    if (!caption.empty() && caption != WindowText(window)) return;
    handled_.push_back(window);
    auto action = std::move(actions_.front().run);
    actions_.pop_front();
    action(window);
  }
}

void MessageBoxScript::Destroyed(HWND window) {
  // Window handles are used again: a later window may get this one's.
  handled_.erase(std::remove(handled_.begin(), handled_.end(), window), handled_.end());
}

void PressButton(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PressKey(HWND dialog, UINT key) {
  HWND focus = GetFocus();
  if (!focus || (focus != dialog && !IsChild(dialog, focus))) focus = dialog;
  const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  PostMessageA(focus, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(focus, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
