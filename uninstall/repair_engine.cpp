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
using RecoverFunction = short(WINAPI*)(HWND, const char*, short);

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

  // `count` the kept files to take: both, or the engine alone.
  bool Take(const Entry& entry, const LogRecords& records, int count = 2) {
    wsprintfA(folder, "%s%s", entry.root, kKeptFolder);
    char named[MAX_PATH];
    if (HoldChain(folder, lstrlenA(entry.drive), &chain) != kChainWhole ||
        JudgeChain(folder, chain, named) != kRightsAdministrators) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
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

// The kept engine loaded from its held folder, with `kept` taken; null when it cannot be.
HMODULE LoadKept(const Entry& entry, const LogRecords& records, Kept* kept) {
  if (!KeepsEngine(entry, records) || !kept->Take(entry, records)) return nullptr;
  char engine[MAX_PATH + 32];
  wsprintfA(engine, "%sINSTENG.DLL", kept->folder);
  // Its own folder first for what it imports: the administrators' folder it lies in.
  return LoadLibraryExA(engine, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool ReadLog(const Entry& entry, const HeldChain& held, LogRecords* records) {
  *records = LogRecords();
  DWORD length = 0;
  char* text = held.reached == lstrlenA(entry.root) ? ReadWhole(entry.log, kLogLimit, &length) : nullptr;
  const bool read = text && ReadLogRecords(text, length, entry.root, entry.group, records);
  if (text) HeapFree(GetProcessHeap(), 0, text);
  return read;
}

// The kept engine's bytes, read through the handle that checked them and holds the file
// closed to writers, written as a new file beside this program (its copy in the
// administrators' own folder, where it runs); `copy` its path.
bool CopyKeptEngine(const Entry& entry, const LogRecords& records, char* copy) {
  // The engine alone: a run killed as it kept its script may have set that one aside.
  Kept kept;
  if (!KeepsEngine(entry, records) || !kept.Take(entry, records, 1)) return false;
  const DWORD size = GetFileSize(kept.files[0], nullptr);
  char* bytes = size != INVALID_FILE_SIZE ? static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + 1)) : nullptr;
  DWORD got = 0;
  const bool read = bytes && SetFilePointer(kept.files[0], 0, nullptr, FILE_BEGIN) == 0 &&
                    ReadFile(kept.files[0], bytes, size, &got, nullptr) && got == size;
  char self[MAX_PATH], folder[MAX_PATH];
  bool written = false;
  if (read && GetModuleFileNameA(nullptr, self, MAX_PATH)) {
    FolderOf(self, folder);
    for (DWORD attempt = 0; attempt < 32 && !written; ++attempt) {
      wsprintfA(copy, "%s~LE%04X.DLL", folder, (GetTickCount() + attempt * 7919) & 0xFFFF);
      HANDLE out = CreateFileA(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE) continue;
      DWORD put = 0;
      written = WriteFile(out, bytes, size, &put, nullptr) && put == size;
      if (!CloseHandle(out) || !written) {
        written = false;
        DeleteFileA(copy);
        break;
      }
    }
  }
  if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
  return written;
}

bool JournalLeft(const Entry& entry) {
  char journal[MAX_PATH + 16];
  wsprintfA(journal, "%s~SETUP.JNL", entry.root);
  if (GetFileAttributesA(journal) != INVALID_FILE_ATTRIBUTES) return true;
  // (One that cannot be looked at counts as left.)
  return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
}

}  // namespace

LogRead ReadFinishedLog(const Entry& entry, const HeldChain& held, LogRecords* records) {
  const bool read = ReadLog(entry, held, records);
  if (!JournalLeft(entry)) return read ? LogRead::Read : LogRead::Unreadable;
  bool finished = false;
  char copy[MAX_PATH + 16];
  // A copy, not the kept file: the run's undo may have to put an earlier engine there.
  // (Killed between the two moves that put a new log or kept engine in place, the run
  // left none to go by: the setup, run again, finishes it.)
  if (read && CopyKeptEngine(entry, *records, copy)) {
    LetFirstProcessGo();
    if (HMODULE module = LoadLibraryExA(copy, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
      auto recover = reinterpret_cast<RecoverFunction>(GetProcAddress(module, "RECOVERSETUP"));
      finished = recover && recover(nullptr, entry.root, static_cast<short>(Language)) == 1;
      FreeLibrary(module);
    }
    DeleteFileA(copy);
  }
  FreeLogRecords(records);
  if (finished && ReadLog(entry, held, records)) return LogRead::Read;
  if (finished) return LogRead::Unreadable;
  char text[1200];
  wsprintfA(text, Tr("A setup of %s was stopped before it ended, and the setup engine this installation keeps cannot "
                     "finish it. Run the setup of %s again; then it can be removed or repaired.",
                     "Une installation de %s a \xE9t\xE9 arr\xEAt\xE9" "e avant la fin, et le moteur d'installation "
                     "que garde cette installation ne peut pas la terminer. Relancez l'installation de %s ; elle "
                     "pourra ensuite \xEAtre supprim\xE9" "e ou r\xE9par\xE9" "e."),
            Product, Product);
  Tell(text, MB_OK | MB_ICONSTOP);
  return LogRead::Unfinished;
}

bool KeepsEngine(const Entry& entry, const LogRecords& records) {
  return KeptRecord(entry, records, kKeptFiles[0]) && KeptRecord(entry, records, kKeptFiles[1]);
}

PutBackResult PutBack(const Entry& entry, const LogRecords& records, const char* disk1, const char* chosen) {
  if (!KeepsEngine(entry, records)) return PutBackResult::NotKept;
  Kept kept;
  HMODULE module = LoadKept(entry, records, &kept);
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
