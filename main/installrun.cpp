#include "installrun.h"

#include <cstdio>
#include <cstring>

#include "earlier.h"
#include "insteng.h"
#include "langdirdlg.h"
#include "mainres.h"
#include "optionsdlg.h"
#include "products.h"
#include "unelevated.h"

namespace {

// A path under DestinationDir; false when it does not fit MAIN's path buffers.
bool Under(const char* name, char* out, size_t size) {
  if (std::strlen(DestinationDir) + std::strlen(name) >= size) return false;
  std::strcpy(out, DestinationDir);
  std::strcat(out, name);
  return true;
}

// WinHelp's viewer comes with Windows up to XP; Vista to 8.1 have it only as a separate
// download, and the winhlp32.exe of 10 and 11 only says the format is not supported, so
// a viewer found on disk proves nothing: the version decides. HTML Help opens on every
// Windows the setup runs on, so a Vista with the download loses nothing by the .CHM.
bool HasWinHelpViewer() { return LOBYTE(LOWORD(GetVersion())) < 6; }

// The file shown for `file` of the destination: where there is no WinHelp viewer, the
// .CHM that stands in for the final help file, when the copy installed it.
const char* Shown(const char* file) {
  char path[2 * kMainDirSize];
  if (!*HtmlHelpFile || HasWinHelpViewer() || lstrcmpiA(file, FinalFile) != 0) return file;
  return Under(HtmlHelpFile, path, sizeof path) && DOESFILEEXIST(path, 1) ? HtmlHelpFile : file;
}

int Ask(CWnd* window, const char* english, const char* french, UINT style) {
  return MessageBoxA(window->m_hWnd, LanguageId == 1 ? french : english, BoxTitle, style);
}

bool ConfirmAbort(CWnd* window) {
  return Ask(window, "Are you sure you wish to abort\nthe installation program?",
             "Etes vous certain de vouloir\nabandonner l' installation?",
             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A logo set, drawn at once when it has a logo.
void ShowSet(CWnd* window, const LogoSet& set, const LogoStyle& style) {
  ShowLogoSet(set, style);
  if (set.LogoText && *set.LogoText) window->SendMessage(WM_PAINT, 0, 0);
}

// A newer version of the product installed stops the setup, unless the product lets
// its setups install over newer versions (Downgrade=yes in its product file).
bool MayInstallOverEarlier(CWnd* window) {
  const EarlierState& earlier = Earlier();
  if (earlier.found != kNewerInstalled || AllowDowngrade) return true;
  char english[500], french[500];
  std::snprintf(english, sizeof english,
                "Version %s of this product is installed on this computer: it is newer than this setup's version, "
                "%s.\nTo install version %s, first remove version %s with Add/Remove Programs.",
                earlier.version, ProductVersion, ProductVersion, earlier.version);
  std::snprintf(french, sizeof french,
                "La version %s de ce produit est installée sur cet ordinateur : elle est plus récente que celle de "
                "cette installation, %s.\nPour installer la version %s, retirez d'abord la version %s avec "
                "Ajout/Suppression de programmes.",
                earlier.version, ProductVersion, ProductVersion, earlier.version);
  Ask(window, english, french, MB_OK | MB_ICONSTOP);
  return false;
}

// Steps 1 and 2: true once the options dialog said Go, false after an abort.
bool ChooseDestinationAndOptions(CWnd* window) {
  if (!MayInstallOverEarlier(window)) return false;
  CLangDirDlg destination(window);
  COptionsDlg options(window);
  for (;;) {
    // Only a destination that OK accepted is kept: after an abort taken back the
    // dialog proposes its default (and the default selection) afresh.
    char accepted[kMainDirSize];
    std::strcpy(accepted, DestinationDir);
    if (destination.DoModal() == IDCANCEL) {
      std::strcpy(DestinationDir, accepted);
      if (ConfirmAbort(window)) return false;
      continue;
    }
    GIVETHEHAND();
    for (;;) {
      ShowSet(window, ChoiceLogoSet, ChoiceLogoStyle);
      const INT_PTR result = options.DoModal();
      if (result == IDCHANGEPATH) break;
      if (result != IDCANCEL) return true;
      if (ConfirmAbort(window)) return false;
    }
  }
}

// Steps 3 to 6: true when the engine installed everything queued.
bool Copy(CWnd* window) {
  ShowSet(window, CopyLogoSet, CopyLogoStyle);
  char path[2 * kMainDirSize];
  if (Under(LogFileName, path, sizeof path)) SETLOGFILE(path);
  for (int i = 0; i < kComponentCount; ++i) {
    const ComponentEntry& row = ComponentTable[i];
    if (!(row.Flags & kComponentSelected)) continue;
    const char* target = DestinationDir;
    if (row.SubDir && *row.SubDir && Under(row.SubDir, path, sizeof path)) target = path;
    ADDSECTIONTOCOPYLIST(row.Section, target);
  }
  if (GOSETUP(window->m_hWnd, 1) == 1) return true;
  // Stopped with the folder as it was: the version installed before is whole.
  const EarlierState& earlier = Earlier();
  if (earlier.found != kNoEarlier && LeftAsItWas()) {
    char which[2][100];
    if (earlier.version[0]) {
      std::snprintf(which[0], sizeof which[0], "Version %s", earlier.version);
      std::snprintf(which[1], sizeof which[1], "La version %s", earlier.version);
    } else {
      std::strcpy(which[0], "The earlier version");
      std::strcpy(which[1], "La version précédente");
    }
    char english[300], french[300];
    std::snprintf(english, sizeof english,
                  "Setup was stopped before it ended and changed nothing:\n%s, installed before, is still installed "
                  "and works.",
                  which[0]);
    std::snprintf(french, sizeof french,
                  "L' installation a été arrêtée avant la fin et n' a rien modifié :\n%s, installée auparavant, est "
                  "toujours installée et fonctionne.",
                  which[1]);
    Ask(window, english, french, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  Ask(window, "Installation is not complete.\nPlease to use this program, install it again.",
      "L' installation est incomplète.\nPour utiliser ce produit, vous devrez l' installer à nouveau.",
      MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Step 7.
void MakeIcons(CWnd* window) {
  if (!(ComponentTable[0].Flags & kComponentSelected)) return;
  char question[160];
  std::strcpy(question, LanguageId == 1 ? "Souhaitez vous installer les icones de " : "Do you wish to install the ");
  std::strcat(question, ProductName);
  std::strcat(question, LanguageId == 1 ? "?" : " icons?");
  if (MessageBoxA(window->m_hWnd, question, BoxTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  for (int i = 0; i < kIconCount; ++i) {
    const IconEntry& row = IconTable[i];
    char path[2 * kMainDirSize];
    if (!Under(row.File, path, sizeof path) || !DOESFILEEXIST(path, 1) || !Under(Shown(row.File), path, sizeof path)) {
      continue;
    }
    const bool french = LanguageId == 1;
    const char* group = french ? row.GroupFr : row.GroupEn;
    const char* title = french ? row.TitleFr : row.TitleEn;
    const char* description = french ? row.DescriptionFr : row.DescriptionEn;
    if (row.DescriptionEn && *row.DescriptionEn) {
      ADDITEMTOPROGMAN(group, path, title, description);
      SHOWPROGMANGROUP(group);
    } else {
      ADDPROGMANGROUP(group);
      SHOWPROGMANGROUP(group);
      ADDPROGMANITEM(path, title);
    }
  }
  ShowWindow(window->m_hWnd, SW_SHOWNORMAL);
}

// Elevated, the offered file opens as the signed-in user through the desktop's shell,
// or not at all (the user is told where it is): nothing the destination holds runs with
// the installer's rights.
void OpenAsTheUser(CWnd* window, const char* path) {
  if (OpenThroughDesktop(path, DestinationDir)) return;
  char english[3 * kMainDirSize + 200], french[3 * kMainDirSize + 200];
  std::snprintf(english, sizeof english, "Setup cannot open %s with your own rights.\nYou will find it in %s.", path,
                DestinationDir);
  std::snprintf(french, sizeof french,
                "L' installation ne peut pas ouvrir %s avec vos propres droits.\nVous le trouverez dans %s.", path,
                DestinationDir);
  Ask(window, english, french, MB_OK | MB_ICONINFORMATION);
}

// Step 8: the help file at its contents (its .CHM through the shell where there is no
// WinHelp viewer), or the program.
void OfferFinalFile(CWnd* window) {
  char path[2 * kMainDirSize];
  if (!*FinalFile || !Under(FinalFile, path, sizeof path) || !DOESFILEEXIST(path, 1)) return;
  const char* shown = Shown(FinalFile);
  if (!Under(shown, path, sizeof path)) return;
  const size_t length = std::strlen(FinalFile);
  const char* last = FinalFile + (length < 3 ? 0 : length - 3);
  if (std::strcmp(last, "HLP") == 0) {
    if (Ask(window, "The installation is complete.\nDo you want to have a look at\nthe help file now?",
            "L' installation est terminée.\nVoulez vous parcourir le fichier\nd'aide maintenant?",
            MB_YESNO | MB_ICONQUESTION) == IDYES) {
      if (RunsElevated()) OpenAsTheUser(window, path);
      else if (shown != FinalFile) ShellExecuteA(nullptr, "open", path, nullptr, DestinationDir, SW_SHOWNORMAL);
      else WinHelpA(nullptr, path, HELP_CONTENTS, 0);
    }
  } else if (Ask(window, "The installation is complete.\nDo you want to have a look at the program now?",
                 "L' installation est terminée.\nVoulez vous lancer le programme maintenant?",
                 MB_YESNO | MB_ICONQUESTION) == IDYES) {
    if (RunsElevated()) {
      OpenAsTheUser(window, path);
      return;
    }
    // Quoted: a destination with blanks must not start another program.
    char command[2 * kMainDirSize + 2];
    std::strcpy(command, "\"");
    std::strcat(command, path);
    std::strcat(command, "\"");
    WinExec(command, SW_SHOW);
  }
}

}  // namespace

void RunInstallation(CWnd* mainWindow) {
  if (ChooseDestinationAndOptions(mainWindow) && Copy(mainWindow)) {
    MakeIcons(mainWindow);
    OfferFinalFile(mainWindow);
  }
  mainWindow->PostMessage(WM_CLOSE, 0, 0);
}
