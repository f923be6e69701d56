#include "stagingdir.h"

#include <windows.h>

#include <cstring>

#include "bootcalc.h"
#include "copyfile.h"
#include "messages.h"
#include "setupglobals.h"
#include "tempbuf.h"
#include "toolkit.h"

namespace {

// The path without one trailing backslash, in `out` (at least as large as the path).
void DropTrailingBackslash(const char* path, char* out) {
  std::strcpy(out, path);
  const size_t length = std::strlen(out);
  if (length > 0 && out[length - 1] == '\\') out[length - 1] = '\0';
}

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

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
  GetWindowsDirectoryA(windows.get(), 160);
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

int DriveExists(const char* path) {
  const int16_t drive = DriveNumber(path);
  if (drive < 1 || drive > 26) return 0;
  return (GetLogicalDrives() >> (drive - 1)) & 1 ? 1 : 0;
}

int DirExists(const char* path) {
  if (std::strlen(path) <= 3) return DriveExists(path);
  TempBuffer dir(std::strlen(path) + 1);
  if (!dir.ok()) return 0;
  DropTrailingBackslash(path, dir.get());
  const DWORD attributes = GetFileAttributesA(dir.get());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int CreateDirPath(const char* path) {
  const size_t size = std::strlen(path) + 2;
  TempBuffer full(size), built(size), field(size);
  if (!full.ok() || !built.ok() || !field.ok()) return 0;
  DropTrailingBackslash(path, full.get());

  // The root is the first field (the drive) and a backslash; the rest is the remainder.
  GetField(field.get(), full.get(), "\\", 1);
  JoinText(built.get(), size, field.get(), "\\");
  const size_t rootLength = std::strlen(built.get());
  const char* remainder = std::strlen(full.get()) > rootLength ? full.get() + rootLength : "";
  const int16_t slashes = CountChar(remainder, '\\');
  if (slashes == 0) {
    if (DirExists(full.get())) return 1;
    return CreateDirectoryA(full.get(), nullptr) ? 1 : 0;
  }
  for (int16_t i = 1; i <= slashes + 1; ++i) {
    GetField(field.get(), remainder, "\\", i);
    AppendBounded(built.get(), size, field.get());
    if (!DirExists(built.get()) && !CreateDirectoryA(built.get(), nullptr)) return 0;
    AppendBounded(built.get(), size, "\\");
  }
  return 1;
}

int DeleteDirTree(const char* path) {
  if (!path || !*path) return 0;
  const size_t size = std::strlen(path) + MAX_PATH + 2;
  TempBuffer dir(size), entryPath(size);
  if (!dir.ok() || !entryPath.ok()) return 0;
  DropTrailingBackslash(path, dir.get());

  // A link is removed as a link: what it points to is never looked into.
  if (!IsLink(GetFileAttributesA(dir.get()))) {
    JoinText(entryPath.get(), size, dir.get(), "\\*.*");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(entryPath.get(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (StrEqual(entry.cFileName, ".") || StrEqual(entry.cFileName, "..")) continue;
        if (!JoinText(entryPath.get(), size, dir.get(), "\\", entry.cFileName)) continue;
        // Failures (a read-only file, a non-empty subdirectory) are not reported.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryA(entryPath.get());
        } else {
          DeleteFileA(entryPath.get());
        }
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
  }
  return RemoveDirectoryA(dir.get()) ? 1 : 0;
}
