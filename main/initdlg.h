// The first window of MAIN: a small box that says the installation is being prepared
// while MAIN reads the language and sets the engine up.
#pragma once
#include <cstdint>

#include "classlib.h"

// The language of the system, as MAIN reads it: 1 (French) when WIN.INI [intl]
// sLanguage begins "FRA", else 0.
int16_t SystemLanguageId();

class CInitDlg : public CDialog {
 public:
  CInitDlg();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override {}
  LRESULT OnSetupInit(WPARAM, LPARAM);
  void OnClose();
  void OnDestroy();

  int16_t InitDone = 0;        // 1 once the set-up is finished and the box may close
  HFONT DialogFont = nullptr;  // the normal-weight copy of the dialog font
  LOGFONTA FontInfo{};

  DECLARE_MESSAGE_MAP()
};
