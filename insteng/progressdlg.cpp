#include "progressdlg.h"

#include <commctrl.h>

#include "engine.h"
#include "systemdll.h"
#include "instengres.h"
#include "texts.h"
#include "uiutil.h"

ProgressDialog::ProgressDialog(HWND owner) : owner_(IsWindow(owner) ? owner : nullptr) {
  // COMCTL32 is no KnownDLL: bound at run time from the system directory.
  using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  static HMODULE controls = LoadSystemLibrary("comctl32.dll");
  const auto init = controls ? reinterpret_cast<InitControls>(GetProcAddress(controls, "InitCommonControlsEx")) : nullptr;
  INITCOMMONCONTROLSEX classes = {};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_PROGRESS_CLASS;
  if (init) init(&classes);
  dialog_ = CreateDialogParamA(EngineModule(), MAKEINTRESOURCEA(IDD_PROGRESS), owner_, Proc,
                               reinterpret_cast<LPARAM>(this));
  if (!dialog_) return;
  SetWindowTextA(dialog_, Say(Msg::ProgressCaption));
  SetDlgItemTextA(dialog_, IDC_PROGRESS_LABEL, Say(Msg::ProgressLabel));
  SetDlgItemTextA(dialog_, IDCANCEL, Say(Msg::Cancel));
  SendDlgItemMessageA(dialog_, IDC_PROGRESS_GAUGE, PBM_SETRANGE32, 0, 100);
  Advance(0, 1);
  CentreOnScreen(dialog_);
  if (owner_) ownerEnabled_ = !EnableWindow(owner_, FALSE);
  ShowWindow(dialog_, SW_SHOW);
  UpdateWindow(dialog_);
}

ProgressDialog::~ProgressDialog() {
  if (owner_ && ownerEnabled_) EnableWindow(owner_, TRUE);
  if (dialog_) DestroyWindow(dialog_);
  if (owner_) SetActiveWindow(owner_);
}

// A file name that stays up for less than a blink is not worth its redraw: with many
// small files the label changes at most every 50 ms.
void ProgressDialog::ShowFile(const std::string& path) {
  file_ = path;
  const DWORD now = GetTickCount();
  if (!dialog_ || (shownAt_ != 0 && now - shownAt_ < 50)) return;
  shownAt_ = now;
  shownFile_ = path;
  SetDlgItemTextA(dialog_, IDC_PROGRESS_FILE, path.c_str());
}

void ProgressDialog::ShowRemoving() {
  if (!dialog_) return;
  SetDlgItemTextA(dialog_, IDC_PROGRESS_LABEL, Say(Msg::RemovingLabel));
  EnableWindow(GetDlgItem(dialog_, IDCANCEL), FALSE);
  RunPendingMessages(dialog_);
}

void ProgressDialog::Advance(uint64_t done, uint64_t total) {
  if (!dialog_) return;
  reached_ = total ? static_cast<int>(done * 100 / total) : 100;
  // Each redraw costs the window system a round trip: at most every 50 ms, and 100 %.
  const DWORD now = GetTickCount();
  if (reached_ == percent_ || (reached_ != 100 && advancedAt_ != 0 && now - advancedAt_ < 50)) return;
  advancedAt_ = now;
  ShowPercent();
}

void ProgressDialog::ShowPercent() {
  percent_ = reached_;
  SendDlgItemMessageA(dialog_, IDC_PROGRESS_GAUGE, PBM_SETPOS, percent_, 0);
  const std::string text = std::to_string(percent_) + " %";
  SetDlgItemTextA(dialog_, IDC_PROGRESS_PERCENT, text.c_str());
}

void ProgressDialog::Flush() {
  if (!dialog_) return;
  if (file_ != shownFile_) {
    shownFile_ = file_;
    SetDlgItemTextA(dialog_, IDC_PROGRESS_FILE, file_.c_str());
  }
  if (reached_ != percent_) ShowPercent();
}

void ProgressDialog::Pump() const { RunPendingMessages(dialog_); }

bool ProgressDialog::Cancelled() {
  // Each look at the queue costs the window system a round trip: the button is
  // answered within 50 ms, not at every file.
  const DWORD now = GetTickCount();
  if (polledAt_ != 0 && now - polledAt_ < 50 && !pressed_) return cancelled_;
  polledAt_ = now;
  RunPendingMessages(dialog_);
  if (pressed_ && !cancelled_) {
    pressed_ = false;
    cancelled_ = MessageBoxA(dialog_, Say(Msg::CancelQuestion), Caption().c_str(),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  return cancelled_;
}

INT_PTR CALLBACK ProgressDialog::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (self && message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    self->pressed_ = true;
    return TRUE;
  }
  return FALSE;
}
