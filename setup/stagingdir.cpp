#include "stagingdir.h"

#include <windows.h>

#include <cstring>

#include "bootcalc.h"
#include "copyfile.h"
#include "linktag.h"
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

// Clears the staging directory's place: the directory and what it holds, or a file of
// that name (which is no folder to delete, and would bring the question back for ever).
void RemoveStagingPlace(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !IsLinkAt(path, attributes)) {
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
    return;
  }
  DeleteDirTree(path);
}

}  // namespace

namespace {

// The wide path without the forms that mean the same place: "\\?\UNC\S\..." and Wine's
// "UNC\S\..." (its "\\?\UNC\" cut short) are "\\S\...", and "\\?\C:\..." is "C:\...".
void PlainForm(wchar_t* path) {
  const wchar_t* rest = path;
  const wchar_t* lead = L"";
  if (wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0) {
    rest = path + 8;
    lead = L"\\\\";
  } else if (wcsncmp(path, L"UNC\\", 4) == 0) {
    rest = path + 4;
    lead = L"\\\\";
  } else if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
    rest = path + 4;
  }
  const size_t leadLength = wcslen(lead);
  memmove(path + leadLength, rest, (wcslen(rest) + 1) * sizeof(wchar_t));
  memcpy(path, lead, leadLength * sizeof(wchar_t));
}

// The ANSI form of a wide path; false when a character has none in the ANSI code page
// (or it does not fit).
bool AnsiForm(const wchar_t* wide, char* out, int size) {
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, out, size, nullptr, &lost);
  return length > 0 && !lost;
}

// Whether SETUP can list the folder it runs from; else says so, in `message`. With UAC,
// a drive letter the user mapped is not there for the elevated SETUP, which would
// otherwise ask to retry the copy of SETUP.LST for ever.
bool SourceReadable(char* message, size_t size) {
  char pattern[sizeof SourceDir + 4];
  if (!JoinText(pattern, sizeof pattern, SourceDir, "*.*")) return false;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(pattern, &entry);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    return true;
  }
  JoinText(message, size,
           Tr("Setup cannot read the folder it was started from:\n", "L'installation ne peut pas lire le dossier "
              "d'o\xF9 elle a \xE9t\xE9 lanc\xE9""e :\n"),
           SourceDir,
           Tr("\n\nA network drive that you connected may not be visible to Setup, which runs as an administrator. "
              "Start Setup by the network path of the disk (\\\\server\\share\\...), or copy the disks to a "
              "folder on this computer and start it from there.",
              "\n\nUn lecteur r\xE9seau que vous avez connect\xE9 peut \xEAtre invisible pour l'installation, qui "
              "s'ex\xE9""cute en administrateur. Lancez l'installation par le chemin r\xE9seau de la disquette "
              "(\\\\serveur\\partage\\...), ou copiez les disquettes dans un dossier de cet ordinateur et "
              "lancez-la depuis ce dossier."));
  SetupMessage(message, MB_OK);
  return false;
}

// Whether the folder SETUP runs from holds one of its files (SETUP.LST, plain or
// packed, or SETUP.INF), or is a drive whose disk can be changed; else says so once, in
// `message`: Explorer runs a SETUP.EXE opened inside a .zip from a temporary folder
// with nothing beside it, where asking to retry the copy of SETUP.LST would ask for
// ever. A disk that lacks only some of them gets the copy's own question.
bool HoldsControlFile(const char* folder) {
  char path[sizeof SourceDir + 16];
  static const char* const kNames[] = {"SETUP.LST", "SETUP.LS_", "SETUP.INF"};
  for (const char* name : kNames) {
    if (JoinText(path, sizeof path, folder, name) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

bool ScriptBeside(char* message, size_t size) {
  char root[4] = {SourceDir[0], ':', '\\', '\0'};
  if (HoldsControlFile(SourceDir)) return true;
  const UINT type = SourceDir[1] == ':' ? GetDriveTypeA(root) : DRIVE_REMOTE;
  if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) return true;
  JoinText(message, size,
           Tr("Setup finds none of its files beside it in:\n", "L'installation ne trouve aucun de ses fichiers "
              "\xE0 c\xF4t\xE9 d'elle dans :\n"),
           SourceDir,
           Tr("\n\nIf you opened it inside a compressed (.zip) folder, extract all the files first (Extract All), "
              "then start SETUP.EXE from the folder they were extracted to.",
              "\n\nSi vous l'avez ouverte dans un dossier compress\xE9 (.zip), extrayez d'abord tous les fichiers "
              "(Extraire tout), puis lancez SETUP.EXE depuis le dossier o\xF9 ils ont \xE9t\xE9 extraits."));
  SetupMessage(message, MB_OK);
  return false;
}

}  // namespace

int FindSourceDir(char* out, size_t size) {
  out[0] = '\0';
  wchar_t module[MAX_PATH + 1], shortForm[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kSourceUnknown;
  PlainForm(module);
  wchar_t* slash = wcsrchr(module, L'\\');
  if (!slash) return kSourceUnknown;
  slash[1] = L'\0';
  // A name outside the ANSI code page, or with a blank in it (MAIN's command line is
  // split at blanks), goes in its short (8.3) form, where the volume has one.
  char ansi[MAX_PATH * 2];
  bool usable = AnsiForm(module, ansi, sizeof ansi);
  if (!usable || std::strchr(ansi, ' ')) {
    const DWORD shortLength = GetShortPathNameW(module, shortForm, MAX_PATH);
    if (shortLength > 0 && shortLength < MAX_PATH) {
      PlainForm(shortForm);
      usable = AnsiForm(shortForm, ansi, sizeof ansi);
    }
  }
  if (!usable) return kSourceNotInCodePage;
  if (std::strchr(ansi, ' ')) return kSourceHasBlank;
  CharUpperA(ansi);
  return CopyBounded(out, size, ansi) ? kSourceFound : kSourceTooLong;
}

int PrepareStagingDir() {
  TempBuffer path(250), other(250), message(700), windows(MAX_PATH + 1);
  if (!path.ok() || !other.ok() || !message.ok() || !windows.ok()) return 0;

  char found[MAX_PATH * 2];
  switch (FindSourceDir(found, sizeof found)) {
    case kSourceNotInCodePage:
      return RefusePath("The name of the folder Setup was started from has characters that Windows cannot give "
                        "Setup in this language, and the folder has no short name. Copy the disk to a folder "
                        "with a plain name",
                        "Le nom du dossier d'où Setup a été lancé contient des caractères que Windows ne peut pas "
                        "transmettre à Setup dans cette langue, et ce dossier n'a pas de nom court. Copiez la "
                        "disquette dans un dossier au nom simple",
                        ".");
    case kSourceHasBlank:
      return RefusePath("The name of the folder Setup was started from has a blank, and the folder has no short "
                        "name. Copy the disk to a folder whose name has no blank",
                        "Le nom du dossier d'où Setup a été lancé contient un espace, et ce dossier n'a pas de "
                        "nom court. Copiez la disquette dans un dossier dont le nom n'a pas d'espace",
                        ".");
    default:
      break;
  }
  if (!CopyBounded(SourceDir, sizeof SourceDir, found)) {
    return RefusePath("The directory of the installation disk is too long for Setup:\n",
                      "Le répertoire du disque d' installation est trop long pour Setup:\n", found);
  }
  if (!SourceReadable(message.get(), message.size())) return 0;
  // A CD of the whole set holds a SETUP.EXE at its root beside DISK1\, DISK2\, ...
  // (AutoPlay starts it, and users who open the CD see it first): its disk is DISK1\.
  char below[sizeof SourceDir];
  if (!HoldsControlFile(SourceDir) && JoinText(below, sizeof below, SourceDir, "DISK1\\") &&
      HoldsControlFile(below)) {
    CopyBounded(SourceDir, sizeof SourceDir, below);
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
    RemoveStagingPlace(path.get());
  }

  JoinText(StagingDir, sizeof StagingDir, path.get(), "\\");
  // A blank would split MAIN's command line: the short form, where the volume has one.
  if (std::strchr(StagingDir, ' ')) {
    const DWORD shortLength = GetShortPathNameA(StagingDir, other.get(), 250);
    if (shortLength == 0 || std::strchr(other.get(), ' ')) {
      return RefusePath("The name of the Windows directory has a blank, and it has no short name, so Setup "
                        "cannot hand it to the setup program:\n",
                        "Le nom du répertoire de Windows contient un espace et n'a pas de nom court : Setup ne "
                        "peut pas le transmettre au programme d' installation:\n",
                        path.get());
    }
    if (!CopyBounded(StagingDir, sizeof StagingDir, other.get())) {
      return RefusePath("The Windows directory is too long for Setup:\n",
                        "Le répertoire de Windows est trop long pour Setup:\n", path.get());
    }
  }

  // SETUP.LST may lie on the disk compressed; SETUP.INF is staged byte for byte. A
  // folder with none of SETUP's files gets one message instead of the copy's question.
  if (!ScriptBeside(message.get(), message.size())) return 0;
  return StageControlFile("SETUP.LST", CopyExpand, "Error during SETUP.LST transfert.\nCan' t copy ",
                          "Erreur de copie de SETUP.LST.\nImpossible de copier ", path.get(),
                          other.get(), message.get()) &&
         StageControlFile("SETUP.INF", CopyPlain, "Error during SETUP.INF transfert.\nCan' t copy ",
                          "Erreur de copie de SETUP.INF.\nImpossible de copier ", path.get(),
                          other.get(), message.get());
}
