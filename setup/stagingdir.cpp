#include "stagingdir.h"

#include <windows.h>

#include <cstring>

#include "bootcalc.h"
#include "copyfile.h"
#include "messages.h"
#include "setupglobals.h"
#include "tempbuf.h"
#include "dirtree.h"
#include "toolkit.h"

namespace {

using CopyRoutine = int (*)(const char* source, const char* destination);

// Copies a control file into the staging directory until it works or the user stops.
// `source` and `destination` take the paths, `message` (350 bytes) the question.
int StageControlFile(const char* name, CopyRoutine copy, const char* english, const char* french,
                     char* source, char* destination, char* message) {
  JoinText(source, 250, SourceDir, name);
  JoinText(destination, 250, StagingDir, name);
  while (!copy(source, destination)) {
    JoinText(message, 350, Tr(english, french), source, Tr(" to ", " vers "), destination,
             Tr("\n\nDo you want to retry ?", "\n\nSouhaitez vous recommencer?"));
    if (!SetupAsks(message)) return 0;
  }
  return 1;
}

}  // namespace

const char* FindSourceDir() {
  static char result[MAX_PATH + 1];
  result[0] = '\0';
  TempBuffer module(MAX_PATH + 1);
  if (!module.ok()) return result;
  const DWORD length = GetModuleFileNameA(nullptr, module.get(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return result;
  if (!ProgramDirectory(module.get(), result, sizeof result)) return result;
  // A blank would split MAIN's command line: such a directory goes in its short form.
  if (std::strchr(result, ' ')) {
    const DWORD shortLength = GetShortPathNameA(result, module.get(), MAX_PATH);
    if (shortLength > 0 && shortLength < MAX_PATH) std::strcpy(result, module.get());
  }
  CharUpperA(result);
  return result;
}

int PrepareStagingDir() {
  TempBuffer path(250), other(250), message(350), windows(MAX_PATH + 1);
  if (!path.ok() || !other.ok() || !message.ok() || !windows.ok()) return 0;

  if (!CopyBounded(SourceDir, sizeof SourceDir, FindSourceDir())) {
    return RefusePath("The directory of the installation disk is too long for Setup:\n",
                         "Le répertoire du disque d' installation est trop long pour Setup:\n",
                         FindSourceDir());
  }
  // Its name is needed whole: an empty one would put ~SETUPS in the current directory.
  const UINT windowsLength = GetWindowsDirectoryA(windows.get(), MAX_PATH + 1);
  if (windowsLength == 0 || windowsLength > MAX_PATH) {
    return RefusePath("Setup cannot read the name of the Windows directory",
                      "Setup ne peut pas lire le nom du répertoire de Windows", ".");
  }
  // The staging directory and its trailing backslash must fit StagingDir.
  if (!MakeStagingPath(windows.get(), path.get(), sizeof StagingDir - 1)) {
    return RefusePath("The Windows directory is too long for Setup:\n",
                         "Le répertoire de Windows est trop long pour Setup:\n", windows.get());
  }

  while (DirExists(path.get()) || !CreateDirPath(path.get())) {
    JoinText(other.get(), other.size(),
             Tr("Error during initial directory creation:\n", "Impossible de créer le répertoire système:\n"),
             path.get(),
             Tr("\nThis directory already exists.\n\nDo you want to delete this one?",
                "\nCe répertoire existe déja.\n\nVoulez vous le détruire?"));
    if (!SetupAsks(other.get())) return 0;
    DeleteDirTree(path.get());
  }

  JoinText(StagingDir, sizeof StagingDir, path.get(), "\\");
  if (std::strchr(StagingDir, ' ')) {
    const DWORD shortLength = GetShortPathNameA(StagingDir, other.get(), 250);
    if (shortLength == 0 || !CopyBounded(StagingDir, sizeof StagingDir, other.get())) {
      return RefusePath("The Windows directory is too long for Setup:\n",
                           "Le répertoire de Windows est trop long pour Setup:\n", path.get());
    }
  }

  // SETUP.LST may lie on the disk compressed; SETUP.INF is staged byte for byte.
  return StageControlFile("SETUP.LST", CopyExpand, "Error during SETUP.LST transfert.\nCan' t copy ",
                          "Erreur de copie de SETUP.LST.\nImpossible de copier ", path.get(),
                          other.get(), message.get()) &&
         StageControlFile("SETUP.INF", CopyPlain, "Error during SETUP.INF transfert.\nCan' t copy ",
                          "Erreur de copie de SETUP.INF.\nImpossible de copier ", path.get(),
                          other.get(), message.get());
}
