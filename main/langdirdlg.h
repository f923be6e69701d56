// The first dialog of the install run: the language of the installation and the
// directory to install into, with a default found from the installed development
// environments while none has been chosen yet. An update (earlier.h) proposes the
// earlier installation's folder and components instead, shows two more lines that say
// which version is there (the template's size is kept for every other run), and goes
// into that folder only.
#pragma once
#include <windows.h>

#include "classlib.h"

class CLangDirDlg : public CDialog {
 public:
  explicit CLangDirDlg(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange() override {}
  void OnEnglish();
  void OnFrench();
  void OnDirectoryChange();
  void ShowEarlierLine();
  void OnDirectoryFull();
  void OnDestroy();

  // The group box, the prompt and the Abort button in the current language.
  void ShowLanguageTexts();
  void SelectDestination();
  void AddEarlierLine();

  HFONT DialogFont = nullptr;  // the normal-weight copy of the dialog font
  LOGFONTA FontInfo{};
  bool toldFull_ = false;  // the limit of the field was said in this showing

  DECLARE_MESSAGE_MAP()
};
