// Message-box interceptor for in-process Win32 tests. While a MessageBoxScript lives,
// every message box that the calling thread shows is read back from its window
// (owner, caption, text, buttons, default button, icon), recorded, and answered from
// the script; every other dialog that comes up is handed to the next scripted dialog
// action. A box that the script did not expect is still recorded, and closed with its
// cancelling button, so a test fails on its expectations instead of hanging.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SeenBox {
  HWND owner = nullptr;
  std::string caption;
  std::string text;
  UINT buttons = 0;       // MB_OK, MB_YESNO, ...
  UINT icon = 0;          // MB_ICONSTOP, MB_ICONQUESTION, ... or 0
  int defaultButton = 0;  // the id of the default push button
  int answer = 0;         // the button id that the script pressed
  bool expected = true;   // false when no answer was scripted for it
};

class MessageBoxScript {
 public:
  MessageBoxScript();
  ~MessageBoxScript();
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;

  // The next message box is answered by pressing `buttonId` (IDYES, IDOK, ...), after
  // `inspect`, when given, has looked at its window.
  MessageBoxScript& Answer(int buttonId, std::function<void(HWND)> inspect = nullptr);
  // The next other dialog that comes up is given to `action` once it is shown.
  MessageBoxScript& OnDialog(std::function<void(HWND)> action);
  // The same for the next dialog with that caption; dialogs with other captions pass.
  MessageBoxScript& OnDialog(const std::string& caption, std::function<void(HWND)> action);

  const std::vector<SeenBox>& Boxes() const { return boxes_; }
  // How many answers and dialog actions were scripted but not used.
  size_t Unused() const { return answers_.size() + actions_.size(); }

  // Reads a message box back from its window (also used by the UI robot).
  static bool ReadMessageBox(HWND window, SeenBox* out);

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR timer, DWORD);
  void Activated(HWND window);
  void Destroyed(HWND window);

  HHOOK hook_ = nullptr;
  struct Scripted {
    int button;
    std::function<void(HWND)> inspect;
  };
  std::deque<Scripted> answers_;
  struct Action {
    std::string caption;  // empty: any dialog
    std::function<void(HWND)> run;
  };
  std::deque<Action> actions_;
  std::vector<HWND> pending_;
  std::vector<HWND> handled_;
  std::vector<SeenBox> boxes_;
};

// Presses a button of a dialog the way a click does.
void PressButton(HWND dialog, int id);
// Presses a key as the keyboard does: down and up, to the dialog's control that has the
// focus (the dialog itself when none has), through the dialog's own message loop.
void PressKey(HWND dialog, UINT key);
// The text of a dialog control.
std::string ItemText(HWND dialog, int id);
