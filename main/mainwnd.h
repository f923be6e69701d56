// The main window of MAIN: an empty dialog on which the engine paints the installation
// background and the logo texts, and from which the install run goes (installrun.h).
#pragma once
#include "classlib.h"

class CMainWindowDlg : public CDialog {
 public:
  CMainWindowDlg();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override {}
  LRESULT OnSetupRun(WPARAM, LPARAM);
  LRESULT OnEngineQuery(WPARAM, LPARAM);
  void OnPaint();
  void OnNcPaint();
  LRESULT OnEraseBackground(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()
};
