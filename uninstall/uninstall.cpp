// UNINSTAL.EXE: removes an installation that the engine put on record (SETUP.LOG, its
// entry in Add/Remove Programs). Started as the entry's UninstallString,
//   UNINSTAL.EXE "KEY"            (and UNINSTAL.EXE /repair "KEY", the entry's
//                                 ModifyPath: repair.h)
// it copies itself into the administrators' own folder under the Windows directory
// and hands over to that copy (UNINSTAL.EXE /run PROCESS EVENT KEY), which waits for it
// to end: the copy can then remove the installed UNINSTAL.EXE and its folder, and
// nothing runs from a folder that other users may write. See docs/uninstall.md.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "folderrights.h"
#include "installation.h"
#include "linktag.h"
#include "removelater.h"
#include "repair.h"
#include "repair_engine.h"
#include "logrecords.h"
#include "systemdll.h"
#include "uninstallres.h"

namespace {

constexpr int kListed = 15;  // names shown in a list, the rest counted

bool SameBytes(const char* a, const char* b, DWORD length) {
  for (DWORD i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool StartsWith(const char* text, const char* start) {
  while (*start) {
    if (*text++ != *start++) return false;
  }
  return true;
}

// ---- The hand-over to a copy in the administrators' folder ----

// This program's bytes in a new file of `folder`, then held open with nobody allowed to
// write it, and read back; INVALID_HANDLE_VALUE when it cannot be made sound.
HANDLE MakeCopy(const char* folder, char* copy) {
  char self[MAX_PATH];
  DWORD length = 0;
  if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return INVALID_HANDLE_VALUE;
  char* bytes = ReadWhole(self, 16 << 20, &length);
  if (!bytes) return INVALID_HANDLE_VALUE;
  HANDLE held = INVALID_HANDLE_VALUE;
  for (DWORD attempt = 0; attempt < 32 && held == INVALID_HANDLE_VALUE; ++attempt) {
    wsprintfA(copy, "%s~LU%04X.EXE", folder, (GetTickCount() + attempt * 7919) & 0xFFFF);
    HANDLE out = CreateFileA(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    const bool whole = WriteFile(out, bytes, length, &written, nullptr) && written == length;
    CloseHandle(out);
    held = CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD againLength = 0;
    char* again = held != INVALID_HANDLE_VALUE ? ReadWhole(copy, 16 << 20, &againLength) : nullptr;
    const bool same = whole && again && againLength == length && SameBytes(again, bytes, length);
    if (again) HeapFree(GetProcessHeap(), 0, again);
    if (!same) {
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
      DeleteFileA(copy);
    }
  }
  HeapFree(GetProcessHeap(), 0, bytes);
  return held;
}

// Starts the copy, handing it nothing (no handle is inherited: the copy takes the
// "done" event from this process itself), and waits until it says that this program
// may end: the copy then removes it.
int HandOver(const char* key, bool repair) {
  char folder[MAX_PATH], copy[MAX_PATH + 16];
  HANDLE held = PrepareHelperFolder(folder) ? MakeCopy(folder, copy) : INVALID_HANDLE_VALUE;
  if (held == INVALID_HANDLE_VALUE) {
    Tell(repair ? Tr("The repair cannot start: it cannot prepare its folder in the Windows directory.",
                     "La r\xE9paration ne peut pas commencer : elle ne peut pas pr\xE9parer son dossier dans le "
                     "r\xE9pertoire de Windows.")
                : Tr("The uninstall cannot start: it cannot prepare its folder in the Windows directory.",
                     "La d\xE9sinstallation ne peut pas commencer : elle ne peut pas pr\xE9parer son dossier dans le "
                     "r\xE9pertoire de Windows."),
         MB_OK | MB_ICONSTOP);
    return 2;
  }
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  char command[MAX_PATH + 400];
  wsprintfA(command, "\"%s\" /run %lu %lu %s%s", copy, GetCurrentProcessId(),
            static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(done)), repair ? "/repair " : "", key);
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process;
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const bool started =
      done && CreateProcessA(copy, command, nullptr, nullptr, FALSE, 0, nullptr, windows, &startup, &process);
  DWORD result = 2;
  if (started) {
    // A removal lets this program go early (its copy then removes it); so does a repair
    // that must first undo a killed setup, which may put back this very file. Else a
    // repair's result is the copy's.
    // (A repair's copy lets it go at its very end too: its result follows at once.)
    HANDLE waits[2] = {process.hProcess, done};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (WaitForSingleObject(process.hProcess, repair ? 2000 : 0) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &result);
    } else {
      result = 0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (done) CloseHandle(done);
  CloseHandle(held);
  if (!started) DeleteFileA(copy);
  return static_cast<int>(result);
}

// ---- The removal ----

struct NameList {
  char text[kListed * (MAX_PATH + 1) + 64];
  int count;
};

void AddName(NameList* list, const char* path) {
  if (list->count++ < kListed) {
    lstrcatA(list->text, "\n");
    lstrcatA(list->text, path);
  }
}

void EndList(NameList* list) {
  if (list->count <= kListed) return;
  char more[64];
  wsprintfA(more, Tr("\n... and %d more", "\n... et %d autres"), list->count - kListed);
  lstrcatA(list->text, more);
}

struct Progress {
  HWND window;
  int done, total;
  DWORD shown;  // when it was drawn last (GetTickCount)
};

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Drawn at most every 50 ms: drawing and pumping for each file cost more than its
// removal.
void Show(Progress* progress, const char* path) {
  const DWORD now = GetTickCount();
  if (!progress->window || (progress->shown && now - progress->shown < 50)) return;
  progress->shown = now ? now : 1;
  SetDlgItemTextA(progress->window, IDC_UNINSTALL_FILE, path);
  SendDlgItemMessageA(progress->window, IDC_UNINSTALL_GAUGE, PBM_SETPOS,
                      progress->total ? MulDiv(progress->done, 100, progress->total) : 100, 0);
  Pump();
}

// ---- Acting through held folders ----
// Every file and folder is removed through one handle, opened (never through a link)
// while the folders from `scope` down to it are held: what was checked is what goes.

enum class Gone { Removed, Missing, Changed, Failed };

Gone Failure(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Gone::Missing;
  // In use, or locked: named, for a second run. Anything else (a folder that holds
  // something) is kept like a changed file.
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION
             ? Gone::Failed
             : Gone::Changed;
}

// Removes `path`, a plain file (with the size and CRC-32 of `record`, when given) or an
// empty plain folder (one that holds something is Changed), through one handle, opened
// while the folders from `scope` (the path's first characters, with a backslash) down
// to it are held by `chain` (MoveChain: it goes on holding them for the next path).
Gone RemoveThrough(const char* scope, const char* path, bool folder, const LogRecord* record, HeldChain* chain) {
  char parent[MAX_PATH];
  FolderOf(path, parent);
  const ChainEnd end = MoveChain(parent, lstrlenA(scope), chain);
  Gone gone = end == kChainMissing ? Gone::Missing : Gone::Changed;
  if (end == kChainWhole) {
    HANDLE handle = CreateFileA(path, (folder ? 0 : GENERIC_READ | FILE_WRITE_ATTRIBUTES) | DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      gone = Failure(GetLastError());
    } else {
      if (IsPlain(handle, path, folder, nullptr) && (!record || Unchanged(handle, *record))) {
        gone = DeleteThrough(handle, !folder) ? Gone::Removed : Failure(GetLastError());
      }
      CloseHandle(handle);
    }
  }
  return gone;
}

// RemoveThrough with folders held for this path alone (a folder cannot go while a
// chain holds it).
Gone RemoveHeld(const char* scope, const char* path, bool folder, const LogRecord* record) {
  HeldChain chain = {};
  const Gone gone = RemoveThrough(scope, path, folder, record, &chain);
  ReleaseChain(&chain);
  return gone;
}

Gone RemoveInstalled(const char* scope, const LogRecord& record) {
  return RemoveHeld(scope, record.path, false, &record);
}

bool Missing(const char* path);

// The paths the log names as kept, sorted, for IsKept.
struct KeptPaths {
  const char** paths;
  int count;
};

KeptPaths SortKept(const LogRecords& records) {
  KeptPaths kept = {static_cast<const char**>(HeapAlloc(GetProcessHeap(), 0, (records.count + 1) * sizeof(char*))), 0};
  for (int i = 0; kept.paths && i < records.count; ++i) {
    if (records.items[i].kind == kKept) kept.paths[kept.count++] = records.items[i].path;
  }
  if (kept.paths) {
    std::sort(kept.paths, kept.paths + kept.count, [](const char* a, const char* b) { return ComparePaths(a, b) < 0; });
  }
  return kept;
}

// Without the sorted list (no memory for it) every file counts as kept: nothing that
// the log may protect is removed.
bool IsKept(const KeptPaths& kept, const char* path) {
  if (!kept.paths) return true;
  int low = 0, high = kept.count;
  while (low < high) {
    const int middle = (low + high) / 2;
    const int order = ComparePaths(kept.paths[middle], path);
    if (order == 0) return true;
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return false;
}

// Removes the folders of `kind` that are empty now, deepest first, from folders held
// from `scope` down; false when an empty one could not go.
bool RemoveEmptyFolders(const LogRecords& records, LogKind kind, const char* scope) {
  int* order = static_cast<int*>(HeapAlloc(GetProcessHeap(), 0, (records.count + 1) * sizeof(int)));
  if (!order) return false;
  int count = 0;
  for (int i = 0; i < records.count; ++i) {
    if (records.items[i].kind == kind) order[count++] = i;
  }
  std::stable_sort(order, order + count, [&](int a, int b) {
    return lstrlenA(records.items[a].path) > lstrlenA(records.items[b].path);
  });
  bool whole = true;
  for (int i = 0; i < count; ++i) whole = RemoveHeld(scope, records.items[order[i]].path, true, nullptr) != Gone::Failed && whole;
  HeapFree(GetProcessHeap(), 0, order);
  return whole;
}

void RemoveEntry(const Entry& entry) {
  char path[400];
  wsprintfA(path, "%s%s", kUninstallRoot, entry.key);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}

bool Missing(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

// Whether the log is gone from a folder held whole, or the folder itself: what a
// removal that ended after the log went leaves.
bool LogGone(const Entry& entry, const HeldChain& held) {
  char root[MAX_PATH];
  lstrcpynA(root, entry.root, lstrlenA(entry.root));
  return held.reached == lstrlenA(entry.root) ? Missing(entry.log) : Missing(root);
}

struct Outcome {
  NameList changed, failed;
  int uninstaller;  // the installed UNINSTAL.EXE's record, or -1
};

bool IsGone(Gone gone) { return gone == Gone::Removed || gone == Gone::Missing; }

// Once the first program has ended: the installed uninstaller, the log, the folders and
// groups that are empty now, then the entry, last, once all of them went: a run ended
// on the way leaves the entry for the next one.
void Finish(const Entry& entry, LogRecords& records, const Outcome& outcome) {
  bool whole = outcome.uninstaller < 0 || IsGone(RemoveInstalled(entry.drive, records.items[outcome.uninstaller]));
  whole = whole && IsGone(RemoveHeld(entry.drive, entry.log, false, nullptr));
  whole = whole && RemoveEmptyFolders(records, kFolder, entry.drive);
  whole = RemoveEmptyFolders(records, kGroup, entry.programs) && whole;
  if (whole) RemoveEntry(entry);
}

// What a removal ended after its log went leaves: the installation's folder holding no
// file (or no folder at all). Its empty folders go, deepest first; false when it holds
// a file or a folder could not go.
bool RemoveEmptyTree(const Entry& entry, const char* folder) {
  char pattern[MAX_PATH + 4];
  wsprintfA(pattern, "%s\\*", folder);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  bool empty = true;
  do {
    if (!lstrcmpA(found.cFileName, ".") || !lstrcmpA(found.cFileName, "..")) continue;
    char inner[MAX_PATH + 4];
    wsprintfA(inner, "%s\\%s", folder, found.cFileName);
    empty = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkAt(inner, found.dwFileAttributes) &&
            lstrlenA(inner) < MAX_PATH - 2 && RemoveEmptyTree(entry, inner);
  } while (empty && FindNextFileA(find, &found));
  FindClose(find);
  return empty && RemoveHeld(entry.drive, folder, true, nullptr) != Gone::Failed;
}

// What WinHelp writes beside a help file it opened (its index and full-text search
// files), which would keep the installation's folder: they go with the help file, when
// they are plain files.
void RemoveHelpCaches(const Entry& entry, const char* help) {
  const int length = lstrlenA(help);
  if (length < 4 || lstrcmpiA(help + length - 4, ".HLP") != 0 || length >= MAX_PATH) return;
  static const char* const kCaches[] = {".GID", ".FTS", ".FTG"};
  for (const char* extension : kCaches) {
    char cache[MAX_PATH + 4];
    lstrcpynA(cache, help, length - 3);
    lstrcatA(cache, extension);
    RemoveHeld(entry.drive, cache, false, nullptr);
  }
}

void RemoveAll(const Entry& entry, LogRecords& records, Outcome* outcome) {
  char installedSelf[MAX_PATH + 16];
  wsprintfA(installedSelf, "%sUNINSTAL.EXE", entry.root);
  Progress progress = {CreateDialogA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr, nullptr), 0,
                       records.count, 0};
  if (progress.window) {
    char title[400];
    wsprintfA(title, Tr("Removing %s", "Suppression de %s"), Product);
    SetWindowTextA(progress.window, title);
    ShowWindow(progress.window, SW_SHOW);
  }
  const KeptPaths kept = SortKept(records);
  // The installed uninstaller goes last, and only when everything else could go: else
  // the entry stays, to be run again. One chain walks with the files (the log lists a
  // folder's files together).
  int uninstaller = -1;
  HeldChain chain = {};
  for (int i = 0; i < records.count; ++i) {
    const LogRecord& record = records.items[i];
    ++progress.done;
    const bool file = record.kind == kInstalled || record.kind == kBeside || record.kind == kEngine;
    if (record.kind == kKept && !Missing(record.path)) {
      // Not the vendor's (the user's, or a file that was there before): it stays, named.
      AddName(&outcome->changed, record.path);
      continue;
    }
    if ((!file && record.kind != kShortcut) || IsKept(kept, record.path)) continue;
    if (record.kind == kInstalled && !ComparePaths(record.path, installedSelf)) {
      uninstaller = i;
      continue;
    }
    Show(&progress, record.path);
    // Shortcuts lie directly in the group (the log's reader holds them to it): from the
    // Programs folder that holds the group down, the group folder included, no link.
    switch (RemoveThrough(file ? entry.drive : entry.programs, record.path, false, &record, &chain)) {
      case Gone::Changed: AddName(&outcome->changed, record.path); break;
      case Gone::Failed: AddName(&outcome->failed, record.path); break;
      default:
        if (record.kind == kInstalled) RemoveHelpCaches(entry, record.path);
        break;
    }
  }
  ReleaseChain(&chain);
  if (kept.paths) HeapFree(GetProcessHeap(), 0, kept.paths);
  outcome->uninstaller = uninstaller;
  if (progress.window) DestroyWindow(progress.window);
}

// `first` and `done`: the program that started this copy, and its event that lets it end.
int Uninstall(const char* key, HANDLE first, HANDLE done) {
  Entry entry = {};
  if (!FindEntry(key, &entry)) return 2;
  char question[600];
  wsprintfA(question, Tr("Remove %s and all of its components?", "Supprimer %s et tous ses composants ?"), Product);
  if (Tell(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return 1;

  HeldChain held;
  if (!HoldInstallation(entry, &held)) return 2;
  // A setup killed here is finished or undone first: nothing is removed over it.
  LogRecords records;
  const LogRead state = ReadFinishedLog(entry, held, &records);
  if (state == LogRead::Unfinished) {
    ReleaseChain(&held);
    return 2;
  }
  const bool read = state == LogRead::Read;
  if (!read && LogGone(entry, held)) {
    // A removal that ended after its log went: only empty folders are left.
    ReleaseChain(&held);
    char root[MAX_PATH];
    lstrcpynA(root, entry.root, lstrlenA(entry.root));
    if (RemoveEmptyTree(entry, root)) {
      RemoveEntry(entry);
      char message[600];
      wsprintfA(message, Tr("%s was removed from this computer.", "%s a \xE9t\xE9 supprim\xE9 de cet ordinateur."), Product);
      Tell(message, MB_OK | MB_ICONINFORMATION);
      return 0;
    }
  }
  if (!read) {
    ReleaseChain(&held);
    TellUnreadableLog(entry);
    return 2;
  }
  static Outcome outcome;
  RemoveAll(entry, records, &outcome);
  ReleaseChain(&held);
  EndList(&outcome.changed);
  EndList(&outcome.failed);
  static char message[sizeof outcome.changed.text * 2 + 1200];
  if (outcome.failed.count == 0) {
    wsprintfA(message, Tr("%s was removed from this computer.", "%s a \xE9t\xE9 supprim\xE9 de cet ordinateur."), Product);
  } else {
    wsprintfA(message,
              Tr("%s was not removed completely. Close the programs that use the files below, then run the "
                 "uninstall again.",
                 "%s n'a pas \xE9t\xE9 enti\xE8rement supprim\xE9. Fermez les programmes qui utilisent les fichiers "
                 "ci-dessous, puis relancez la d\xE9sinstallation."),
              Product);
    lstrcatA(message, Tr("\n\nThese files could not be removed:", "\n\nCes fichiers n'ont pas pu \xEAtre supprim\xE9s :"));
    lstrcatA(message, outcome.failed.text);
  }
  if (outcome.changed.count > 0) {
    lstrcatA(message, Tr("\n\nThese files were changed after the installation and were kept:",
                         "\n\nCes fichiers ont \xE9t\xE9 modifi\xE9s apr\xE8s l'installation et ont \xE9t\xE9 conserv\xE9s :"));
    lstrcatA(message, outcome.changed.text);
  }
  Tell(message, MB_OK | (outcome.failed.count ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
  const int result = outcome.failed.count ? 3 : 0;
  if (done) SetEvent(done);
  if (first) WaitForSingleObject(first, 60000);
  if (result == 0) Finish(entry, records, outcome);
  FreeLogRecords(&records);
  return result;
}

// ---- The command line ----

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Past the first token (quoted or not).
const char* SkipToken(const char* text) {
  text = SkipBlanks(text);
  if (*text == '"') {
    ++text;
    while (*text && *text != '"') ++text;
    if (*text) ++text;
  } else {
    while (*text && *text != ' ' && *text != '\t') ++text;
  }
  return SkipBlanks(text);
}

// The key: the rest of the line, without quotes around it.
void TakeKey(const char* text, char* key, int size) {
  text = SkipBlanks(text);
  int length = lstrlenA(text);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
  if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
    ++text;
    length -= 2;
  }
  lstrcpynA(key, text, length + 1 < size ? length + 1 : size);
}

ULONG_PTR NextNumber(const char** text) {
  ULONG_PTR value = 0;
  *text = SkipBlanks(*text);
  while (**text >= '0' && **text <= '9') value = value * 10 + (*(*text)++ - '0');
  return value;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  FollowOnlyAdministratorsJunctions();
  // COMCTL32 is no KnownDLL: bound at run time from the system directory, never from the
  // folder the program starts in.
  using InitControls = void(WINAPI*)();
  HMODULE controls = LoadSystemLibrary("comctl32.dll");
  auto init = controls ? reinterpret_cast<InitControls>(GetProcAddress(controls, "InitCommonControls")) : nullptr;
  if (init) init();
  const char* rest = SkipToken(GetCommandLineA());
  char key[256];
  if (!StartsWith(rest, "/run ")) {
    const bool repair = StartsWith(rest, "/repair ");
    TakeKey(repair ? rest + 8 : rest, key, sizeof key);
    if (!key[0]) return 2;
    Repairing = repair;
    return HandOver(key, repair);
  }
  rest += 4;
  const DWORD firstId = static_cast<DWORD>(NextNumber(&rest));
  const ULONG_PTR theirs = NextNumber(&rest);
  rest = SkipBlanks(rest);
  const bool repair = StartsWith(rest, "/repair ");
  TakeKey(repair ? rest + 8 : rest, key, sizeof key);
  // Held closed to writers while it runs.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  HANDLE held = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE first = OpenProcess(SYNCHRONIZE | PROCESS_DUP_HANDLE, FALSE, firstId);
  HANDLE done = nullptr;
  if (first) DuplicateHandle(first, reinterpret_cast<HANDLE>(theirs), GetCurrentProcess(), &done, EVENT_MODIFY_STATE, FALSE, 0);
  Repairing = repair;
  SetFirstProcess(first, done);
  const int result = !key[0] ? 2 : repair ? Repair(key) : Uninstall(key, first, done);
  if (done) {
    SetEvent(done);
    CloseHandle(done);
  }
  if (first) CloseHandle(first);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  RemoveOwnCopy(self);
  return result;
}
