// SETUP's only window: the please-wait dialog, which decides the language and runs
// the whole run sequence from a message it posts to itself.
#pragma once
#include "classlib.h"

constexpr UINT WM_STARTRUN = WM_USER + 18;
constexpr int IDD_WAIT = 103;
constexpr int IDI_SETUP = 102;
constexpr int IDC_STATUS = 1000;
constexpr int IDC_FILELINE = -1;  // the first child bearing -1 is the file line

class CWaitDlg : public CDialog {
 public:
  CWaitDlg() : CDialog(IDD_WAIT) {}

 protected:
  BOOL OnInitDialog() override;
  LRESULT OnStartRun(WPARAM, LPARAM);
  void OnDestroy();

  HFONT DialogFont = nullptr;  // the normal-weight copy of the dialog font
  LOGFONTA FontInfo{};

  DECLARE_MESSAGE_MAP()
};
