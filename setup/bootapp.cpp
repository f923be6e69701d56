// SETUP.EXE: the application object. It has no main window: the wait dialog is its
// whole life, and the message loop ends as soon as that dialog is gone.
#include "classlib.h"
#include "setupglobals.h"
#include "linktag.h"
#include "systemdll.h"
#include "waitdlg.h"

class CBootApp : public CWinApp {
 public:
  CBootApp() : CWinApp("Setup") {}
  BOOL InitInstance() override;
  int ExitInstance() override;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBootApp, CWinApp)
END_MESSAGE_MAP()

CBootApp TheBootApp;

BOOL CBootApp::InitInstance() {
  // SETUP runs from a download folder as often as from a disk: no DLL lying beside it
  // may ever be loaded in place of a system one.
  RestrictDllSearch();
  FollowOnlyAdministratorsJunctions();
  // An empty floppy drive is SETUP's own question, never the system's "no disk" box.
  InitialErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  SetErrorMode(InitialErrorMode | SEM_FAILCRITICALERRORS);
  SetDialogBkColor();
  CWaitDlg dialog;
  dialog.DoModal();
  return TRUE;
}

// Nothing is written at exit: SETUP keeps no settings.
int CBootApp::ExitInstance() { return CWinApp::ExitInstance(); }
