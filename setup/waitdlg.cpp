#include "waitdlg.h"

#include "bootcalc.h"
#include "filelist.h"
#include "installguard.h"
#include "messages.h"
#include "setupglobals.h"
#include "stagingdir.h"
#include "tempbuf.h"
#include "toolkit.h"
#include "transfer.h"

namespace {

// The run: three stages, always in this order; each one that fails has told the user.
struct RunStage {
  const char* name;
  int (*run)(HWND dialog);
};

// Nothing is written without administrator rights (the staging directory could not
// be made, and its question would come back for ever), nor while another installation
// runs (its staged MAIN.EXE is in use).
int CheckRights(HWND dialog) {
  if (HasAdministratorRights()) return 1;
  SetupMessage(Tr(kNoRightsEnglish, kNoRightsFrench), MB_OK, dialog);
  return 0;
}

int TakeGuard(HWND dialog) {
  switch (TakeInstallationGuard()) {
    case GuardTaken::Taken:
      MarkInstallationWindow(dialog);
      return 1;
    case GuardTaken::Running:
      if (!BringInstallationForward()) SetupMessage(Tr(kAlreadyRunningEnglish, kAlreadyRunningFrench), MB_OK, dialog);
      return 0;
    case GuardTaken::Squatted:
      SetupMessage(Tr(kGuardSquattedEnglish, kGuardSquattedFrench), MB_OK, dialog);
      return 0;
  }
  return 0;
}

const RunStage kRunStages[] = {
    {"rights", CheckRights},
    {"one installation", TakeGuard},
    {"staging directory", [](HWND) { return PrepareStagingDir(); }},
    {"system file list", [](HWND) { return ReadSystemFileList(); }},
    {"system file transfer", [](HWND dialog) { return TransferSystemFiles(dialog); }},
};

// Starts the staged MAIN.EXE with the source and staging directories, in the staging
// directory (not the folder SETUP was started from, often a download folder: nothing
// is ever looked for there); nothing is said when it is not there.
void StartMain(HWND dialog, char* commandLine, size_t size) {
  char program[MAX_PATH];
  JoinText(program, sizeof program, StagingDir, "MAIN.EXE");
  if (!FileExists(program)) return;
  if (!BuildMainCommandLine(SourceDir, StagingDir, commandLine, size)) {
    SetupMessage(Tr("The command line of the setup program is too long.",
                    "La ligne de commande du programme d' installation est trop longue."),
                 MB_OK, dialog);
    return;
  }
  // MAIN starts with the error mode SETUP was given, not SETUP's own.
  const UINT mode = SetErrorMode(InitialErrorMode);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process;
  const bool started =
      CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, StagingDir, &startup, &process);
  SetErrorMode(mode);
  if (started) {
    HandInstallationGuard(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    SetupMessage(Tr("Can' t launch the setup program.",
                    "Impossible de lancer le programme d' installation."),
                 MB_OK, dialog);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CWaitDlg, CDialog)
  ON_MESSAGE(WM_STARTRUN, OnStartRun)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  DialogFont = nullptr;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (font && GetObjectA(font, sizeof(LOGFONTA), &FontInfo)) {
    FontInfo.lfWeight = FW_NORMAL;
    DialogFont = CreateFontIndirectA(&FontInfo);
    if (DialogFont) {
      ::SendMessageA(GetDlgItem(IDC_FILELINE), WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), FALSE);
    }
  }

  BringWindowToTop(m_hWnd);
  SetClassLongPtrA(m_hWnd, GCLP_HICON,
                   reinterpret_cast<LONG_PTR>(LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_SETUP))));

  RECT desktop, window;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(m_hWnd, &window);
  SetWindowPos(m_hWnd, nullptr, CenterEdge(desktop.left, desktop.right, window.left, window.right),
               CenterEdge(desktop.top, desktop.bottom, window.top, window.bottom), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);

  TempBuffer language(54);
  LanguageId = 0;
  if (language.ok()) {
    GetProfileStringA("intl", "sLanguage", "", language.get(), 50);
    CharUpperA(language.get());
    if (lstrcmpA(language.get(), "FRA") == 0) {
      SetDlgItemText(IDC_STATUS, "Initialisation - Veuillez patienter...");
      LanguageId = 1;
    }
  }

  PostMessage(WM_STARTRUN, 0, 0);
  return TRUE;
}

LRESULT CWaitDlg::OnStartRun(WPARAM, LPARAM) {
  TempBuffer commandLine(250);
  WaitDlgWindow = m_hWnd;
  bool ready = commandLine.ok();
  for (const RunStage& stage : kRunStages) {
    if (!ready) break;
    ready = stage.run(m_hWnd) != 0;
  }
  if (ready) StartMain(m_hWnd, commandLine.get(), commandLine.size());
  PostMessage(WM_CLOSE);
  return 1;
}

void CWaitDlg::OnDestroy() {
  Default();
  if (DialogFont) DeleteObject(DialogFont);
  DialogFont = nullptr;
}
