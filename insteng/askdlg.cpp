#include "askdlg.h"

#include "engine.h"
#include "instengres.h"
#include "texts.h"
#include "uiutil.h"

namespace {

struct Question {
  std::string caption;
  std::string text;
  bool withPath = false;
  bool withIgnore = true;
  std::string path;
};

// Hides the controls a question does not use and closes the gap between the buttons.
void Arrange(HWND dialog, bool withIgnore) {
  if (withIgnore) return;
  ShowWindow(GetDlgItem(dialog, IDIGNORE), SW_HIDE);
  RECT ignore, cancel;
  GetWindowRect(GetDlgItem(dialog, IDIGNORE), &ignore);
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  POINT at = {ignore.left, ignore.top};
  ScreenToClient(dialog, &at);
  SetWindowPos(GetDlgItem(dialog, IDCANCEL), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK AskProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* question = reinterpret_cast<Question*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      question = reinterpret_cast<Question*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, question->caption.c_str());
      SetDlgItemTextA(dialog, IDC_ASK_TEXT, question->text.c_str());
      SetDlgItemTextA(dialog, IDRETRY, Say(Msg::Retry));
      SetDlgItemTextA(dialog, IDIGNORE, Say(Msg::Ignore));
      SetDlgItemTextA(dialog, IDCANCEL, Say(Msg::Cancel));
      SendDlgItemMessageA(dialog, IDC_ASK_PATH, EM_LIMITTEXT, MAX_PATH - 20, 0);
      SetDlgItemTextA(dialog, IDC_ASK_PATH, question->path.c_str());
      ShowWindow(GetDlgItem(dialog, IDC_ASK_PATH), question->withPath ? SW_SHOW : SW_HIDE);
      Arrange(dialog, question->withIgnore);
      CentreOnScreen(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id != IDRETRY && id != IDIGNORE && id != IDCANCEL) return FALSE;
      if (id == IDIGNORE && !question->withIgnore) return TRUE;
      char path[MAX_PATH] = "";
      GetDlgItemTextA(dialog, IDC_ASK_PATH, path, sizeof path);
      question->path = path;
      EndDialog(dialog, id);
      return TRUE;
    }
  }
  return FALSE;
}

int Ask(HWND owner, Question* question) {
  return static_cast<int>(
      DialogBoxParamA(EngineModule(), MAKEINTRESOURCEA(IDD_ASK), owner, AskProc, reinterpret_cast<LPARAM>(question)));
}

}  // namespace

bool AskForDisk(HWND owner, const std::string& label, std::string* folder, bool notThere) {
  if (Engine().beep) MessageBeep(MB_ICONEXCLAMATION);
  Question question;
  question.caption = Say(Msg::DiskCaption);
  question.text = Say(Msg::DiskPrompt, {label});
  if (notThere) question.text = std::string(Say(Msg::DiskNotInFolder)) + "\n\n" + question.text;
  question.withPath = true;
  question.withIgnore = false;
  question.path = *folder;
  if (Ask(owner, &question) != IDRETRY) return false;
  std::string path = question.path;
  path.erase(0, path.find_first_not_of(' '));
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (!path.empty() && path.back() != '\\') path += '\\';
  *folder = path;
  return true;
}

Choice AskAboutFile(HWND owner, const std::string& problem) {
  Question question;
  question.caption = Say(Msg::FileErrorCaption);
  question.text = problem + "\n\n" + Say(Msg::ErrorChoices);
  switch (Ask(owner, &question)) {
    case IDRETRY: return Choice::Retry;
    case IDIGNORE: return Choice::Ignore;
    default: return Choice::Cancel;
  }
}

Choice AskAboutDestination(HWND owner, const std::string& problem) {
  Question question;
  question.caption = Say(Msg::FileErrorCaption);
  question.text = problem + "\n\n" + Say(Msg::RetryOrCancel);
  question.withIgnore = false;
  return Ask(owner, &question) == IDRETRY ? Choice::Retry : Choice::Cancel;
}
