#include "transfer.h"

#include <cstdlib>
#include <cstring>

#include "copyfile.h"
#include "filenames.h"
#include "listreader.h"
#include "messages.h"
#include "quietretry.h"
#include "setupglobals.h"
#include "toolkit.h"
#include "unsqzfile.h"

namespace {

constexpr size_t kPathSize = 180;
// The staging and the system directory lie on one volume (both under the Windows
// directory), where a move is one rename.
constexpr DWORD kMoveFlags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

using QueryCall = int16_t(WINAPI*)(const char* source);
using ExpandCall = int16_t(WINAPI*)(int16_t code, const char* source, const char* name,
                                    const char* dir, int16_t one, int16_t zero);

const char* const kSkippedNames[] = {"SETUP.INF", "SETUP.LST", "SETUP.EXE", "FINISH.EXE",
                                     "UNSQZ.XXX"};

bool IsSkipped(const char* name) {
  for (const char* skipped : kSkippedNames) {
    if (StrEqual(name, skipped)) return true;
  }
  return false;
}

// The library, loaded by its full path for one call and freed after it.
class UnsqzLibrary {
 public:
  explicit UnsqzLibrary(const char* dir) {
    char path[kPathSize];
    if (JoinText(path, sizeof path, dir, "UNSQZ.DLL")) module_ = LoadLibraryA(path);
  }
  ~UnsqzLibrary() {
    if (module_) FreeLibrary(module_);
  }
  FARPROC Find(const char* name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

 private:
  HMODULE module_ = nullptr;
};

// The two kinds of entry differ only in where they go and in some French words.
struct EntryKind {
  const char* notFoundFrench;
  const char* copyFailedFrench;
};

const EntryKind kStagedEntry = {
    "Fichier source système non trouvé.\nSetup ne peut pas ouvrir %s\nLa disquette n' est peut être pas la bonne.\n\nSouhaitez vous réessayer ?",
    "Echec du transfert de fichier système.\nSetup ne peut pas copier\n %s vers %s.\nLe répertoire destination n' est peut être pas disponible.\n\nVoulez vous recommencer?"};
const EntryKind kCustomControl = {
    "Fichier système source non trouvé.\nSetup ne peut pas ouvrir %s\nLa disquette n' est peut être pas la bonne.\n\nVoulez vous réessayer?",
    "Erreur de copie de fichier sysème.\nSetup ne peut pas copier\n %s vers %s.\nLe répertoire destination n' est peut être pas disponible.\n\nVoulez vous recommencer?"};

const char kNotFoundEnglish[] =
    "System source file not found.\nSetup can 't open %s\nMaybe wrong disk is in this drive.\n\nDo you want to retry?";
const char kCopyFailedEnglish[] =
    "System file transfert error.\nSetup can 't copy %s to %s.\nMaybe destination directory is not valid.\n\nDo you want to retry?";

bool AskCopyAgain(const EntryKind& kind, const char* source, const char* destination) {
  char text[600];
  wsprintfA(text, Tr(kCopyFailedEnglish, kind.copyFailedFrench), source, destination);
  return SetupAsks(text);
}

// Finds the entry on the disk, asking while it is not there: false when the user gave up.
bool FindSource(const EntryKind& kind, const char* name, char* source) {
  ResolveSourceName(source, name);
  while (!FileExists(source)) {
    char text[600];
    wsprintfA(text, Tr(kNotFoundEnglish, kind.notFoundFrench), name);
    if (!SetupAsks(text)) return false;
    ResolveSourceName(source, name);
  }
  return true;
}

// Copies, expanding through the library where it says so, asking while it fails; the
// question names `shown` as the destination.
bool CopyEntry(const EntryKind& kind, const char* source, const char* destination, const char* shown) {
  for (;;) {
    const bool copied = UnsqzQuery(source, StagingDir) ? UnsqzExpand(source, destination, StagingDir)
                                                       : CopyPlain(source, destination);
    if (copied) return true;
    if (!AskCopyAgain(kind, source, shown)) return false;
  }
}

bool StageLibrary() {
  char source[kPathSize], destination[kPathSize];
  JoinText(source, sizeof source, SourceDir, "UNSQZ.XXX");
  JoinText(destination, sizeof destination, StagingDir, "UNSQZ.DLL");
  if (CopyExpand(source, destination)) return true;
  char text[600];
  wsprintfA(text,
            Tr("System file transfert error.\nSetup can 't copy %s to %s .\n\nMaybe destination directory is not valid.",
               "Echec du transfert de fichier système.\nSetup ne peut pas copier\n %s vers %s .\n\nLe répertoire destination n' est peut être pas disponible."),
            source, destination);
  SetupMessage(text, MB_OK);
  return false;
}

// Replaces (or adds) a custom control in steps that each leave it whole under its own
// name, whenever SETUP stops: other programs always find it. The new control is first
// made whole in the staging directory, the installed one is kept under its backup name,
// and only then does the new one take its place, in one rename. What a stopped run
// leaves in the staging directory goes with it at the next run.
bool InstallControl(const char* source, const char* destination, const char* name) {
  char staged[kPathSize], backup[kPathSize];
  if (!JoinText(staged, sizeof staged, StagingDir, name)) return false;
  if (!CopyEntry(kCustomControl, source, staged, destination)) return false;
  while (!BackupExisting(destination, backup)) {
    if (!AskCopyAgain(kCustomControl, source, destination)) return false;
  }
  for (;;) {
    // A read-only control cannot be replaced: archive only, at every try.
    SetFileAttributesA(destination, FILE_ATTRIBUTE_ARCHIVE);
    if (Quietly([&] { return MoveFileExA(staged, destination, kMoveFlags | MOVEFILE_REPLACE_EXISTING) != 0; })) {
      return true;
    }
    if (!AskCopyAgain(kCustomControl, source, destination)) return false;
  }
}

// One entry: false when the transfer must stop (the user has been told).
bool TransferEntry(HWND dialog, char* name) {
  CharUpperA(name);
  RemoveWhitespace(name);
  if (IsSkipped(name)) return true;
  char extension[kSystemNameSize], source[kPathSize], destination[kPathSize];
  GetField(extension, name, ".", 2);

  if (StrEqual(extension, "VBX")) {
    char system[MAX_PATH + 1];
    GetSystemDirectoryA(system, sizeof system);
    const bool fits = JoinText(destination, sizeof destination, system,
                               std::strlen(system) > 3 ? "\\" : "", name);
    if (!fits) {
      return RefusePath("The Windows system directory is too long for Setup:\n",
                        "Le répertoire système de Windows est trop long pour Setup:\n", system);
    }
    if (!FindSource(kCustomControl, name, source)) return false;
    return !SourceIsNewer(source, destination) || InstallControl(source, destination, name);
  }

  JoinText(destination, sizeof destination, StagingDir, name);
  SetDlgItemTextA(dialog, -1, destination);
  return FindSource(kStagedEntry, name, source) && CopyEntry(kStagedEntry, source, destination, destination);
}

// PATH-without-extension.NNN into `out` (180 bytes); false, `out` empty, when it does
// not fit.
bool BackupName(const char* path, int number, char* out) {
  char base[kPathSize], suffix[8];
  if (CountChar(path, '.') != 1 || !GetField(base, path, ".", 1)) CopyBounded(base, sizeof base, path);
  wsprintfA(suffix, ".%03d", number);
  return JoinText(out, kPathSize, base, suffix);
}

// The newest backup (the one numbered just below the first free name) when it holds
// exactly the installed file, bytes and time: a run that stopped before the new control
// took its place made it, and a second copy would keep nothing more.
bool HasBackupAlready(const char* path, char* backup) {
  MakeBackupName(path, backup);
  const size_t length = std::strlen(backup);
  const int number = length > 3 ? std::atoi(backup + length - 3) : 0;
  const bool same = number > 0 && GetFileAttributesA(backup) == INVALID_FILE_ATTRIBUTES &&
                    BackupName(path, number - 1, backup) && SameFile(path, backup);
  if (!same) backup[0] = '\0';
  return same;
}

// The last-write day of a file as a DOS date; 0 when it cannot be read.
WORD LastWriteDay(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  WORD date = 0, time = 0;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time)) {
    return 0;
  }
  return date;
}

}  // namespace

int TransferSystemFiles(HWND dialog) {
  SetDlgItemTextA(dialog, 1000, Tr("Copying system file", "Copie du fichier système"));
  if (!StageLibrary()) return 0;
  for (int16_t i = 0; i < SystemFileCount; ++i) {
    if (!TransferEntry(dialog, SystemFileList[i])) return 0;
  }
  return 1;
}

int ResolveSourceName(char* out, const char* name) {
  char compressed[kSystemNameSize + 2];
  if (CompressedName(name, compressed, sizeof compressed) &&
      JoinText(out, kPathSize, SourceDir, compressed) && FileExists(out)) {
    return 1;
  }
  if (JoinText(out, kPathSize, SourceDir, name) && FileExists(out)) return 1;
  out[0] = '\0';
  return 1;
}

int SourceIsNewer(const char* source, const char* destination) {
  if (GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES) return 0;
  if (GetFileAttributesA(destination) == INVALID_FILE_ATTRIBUTES) return 1;
  return LastWriteDay(source) > LastWriteDay(destination) ? 1 : 0;
}

int BackupExisting(const char* path, char* backup) {
  backup[0] = '\0';
  if (!FileExists(path)) return 1;
  // Archive only, as the new control will be; a read-only file could not be replaced.
  SetFileAttributesA(path, FILE_ATTRIBUTE_ARCHIVE);
  if (HasBackupAlready(path, backup)) return 1;
  MakeBackupName(path, backup);
  // The copy is made whole in the staging directory and only then given its name: a
  // backup name never holds part of a file.
  char copy[kPathSize];
  const bool kept = backup[0] && JoinText(copy, sizeof copy, StagingDir, "~BACKUP.TMP") &&
                    CopyPlain(path, copy) &&
                    Quietly([&] {
                      return MoveFileExA(copy, backup, kMoveFlags | (FileExists(backup) ? MOVEFILE_REPLACE_EXISTING : 0)) != 0;
                    });
  if (!kept) backup[0] = '\0';
  return kept ? 1 : 0;
}

void MakeBackupName(const char* path, char* out) {
  for (int number = 0; number <= 998; ++number) {
    // A name that does not fit stays empty: no backup is made under a cut name.
    if (!BackupName(path, number, out)) return;
    if (GetFileAttributesA(out) == INVALID_FILE_ATTRIBUTES) return;
  }
}

int UnsqzQuery(const char* source, const char* libraryDir) {
  UnsqzLibrary library(libraryDir);
  auto query = reinterpret_cast<QueryCall>(library.Find("XX6"));
  return query ? query(source) : 0;
}

int UnsqzExpand(const char* source, const char* destination, const char* libraryDir) {
  UnsqzLibrary library(libraryDir);
  auto expand = reinterpret_cast<ExpandCall>(library.Find("XXX5"));
  if (!expand) return 0;
  char name[16], dir[kPathSize];
  CopyBounded(name, sizeof name, FileNamePart(destination));
  CopyBounded(dir, sizeof dir, DirPart(destination));
  const size_t length = std::strlen(dir);
  if (length > 0) dir[length - 1] = '\0';
  const int16_t result = expand(kUnsqzCallCode, source, name, dir, 1, 0);
  return result == 0 || result == 10 ? 1 : 0;
}
