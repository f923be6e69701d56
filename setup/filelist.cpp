#include "filelist.h"

#include <windows.h>

#include "listreader.h"
#include "messages.h"
#include "setupglobals.h"
#include "toolkit.h"

namespace {

const char* FatalCaption() { return Tr("Setup fatal error", "Setup erreur fatale"); }

const char* ProblemText(ListProblem problem) {
  switch (problem) {
    case ListProblem::LineTooLong:
      return Tr("Error during SETUP.LST interpretation process.\nLine %ld is longer than 319 characters.",
                "Impossible de lire le fichier SETUP.LST.\nLa ligne %ld dépasse 319 caractères.");
    case ListProblem::NameTooLong:
      return Tr("Error during SETUP.LST interpretation process.\nThis file name is longer than 12 characters:\n%s",
                "Impossible de lire le fichier SETUP.LST.\nCe nom de fichier dépasse 12 caractères:\n%s");
    case ListProblem::NotAFileName:
      return Tr("Error during SETUP.LST interpretation process.\nThis entry is not a plain file name and cannot be installed:\n%s",
                "Impossible de lire le fichier SETUP.LST.\nCette entrée n' est pas un simple nom de fichier\net ne peut pas être installée:\n%s");
    case ListProblem::TooManyFiles:
      return Tr("Error during SETUP.LST interpretation process.\nThe [Files] section names more than 60 files.",
                "Impossible de lire le fichier SETUP.LST.\nLa section [Files] contient plus de 60 fichiers.");
    default:
      return Tr("Can' t find SETUP.LST system file.",
                "Impossible de localiser le fichier système SETUP.LST.");
  }
}

}  // namespace

int ReadSystemFileList() {
  char path[kDirBufferSize + 16];
  JoinText(path, sizeof path, StagingDir, "SETUP.LST");
  if (!FileExists(path)) {
    SetupMessage(Tr("Can' t find SETUP.LST system file.",
                    "Impossible de localiser le fichier système SETUP.LST."),
                 MB_OK);
    return 0;
  }
  const int32_t count = CountLines(path);
  const int32_t header = FindSection(path, "[Files]");
  if (header < 1 || count < 2) {
    SetupMessage(Tr("Error during SETUP.LST interpretation process.\nFile is empty or there is no [Files] section.",
                    "Impossible de lire le fichier SETUP.LST.\nLe fichier est peut être vide\nou ne contient pas de section [Files]."),
                 MB_OK, nullptr, FatalCaption());
    return 0;
  }
  const ListScan scan = ScanSystemFileList(path, header);
  if (scan.problem == ListProblem::Ok) return 1;
  char text[600];
  if (scan.problem == ListProblem::LineTooLong || scan.problem == ListProblem::TooManyFiles) {
    wsprintfA(text, ProblemText(scan.problem), static_cast<long>(scan.line));
  } else {
    wsprintfA(text, ProblemText(scan.problem), scan.entry);
  }
  SetupMessage(text, MB_OK, nullptr, FatalCaption());
  return 0;
}
