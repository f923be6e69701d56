/*
 * Builds a temporary folder of engine files from disk 1, loads the engine from it and has it put
 * back the chosen files. Each stage depends on the one before: the system's LZ functions expand
 * the unpacking library, that library expands the engine, and the engine then receives the
 * sections read from the log. The stage's path, kept with its trailing backslash, is what ties the
 * helpers together. Once the folder exists, every outcome passes through its removal, after the
 * engine has been unloaded.
 */
#include "repair_engine.h"

#include <windows.h>
#include <lzexpand.h>

#include <cstring>

#include "logrecords.h"
#include "systemdll.h"

namespace {

constexpr short kUnsqzCode = 0x5351;  // UNSQZ.DLL's call code
// What a stage holds.
constexpr const char* kStaged[] = {"INSTENG.DLL", "UNSQZ.DLL", "SETUP.INF"};

using IsPackedFunction = short(WINAPI*)(const char*);
using ExpandFunction = short(WINAPI*)(short, const char*, const char*, const char*, short, short);
using InitializeFunction = short(WINAPI*)(short, const char*, const char*);
using ModeFunction = void(WINAPI*)(short);
using PathFunction = void(WINAPI*)(const char*);
using QueueFunction = void(WINAPI*)(const char*, const char*);
using RepairFunction = short(WINAPI*)(HWND, const char*);

// A new folder `~LRxxxx\` beside this program (the administrators' own folder: it takes
// its permissions); false when none can be made.
bool MakeStage(char* stage) {
  char self[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return false;
  char* slash = std::strrchr(self, '\\');
  // Leaves room for the stage's name and the files in it: with the backslash at offset 228, the
  // path is 229 characters, 237 with `~LRxxxx\`, and 248 with INSTENG.DLL, still under MAX_PATH.
  if (!slash || slash - self > MAX_PATH - 32) return false;
  slash[1] = '\0';
  for (DWORD attempt = 0; attempt < 32; ++attempt) {
    // The mask keeps the number to four hex digits; the odd step gives another name on each
    // attempt even if the tick count stands still.
    wsprintfA(stage, "%s~LR%04X\\", self, (GetTickCount() + attempt * 7919) & 0xFFFF);
    // Creation fails on a name that exists, so a folder left by an earlier run is never reused.
    if (CreateDirectoryA(stage, nullptr)) return true;
  }
  return false;
}

// `source` expanded by the system's LZ functions (SZDD) into `destination`.
bool ExpandLz(const char* source, const char* destination) {
  using OpenFunction = INT(WINAPI*)(LPSTR, LPOFSTRUCT, WORD);
  using CopyFunction = LONG(WINAPI*)(INT, INT);
  using CloseFunction = VOID(WINAPI*)(INT);
  HMODULE lz = LoadSystemLibrary("lz32.dll");
  if (!lz) return false;
  auto open = reinterpret_cast<OpenFunction>(GetProcAddress(lz, "LZOpenFileA"));
  auto copy = reinterpret_cast<CopyFunction>(GetProcAddress(lz, "LZCopy"));
  auto close = reinterpret_cast<CloseFunction>(GetProcAddress(lz, "LZClose"));
  bool done = false;
  if (open && copy && close) {
    OFSTRUCT in = {}, out = {};
    char from[MAX_PATH], to[MAX_PATH];
    lstrcpynA(from, source, MAX_PATH);
    lstrcpynA(to, destination, MAX_PATH);
    const INT reader = open(from, &in, OF_READ | OF_SHARE_DENY_WRITE);
    // The target is created only once the source is open, so a missing source leaves no empty file
    // behind.
    const INT writer = reader >= 0 ? open(to, &out, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE) : -1;
    // LZCopy returns the bytes written or a negative error; an empty result counts as failure too.
    done = reader >= 0 && writer >= 0 && copy(reader, writer) > 0;
    if (writer >= 0) close(writer);
    if (reader >= 0) close(reader);
  }
  FreeLibrary(lz);
  return done;
}

// INSTENG.DLL of disk 1 into the stage, expanded by the disk's own UNSQZ library.
bool StageEngine(const char* disk1, const char* stage) {
  char source[MAX_PATH + 16], target[MAX_PATH + 16], folder[MAX_PATH];
  wsprintfA(source, "%sUNSQZ.XXX", disk1);
  wsprintfA(target, "%sUNSQZ.DLL", stage);
  if (!ExpandLz(source, target)) return false;
  // With a full path, this flag makes the library's own folder, not the program's, the first place
  // searched for the DLLs it needs.
  HMODULE unsqz = LoadLibraryExA(target, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  auto packed = unsqz ? reinterpret_cast<IsPackedFunction>(GetProcAddress(unsqz, "XX6")) : nullptr;
  auto expand = unsqz ? reinterpret_cast<ExpandFunction>(GetProcAddress(unsqz, "XXX5")) : nullptr;
  bool staged = false;
  if (packed && expand) {
    wsprintfA(source, "%sINSTENG.DL_", disk1);
    if (GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES) wsprintfA(source, "%sINSTENG.DLL", disk1);
    wsprintfA(target, "%sINSTENG.DLL", stage);
    // The count includes the closing NUL, so passing the full length drops exactly the last
    // character.
    lstrcpynA(folder, stage, lstrlenA(stage));  // without its backslash
    // The file's content decides, not its name: a packed file is expanded (0 is success), any
    // other is copied as it is.
    staged = packed(source) ? expand(kUnsqzCode, source, "INSTENG.DLL", folder, 0, 0) == 0
                            : CopyFileA(source, target, TRUE) != 0;
  }
  // Unloaded before the stage is removed, since Windows does not delete a DLL that is still
  // mapped.
  if (unsqz) FreeLibrary(unsqz);
  wsprintfA(source, "%sSETUP.INF", disk1);
  wsprintfA(target, "%sSETUP.INF", stage);
  return staged && CopyFileA(source, target, TRUE);
}

// A staged copy keeps what the disk's file had: a CD's files are read-only.
void MakePlain(const char* stage) {
  for (const char* name : kStaged) {
    char path[MAX_PATH + 16];
    wsprintfA(path, "%s%s", stage, name);
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  }
}

// Also copes with a stage that was only partly filled: names that were never staged are passed
// over.
void RemoveStage(const char* stage) {
  MakePlain(stage);
  for (const char* name : kStaged) {
    char path[MAX_PATH + 16];
    wsprintfA(path, "%s%s", stage, name);
    if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      // Files are registered before their folder: Windows carries these out in order at restart,
      // and the folder must be empty by then.
      MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  char folder[MAX_PATH];
  lstrcpynA(folder, stage, lstrlenA(stage));
  if (!RemoveDirectoryA(folder)) MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Queues each section the log names, with its folder (inside the installation's).
void QueueSections(const Entry& entry, const char* log, DWORD length, QueueFunction queue) {
  for (DWORD at = 0; at < length;) {
    DWORD end = at;
    while (end < length && log[end] != '\r' && log[end] != '\n') ++end;
    char line[2 * MAX_PATH];
    // A longer line is cut to 519 characters, but `end` still marks its real end, so the rest is
    // not read as a new line.
    const DWORD size = end - at < sizeof line - 1 ? end - at : sizeof line - 1;
    lstrcpynA(line, log + at, size + 1);
    // The comma operator ends the text at index 7 before the comparison; `size > 8` ensures that
    // the name at index 8 has at least one character.
    if (size > 8 && !lstrcmpA((line[7] = '\0', line), "SECTION")) {
      char* name = line + 8;
      char* target = name;
      while (*target && *target != '\t') ++target;
      if (*target) {
        *target++ = '\0';
        // A folder with its backslash: the installation's own, or one inside it.
        char folder[MAX_PATH];
        // This `length` hides the log's length inside this block only; the outer loop still tests
        // the parameter.
        const int length = lstrlenA(target);
        lstrcpynA(folder, target, length < MAX_PATH ? length : MAX_PATH);
        // For `C:\App\` the check sees `C:\App` while the engine gets the form with the backslash.
        // More than 3 characters rules out a bare drive root such as `C:\`, and is tested first so
        // that an empty target is not indexed.
        if (length > 3 && target[length - 1] == '\\' && IsInside(folder, entry.root, true)) queue(name, target);
      }
    }
    at = end;
    while (at < length && (log[at] == '\r' || log[at] == '\n')) ++at;
  }
}

}  // namespace

PutBackResult PutBack(const Entry& entry, const char* disk1, const char* log, DWORD length, const char* chosen) {
  char stage[MAX_PATH];
  if (!MakeStage(stage)) return PutBackResult::NoEngine;
  // Stands for every failure up to the engine's initialization; only the repair call itself can
  // change it.
  PutBackResult result = PutBackResult::NoEngine;
  char engine[MAX_PATH + 16];
  wsprintfA(engine, "%sINSTENG.DLL", stage);
  HMODULE module = StageEngine(disk1, stage) ? LoadLibraryExA(engine, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
  if (module) {
    auto initialize = reinterpret_cast<InitializeFunction>(GetProcAddress(module, "SETUPINITIALIZE"));
    auto verify = reinterpret_cast<ModeFunction>(GetProcAddress(module, "SETVERIFYMODE"));
    auto logFile = reinterpret_cast<PathFunction>(GetProcAddress(module, "SETLOGFILE"));
    auto queue = reinterpret_cast<QueueFunction>(GetProcAddress(module, "ADDSECTIONTOCOPYLIST"));
    auto repair = reinterpret_cast<RepairFunction>(GetProcAddress(module, "REPAIRSETUP"));
    // All five entry points must be there before the first is called, so an engine without
    // REPAIRSETUP is never started halfway.
    if (initialize && verify && logFile && queue && repair &&
        initialize(static_cast<short>(Language), disk1, stage)) {
      verify(1);
      logFile(entry.log);
      QueueSections(entry, log, length, queue);
      result = repair(nullptr, chosen) == 1 ? PutBackResult::Done : PutBackResult::Stopped;
    }
    FreeLibrary(module);
  }
  RemoveStage(stage);
  return result;
}
