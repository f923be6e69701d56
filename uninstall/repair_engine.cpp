#include "repair_engine.h"

#include <windows.h>

#include "changewindow.h"
#include "infproduct.h"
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
using ChangeFunction = short(WINAPI*)(HWND, const char*);
using SizeFunction = long(WINAPI*)(const char*);
using ItemFunction = void(WINAPI*)(const char*, const char*, const char*, const char*);
using GroupFunction = void(WINAPI*)(const char*);
using PlainItemFunction = void(WINAPI*)(const char*, const char*);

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

namespace {

// `first` then `second` into `out` (MAX_PATH + 1 bytes); false, `out` empty, when the
// path would be too long for a file name (the script's paths are its own, of any length).
bool Joined(char* out, const char* first, const char* second, const char* third = "") {
  out[0] = '\0';
  if (lstrlenA(first) + lstrlenA(second) + lstrlenA(third) >= MAX_PATH) return false;
  wsprintfA(out, "%s%s%s", first, second, third);
  return true;
}

// The kept engine's calls a change makes.
struct ChangeCalls {
  InitializeFunction initialize;
  ModeFunction verify;
  PathFunction logFile;
  QueueFunction queue;
  SizeFunction size;
  ChangeFunction change;
  ItemFunction item;
  GroupFunction group;
  PlainItemFunction plainItem;
  bool Find(HMODULE module) {
    initialize = reinterpret_cast<InitializeFunction>(GetProcAddress(module, "SETUPINITIALIZE"));
    verify = reinterpret_cast<ModeFunction>(GetProcAddress(module, "SETVERIFYMODE"));
    logFile = reinterpret_cast<PathFunction>(GetProcAddress(module, "SETLOGFILE"));
    queue = reinterpret_cast<QueueFunction>(GetProcAddress(module, "ADDSECTIONTOCOPYLIST"));
    size = reinterpret_cast<SizeFunction>(GetProcAddress(module, "GETSECTIONSIZE"));
    change = reinterpret_cast<ChangeFunction>(GetProcAddress(module, "CHANGESETUP"));
    item = reinterpret_cast<ItemFunction>(GetProcAddress(module, "ADDITEMTOPROGMAN"));
    group = reinterpret_cast<GroupFunction>(GetProcAddress(module, "ADDPROGMANGROUP"));
    plainItem = reinterpret_cast<PlainItemFunction>(GetProcAddress(module, "ADDPROGMANITEM"));
    return initialize && verify && logFile && queue && size && change && item && group && plainItem;
  }
};

// The product file's sections of the kept script, read through the handle that checked it.
bool ReadKeptProduct(HANDLE script, InfProduct* product) {
  const DWORD size = GetFileSize(script, nullptr);
  if (size == INVALID_FILE_SIZE || size > kLogLimit) return false;
  char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + 1));
  DWORD got = 0;
  const bool read = text && SetFilePointer(script, 0, nullptr, FILE_BEGIN) == 0 && ReadFile(script, text, size, &got, nullptr) &&
                    got == size && ReadInfProduct(text, size, product);
  if (text) HeapFree(GetProcessHeap(), 0, text);
  return read;
}

// Section names are compared as the script's reader compares them: ASCII letters in any case.
bool SameSection(const char* a, const char* b) { return lstrlenA(a) == lstrlenA(b) && SameAsciiNoCase(a, b, lstrlenA(a)); }

// The log's section `section`, or null.
const LogRecord* SectionOf(const LogRecords& records, const char* section) {
  for (int i = 0; i < records.count; ++i) {
    if (records.items[i].kind == kSection && SameSection(records.items[i].section, section)) return &records.items[i];
  }
  return nullptr;
}

// The section under which the log has `path` as installed, or null.
const LogRecord* OwnerOf(const LogRecords& records, const char* path) {
  const LogRecord* section = nullptr;
  for (int i = 0; i < records.count; ++i) {
    const LogRecord& record = records.items[i];
    if (record.kind == kSection) section = &record;
    if ((record.kind == kInstalled || record.kind == kKept) && !ComparePaths(record.path, path)) return section;
  }
  return nullptr;
}

// Whether the log's `section` is a component the change removes (`added` false) or adds.
bool Changes(const ChangeRows& rows, const InfProduct& product, const LogRecord* section, bool added) {
  for (int c = 0; section && c < rows.count; ++c) {
    if (rows.wanted[c] == added && rows.installed[c] != added && SameSection(product.component[c].section, section->section)) {
      return true;
    }
  }
  return false;
}

// The Start-menu items of the files of the components removed: the entry's group, the
// item's title, ".lnk"; each ended by a NUL, the list by another.
void ItemsOfRemoved(const Entry& entry, const LogRecords& records, const InfProduct& product, const ChangeRows& rows,
                    char* links, int size) {
  int at = 0;
  for (int i = 0; entry.group[0] && i < product.icons; ++i) {
    char path[MAX_PATH + 1], link[MAX_PATH + 1];
    if (!Joined(path, entry.root, product.icon[i].file) ||
        !Joined(link, entry.group, InLanguage(product.icon[i].title, Language), ".lnk") ||
        !Changes(rows, product, OwnerOf(records, path), false) || at + lstrlenA(link) + 2 > size) {
      continue;
    }
    lstrcpyA(links + at, link);
    at += lstrlenA(link) + 1;
  }
  links[at] = '\0';
}

// The added files' Start-menu items, as the setup makes them, when the installation has
// its group (its icons were wanted): the log, read again, says which files are the
// added components' now.
void MakeItemsOfAdded(const Entry& entry, const HeldChain& held, const InfProduct& product, const ChangeRows& rows,
                      const ChangeCalls& calls) {
  LogRecords now;
  if (!entry.group[0] || !ReadLog(entry, held, &now)) return;
  for (int i = 0; i < product.icons; ++i) {
    const InfProductIcon& icon = product.icon[i];
    char path[MAX_PATH + 1], shown[MAX_PATH + 1];
    const LogRecord* section = Joined(path, entry.root, icon.file) ? OwnerOf(now, path) : nullptr;
    if (!Changes(rows, product, section, true) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) continue;
    // The .CHM stands in for the help file where Windows has no WinHelp viewer.
    const bool chm = icon.htmlHelp[0] && Joined(shown, entry.root, icon.htmlHelp) && LOBYTE(LOWORD(GetVersion())) >= 6 && GetFileAttributesA(shown) != INVALID_FILE_ATTRIBUTES;
    const char* target = chm ? shown : path;
    const char* group = InLanguage(icon.group, Language);
    if (icon.description[0][0]) {
      calls.item(group, target, InLanguage(icon.title, Language), InLanguage(icon.description, Language));
    } else {
      calls.group(group);
      calls.plainItem(target, InLanguage(icon.title, Language));
    }
  }
  FreeLogRecords(&now);
}

}  // namespace

ChangeResult OfferChange(const Entry& entry, const HeldChain& held, const LogRecords& records,
                         bool (*findDisk1)(const Entry&, char*)) {
  Kept kept;
  HMODULE module = KeepsEngine(entry, records) ? LoadKept(entry, records, &kept) : nullptr;
  if (!module) return ChangeResult::NotOffered;
  static InfProduct product;
  static ChangeRows rows;
  ChangeCalls calls;
  const short language = static_cast<short>(Language);
  // Without the disks first: a change that only removes needs none, and the entry's
  // InstallSource then stays as it is.
  if (!calls.Find(module) || !ReadKeptProduct(kept.files[1], &product) || product.components == 0 ||
      !calls.initialize(language, "", kept.folder)) {
    FreeLibrary(module);
    return ChangeResult::NotOffered;
  }
  rows.count = product.components < kChangeRows ? product.components : kChangeRows;
  lstrcpynA(rows.drive, entry.drive, sizeof rows.drive);
  bool adds = false;
  for (int c = 0; c < rows.count; ++c) {
    const InfProductComponent& component = product.component[c];
    const char* description = InLanguage(component.description, Language);
    rows.description[c] = description[0] ? description : component.section;
    rows.sizeK[c] = calls.size(component.section);
    rows.installed[c] = SectionOf(records, component.section) != nullptr;
  }
  ChangeResult result = ChangeResult::Cancelled;
  const ChangeAnswer answer = AskChange(&rows);
  for (int c = 0; c < rows.count; ++c) adds = adds || (rows.wanted[c] && !rows.installed[c]);
  char disk1[MAX_PATH + 1] = "";
  if (answer == ChangeAnswer::Repair) {
    result = ChangeResult::Repair;
  } else if (answer == ChangeAnswer::Change && (!adds || (findDisk1(entry, disk1) && calls.initialize(language, disk1, kept.folder)))) {
    calls.logFile(entry.log);
    calls.verify(1);
    // Each component where the log has it, else where the product puts it; a section of
    // the log that is no component of the product stays as it is.
    for (int c = 0; c < rows.count; ++c) {
      const LogRecord* section = SectionOf(records, product.component[c].section);
      char target[MAX_PATH + 1];
      const bool placed = section || Joined(target, entry.root, product.component[c].folder);
      if (rows.wanted[c] && placed) calls.queue(product.component[c].section, section ? section->path : target);
    }
    for (int i = 0; i < records.count; ++i) {
      const LogRecord& record = records.items[i];
      bool component = SameSection(record.section, "Uninstall");
      for (int c = 0; c < product.components; ++c) component = component || SameSection(record.section, product.component[c].section);
      if (record.kind == kSection && !component) calls.queue(record.section, record.path);
    }
    static char links[16384];
    ItemsOfRemoved(entry, records, product, rows, links, sizeof links);
    const short done = calls.change(nullptr, links);
    if (done == 1) MakeItemsOfAdded(entry, held, product, rows, calls);
    result = done == 1 ? ChangeResult::Changed : done == 3 ? ChangeResult::Stopped : ChangeResult::Unfinished;
  }
  FreeLibrary(module);
  return result;
}
