#include "repair_engine.h"

#include <windows.h>

#include "linktag.h"

namespace {

constexpr char kKeptFolder[] = "~SETUP\\";
constexpr const char* kKeptFiles[] = {"INSTENG.DLL", "SETUP.INF"};

using InitializeFunction = short(WINAPI*)(short, const char*, const char*);
using ModeFunction = void(WINAPI*)(short);
using PathFunction = void(WINAPI*)(const char*);
using QueueFunction = void(WINAPI*)(const char*, const char*);
using RepairFunction = short(WINAPI*)(HWND, const char*);

// The log's record of the kept file `name`, or null.
const LogRecord* KeptRecord(const Entry& entry, const LogRecords& records, const char* name) {
  char path[MAX_PATH + 32];
  wsprintfA(path, "%s%s%s", entry.root, kKeptFolder, name);
  for (int i = records.count - 1; i >= 0; --i) {
    if (records.items[i].kind == kEngine && !ComparePaths(records.items[i].path, path)) return &records.items[i];
  }
  return nullptr;
}

// The kept engine's folder held and judged, and its files open, checked and closed to
// writers until Release.
struct Kept {
  HeldChain chain = {};
  HANDLE files[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  char folder[MAX_PATH + 16] = "";

  bool Take(const Entry& entry, const LogRecords& records) {
    wsprintfA(folder, "%s%s", entry.root, kKeptFolder);
    char named[MAX_PATH];
    if (HoldChain(folder, lstrlenA(entry.drive), &chain) != kChainWhole ||
        JudgeChain(folder, chain, named) != kRightsAdministrators) {
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      const LogRecord* record = KeptRecord(entry, records, kKeptFiles[i]);
      if (!record) return false;
      // Shared with readers only: nobody writes, renames or replaces it while it is used.
      files[i] = CreateFileA(record->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      BY_HANDLE_FILE_INFORMATION info;
      if (files[i] == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(files[i], &info) ||
          IsLinkOpen(files[i], info.dwFileAttributes) || !Unchanged(files[i], *record)) {
        return false;
      }
    }
    return true;
  }

  ~Kept() {
    for (HANDLE file : files) {
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    ReleaseChain(&chain);
  }
};

}  // namespace

bool KeepsEngine(const Entry& entry, const LogRecords& records) {
  return KeptRecord(entry, records, kKeptFiles[0]) && KeptRecord(entry, records, kKeptFiles[1]);
}

PutBackResult PutBack(const Entry& entry, const LogRecords& records, const char* disk1, const char* chosen) {
  if (!KeepsEngine(entry, records)) return PutBackResult::NotKept;
  Kept kept;
  if (!kept.Take(entry, records)) return PutBackResult::NoEngine;
  char engine[MAX_PATH + 32];
  wsprintfA(engine, "%sINSTENG.DLL", kept.folder);
  // Its own folder first for what it imports: the administrators' folder it lies in.
  HMODULE module = LoadLibraryExA(engine, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return PutBackResult::NoEngine;
  auto initialize = reinterpret_cast<InitializeFunction>(GetProcAddress(module, "SETUPINITIALIZE"));
  auto verify = reinterpret_cast<ModeFunction>(GetProcAddress(module, "SETVERIFYMODE"));
  auto logFile = reinterpret_cast<PathFunction>(GetProcAddress(module, "SETLOGFILE"));
  auto queue = reinterpret_cast<QueueFunction>(GetProcAddress(module, "ADDSECTIONTOCOPYLIST"));
  auto repair = reinterpret_cast<RepairFunction>(GetProcAddress(module, "REPAIRSETUP"));
  PutBackResult result = PutBackResult::NoEngine;
  if (initialize && verify && logFile && queue && repair &&
      initialize(static_cast<short>(Language), disk1, kept.folder)) {
    verify(1);
    logFile(entry.log);
    for (int i = 0; i < records.count; ++i) {
      if (records.items[i].kind == kSection) queue(records.items[i].section, records.items[i].path);
    }
    const short done = repair(nullptr, chosen);
    result = done == 1 ? PutBackResult::Done : done == 2 ? PutBackResult::Partly : PutBackResult::Stopped;
  }
  FreeLibrary(module);
  return result;
}
