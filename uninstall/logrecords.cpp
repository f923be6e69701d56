#include "logrecords.h"

#include "pathchars.h"
#include "setuprecord.h"

namespace {

bool SameNoCase(const char* a, const char* b) { return ComparePaths(a, b) == 0; }

bool IsCanonical(const char* path) { return IsCanonicalRecordPath(path, lstrlenA(path)); }

bool StartsWithNoCase(const char* text, const char* start) {
  const int length = lstrlenA(start);
  return lstrlenA(text) >= length && SameAsciiNoCase(text, start, length);
}

bool Add(LogRecords* records, const LogRecord& record) {
  if (records->count == records->capacity) {
    const int capacity = records->capacity ? records->capacity * 2 : 64;
    void* grown = records->items
                      ? HeapReAlloc(GetProcessHeap(), 0, records->items, capacity * sizeof(LogRecord))
                      : HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(LogRecord));
    if (!grown) return false;
    records->items = static_cast<LogRecord*>(grown);
    records->capacity = capacity;
  }
  records->items[records->count++] = record;
  return true;
}

// The record's kind as the uninstaller sorts it; false for a line it does not use.
bool KindOf(RecordKind kind, LogKind* out) {
  switch (kind) {
    case kRecordVendor: *out = kInstalled; return true;
    case kRecordBeside: *out = kBeside; return true;
    case kRecordUser:
    case kRecordKeptNewer:
    case kRecordSkipped:
    case kRecordFailed:
    case kRecordRolledBack: *out = kKept; return true;
    case kRecordEngine: *out = kEngine; return true;
    case kRecordShortcut: *out = kShortcut; return true;
    case kRecordFolder: *out = kFolder; return true;
    case kRecordGroup: *out = kGroup; return true;
    case kRecordSection: *out = kSection; return true;
    default: return false;
  }
}

// What the line holds, into `record`; false for a line the uninstaller does not use.
bool Take(const RecordLine& line, LogRecord* record) {
  if (!KindOf(line.kind, &record->kind)) return false;
  const char* path = line.kind == kRecordSection ? line.target : line.text;
  const int pathLength = line.kind == kRecordSection ? line.targetLength : line.textLength;
  if (pathLength >= MAX_PATH) return false;
  lstrcpynA(record->path, path, pathLength + 1);
  if (line.kind == kRecordSection) lstrcpynA(record->section, line.text, line.textLength + 1);
  record->size = static_cast<DWORD>(line.size);
  record->crc = line.crc;
  record->hashed = line.hashed;
  for (int i = 0; line.hashed && i < kSha256Bytes; ++i) record->sha[i] = line.sha[i];
  record->timed = line.timed;
  record->time = line.time;
  return true;
}

// One line; false only when memory ran out. `form` is the log's (0 before its LOG
// line: only that line counts then).
bool ReadLine(const char* line, int length, const char* root, const char* group, LogRecords* records, int* form) {
  RecordLine parsed;
  if (!ParseRecordLine(line, length, *form, &parsed)) return true;
  if (parsed.kind == kRecordForm) *form = static_cast<int>(parsed.size);
  LogRecord record = {};
  if (!Take(parsed, &record)) return true;
  bool allowed;
  switch (record.kind) {
    case kShortcut: {
      const int pathLength = lstrlenA(record.path);
      allowed = group[0] && IsDirectlyIn(record.path, group) && pathLength > 4 &&
                SameNoCase(record.path + pathLength - 4, ".lnk");
      break;
    }
    case kGroup: {
      char withSlash[MAX_PATH + 1];
      wsprintfA(withSlash, "%s\\", record.path);
      allowed = group[0] && IsCanonical(record.path) && SameNoCase(withSlash, group);
      break;
    }
    case kSection: {
      // The installation's folder or one inside it, with its backslash.
      const int pathLength = lstrlenA(record.path);
      char folder[MAX_PATH];
      lstrcpynA(folder, record.path, pathLength);
      allowed = pathLength > 3 && record.path[pathLength - 1] == '\\' && IsInside(folder, root, true);
      break;
    }
    case kFolder: {
      // The folder itself, one inside it, or one that leads to it.
      char withSlash[MAX_PATH + 1];
      wsprintfA(withSlash, "%s\\", record.path);
      allowed = IsInside(record.path, root, true) || (IsCanonical(record.path) && StartsWithNoCase(root, withSlash));
      break;
    }
    default:
      allowed = IsInside(record.path, root, false);
      break;
  }
  return !allowed || Add(records, record);
}

}  // namespace

void FolderOf(const char* path, char* out) {
  lstrcpynA(out, path, MAX_PATH);
  const int slash = LastSeparatorBefore(out, lstrlenA(out));
  if (slash >= 0) out[slash + 1] = '\0';
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiNoCase(const char* a, const char* b, int length) { return CompareRecordPaths(a, b, length) == 0; }

int ComparePaths(const char* a, const char* b) { return CompareRecordPaths(a, b, -1); }

bool IsDirectlyIn(const char* path, const char* folder) {
  char parent[MAX_PATH];
  FolderOf(path, parent);
  return IsCanonical(path) && SameNoCase(parent, folder);
}

bool IsInside(const char* path, const char* root, bool orRoot) {
  return IsInstallationPath(path, lstrlenA(path), root, orRoot);
}

bool ReadLogRecords(const char* text, DWORD length, const char* root, const char* group, LogRecords* records) {
  *records = LogRecords();
  int form = 0;
  bool ok = true;
  DWORD start = 0;
  for (DWORD i = 0; i + 1 < length && ok; ++i) {
    if (text[i] != '\r' || text[i + 1] != '\n') continue;
    ok = ReadLine(text + start, static_cast<int>(i - start), root, group, records, &form);
    start = i + 2;
  }
  if (!ok || !form) {
    FreeLogRecords(records);
    return false;
  }
  return true;
}

void FreeLogRecords(LogRecords* records) {
  if (records->items) HeapFree(GetProcessHeap(), 0, records->items);
  *records = LogRecords();
}
