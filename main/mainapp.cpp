// MAIN.EXE: the application object. Its start-up is the program's whole life: the
// command line that SETUP wrote, the initialisation box, then, when the engine is
// ready, the main window with the install run. At every exit it unregisters CTL3D and
// has the engine remove the staging directory.
#include "classlib.h"
#include "ctl3d.h"
#include "initdlg.h"
#include "installguard.h"
#include "insteng.h"
#include "mainwnd.h"
#include "nexttoken.h"
#include "products.h"
#include "linktag.h"
#include "systemdll.h"

class CMainSetupApp : public CWinApp {
 public:
  CMainSetupApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override;
  int ExitInstance() override;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainSetupApp, CWinApp)
END_MESSAGE_MAP()

CMainSetupApp TheMainSetupApp;

namespace {

// The command line's messages come before the language is known: English only.
void Refuse(const char* text) { MessageBoxA(nullptr, text, BoxTitle, MB_OK | MB_ICONSTOP); }

// The source and staging directories; a missing token leaves its buffer empty. A token
// too long for its buffer is refused rather than cut (a cut path names another place).
bool ReadDirectories(const char* commandLine) {
  if (NextToken(commandLine, SourceDir, sizeof SourceDir, 1) == kTokenTooLong ||
      NextToken(commandLine, StagingDir, sizeof StagingDir, 2) == kTokenTooLong) {
    Refuse("A directory on the command line is longer than 159 characters.\nSETUP.EXE must be used to start this program.\n");
    return false;
  }
  return true;
}

// Without administrator rights nothing is done at all, not even the staging
// directory's removal at the end; said in the language of the system.
bool Refused = false;

bool CheckRights() {
  if (HasAdministratorRights()) return true;
  Refuse(SystemLanguageId() == 1 ? kNoRightsFrench : kNoRightsEnglish);
  Refused = true;
  return false;
}

}  // namespace

BOOL CMainSetupApp::InitInstance() {
  // First thing: no DLL from the folder MAIN runs in or its current directory.
  RestrictDllSearch();
  FollowOnlyAdministratorsJunctions();
  SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
  Ctl3dRegister(m_hInstance);
  Ctl3dAutoSubclass(m_hInstance);
  SelectedSize = 0;
  if (m_lpCmdLine[0] == '\0') {
    Refuse("This program cannot be launched directly.\nSETUP.EXE must be used to to this.\n");
    return FALSE;
  }
  if (!ReadDirectories(m_lpCmdLine) || !CheckRights()) return FALSE;

  CInitDlg initialisation;
  initialisation.DoModal();
  if (EngineReady) {
    CMainWindowDlg mainWindow;
    mainWindow.DoModal();
  }
  return TRUE;
}

int CMainSetupApp::ExitInstance() {
  Ctl3dUnregister(m_hInstance);
  if (!Refused) DELETESYSTEMDIR();
  return CWinApp::ExitInstance();
}
