// The main window of MAIN, on which the engine paints the installation background and
// from which the install run goes. Until the install run is built, it closes itself
// as soon as it is up.
#pragma once
#include "classlib.h"

class CMainWindowDlg : public CDialog {
 public:
  CMainWindowDlg();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override {}

  DECLARE_MESSAGE_MAP()
};
