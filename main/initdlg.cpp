#include "initdlg.h"

#include "ctl3d.h"
#include "dialoglook.h"
#include "insteng.h"
#include "installguard.h"
#include "mainres.h"
#include "products.h"

BEGIN_MESSAGE_MAP(CInitDlg, CDialog)
  ON_MESSAGE(WM_SETUPINIT, OnSetupInit)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CInitDlg::CInitDlg() : CDialog(IDD_INIT) {}

BOOL CInitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  DialogFont = MakeNormalFont(m_hWnd, &FontInfo);
  if (DialogFont) GiveFont(m_hWnd, DialogFont, &IDC_INITTEXT, 1);
  SetWindowTextA(m_hWnd, BoxTitle);  // no caption bar: it names the window, unseen
  SetMainIcon(m_hWnd);
  MarkInstallationWindow(m_hWnd);  // what a second SETUP brings to the front
  Ctl3dSubclassDlg(m_hWnd, CTL3D_ALL);
  CENTERDIALOGBOX(m_hWnd);
  BringWindowToTop(m_hWnd);
  InitDone = 0;
  // The whole set-up runs here, before the box is first shown.
  SendMessage(WM_SETUPINIT, 0, 0);
  return TRUE;
}

int16_t SystemLanguageId() {
  char language[4] = "";
  GetProfileStringA("intl", "sLanguage", "", language, sizeof language);
  CharUpperA(language);
  return lstrcmpA(language, "FRA") == 0 ? 1 : 0;
}

LRESULT CInitDlg::OnSetupInit(WPARAM, LPARAM) {
  LanguageId = SystemLanguageId();
  SetDlgItemText(IDC_INITTEXT, LanguageId == 1 ? "Initialisation, veuillez patienter..."
                                               : "Initialization, please wait...");
  UpdateWindow(GetDlgItem(IDC_INITTEXT));

  EngineReady = SETUPINITIALIZE(LanguageId, SourceDir, StagingDir);
  SETUPSETTITLE(SetupTitle);
  SETPATTERNBRUSHSTANDARD(45);
  SETUPSETBEEPMODE(1);
  SETVERIFYMODE(1);
  ShowLogoSet(InitLogoSet, InitLogoStyle);

  InitDone = 1;
  PostMessage(WM_CLOSE, 0, 0);
  return 1;
}

// The box closes itself when the set-up is done; any earlier request is refused.
void CInitDlg::OnClose() {
  if (InitDone == 1) {
    Default();
  } else {
    MessageBeep(0xFFFF);
  }
}

void CInitDlg::OnDestroy() {
  Default();
  if (DialogFont) DeleteObject(DialogFont);
  DialogFont = nullptr;
}
