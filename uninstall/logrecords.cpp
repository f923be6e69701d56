#include "logrecords.h"

#include "pathchars.h"

namespace {

bool IsBareNameChar(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '/' && c != ':' && c != '*' && c != '?' &&
         c != '"' && c != '<' && c != '>' && c != '|';
}

// "X:\" then bare names, none ".", ".." or ending in a dot or blank.
bool IsCanonical(const char* path) {
  if (!((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) || path[1] != ':' ||
      path[2] != '\\') {
    return false;
  }
  const char* part = path + 3;
  for (;;) {
    const char* end = part;
    while (*end && *end != '\\') {
      if (CharBytes(end, 0) == 2) {
        end += 2;  // a two-byte character, whatever its second byte
        continue;
      }
      if (!IsBareNameChar(*end)) return false;
      ++end;
    }
    if (end == part || end[-1] == '.' || end[-1] == ' ') return false;  // also "." and ".."
    if (!*end) return true;
    part = end + 1;
  }
}

bool StartsWithNoCase(const char* text, const char* start) {
  const int length = lstrlenA(start);
  return lstrlenA(text) >= length && SameAsciiNoCase(text, start, length);
}

bool SameNoCase(const char* a, const char* b) { return ComparePaths(a, b) == 0; }

bool ParseNumber(const char* text, int length, int base, DWORD* out) {
  DWORD value = 0;
  if (length < 1 || length > 10) return false;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    const unsigned long long next = static_cast<unsigned long long>(value) * base + digit;
    if (next > 0xFFFFFFFFull) return false;
    value = static_cast<DWORD>(next);
  }
  *out = value;
  return true;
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

constexpr int kMostFields = 5;

// Splits a line (no CR LF) at its TABs: up to 5 fields, their starts and lengths.
int Fields(const char* line, int length, const char* starts[kMostFields], int lengths[kMostFields]) {
  int count = 0, start = 0;
  for (int i = 0; i <= length && count < kMostFields; ++i) {
    if (i == length || line[i] == '\t') {
      starts[count] = line + start;
      lengths[count++] = i - start;
      start = i + 1;
    }
  }
  return count;
}

bool FieldIs(const char* start, int length, const char* word) {
  for (int i = 0; i < length; ++i) {
    if (start[i] != word[i] || !word[i]) return false;
  }
  return !word[length];
}

bool IsFileAction(const char* start, int length) {
  return FieldIs(start, length, "COPIED") || FieldIs(start, length, "KEPTNEWER") ||
         FieldIs(start, length, "SKIPPED") || FieldIs(start, length, "FAILED") || FieldIs(start, length, "ROLLEDBACK");
}

// Size, CRC-32 and, in a line of five fields, the SHA-256 ("-": none); false when
// malformed.
bool ReadSums(const char* const* f, const int* n, int count, LogRecord* record) {
  if (!ParseNumber(f[1], n[1], 10, &record->size) || n[2] != 8 || !ParseNumber(f[2], n[2], 16, &record->crc)) {
    return false;
  }
  if (count == 4 || FieldIs(f[3], n[3], "-")) return true;
  record->hashed = Sha256Parse(f[3], n[3], record->sha);
  return record->hashed;
}

// The kind of a line and what it holds; false for a line that is none of the log's.
bool Parse(const char* const* f, const int* n, int count, int form, LogRecord* record) {
  const int sums = form == 2 ? 5 : 4;  // the fields of a file line
  if (count == sums && IsFileAction(f[0], n[0])) {
    const bool copied = FieldIs(f[0], n[0], "COPIED");
    record->kind = copied ? kInstalled : kKept;
    return !copied || ReadSums(f, n, count, record);
  }
  if (count == 5 && form == 2 && FieldIs(f[0], n[0], "ENGINE")) {
    record->kind = kEngine;
    return ReadSums(f, n, count, record) && record->hashed;
  }
  if (count == 4 && FieldIs(f[0], n[0], "SHORTCUT")) {
    record->kind = kShortcut;
    return ReadSums(f, n, count, record);
  }
  if (count == 3 && FieldIs(f[0], n[0], "SECTION")) {
    if (n[1] < 1 || n[1] > kLongestSectionName) return false;
    for (int i = 0; i < n[1]; ++i) {
      if (static_cast<unsigned char>(f[1][i]) < 0x20) return false;
    }
    record->kind = kSection;
    lstrcpynA(record->section, f[1], n[1] + 1);
    return true;
  }
  if (count == 2 && FieldIs(f[0], n[0], "FOLDER")) record->kind = kFolder;
  else if (count == 2 && FieldIs(f[0], n[0], "GROUP")) record->kind = kGroup;
  else return false;
  return true;
}

// One line; false only when memory ran out. `form` is the log's (0 before its LOG
// line: only that line counts then).
bool ReadLine(const char* line, int length, const char* root, const char* group, LogRecords* records, int* form) {
  const char* f[kMostFields];
  int n[kMostFields];
  const int count = Fields(line, length, f, n);
  if (count == 2 && FieldIs(f[0], n[0], "LOG") && (FieldIs(f[1], n[1], "1") || FieldIs(f[1], n[1], "2"))) {
    *form = f[1][0] - '0';
  }
  LogRecord record = {};
  const int pathField = count - 1;
  if (count < 2 || n[pathField] >= MAX_PATH || !*form) return true;
  lstrcpynA(record.path, f[pathField], n[pathField] + 1);
  if (!Parse(f, n, count, *form, &record)) return true;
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

namespace {

// Up to `length` bytes (or to the end, when -1) in ASCII capitals, character by
// character: the second byte of a two-byte character is compared as it is (in code
// page 932 "\x83\x41" and "\x83\x61" are two katakana, not one in two cases).
int CompareNoCase(const char* a, const char* b, int length) {
  for (int i = 0; length < 0 || i < length; ++i) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(a[i])) && a[i + 1] && (length < 0 || i + 1 < length);
    const unsigned char x = UpperAscii(a[i]), y = UpperAscii(b[i]);
    if (x != y || !x) return x - y;
    if (pair) {
      ++i;
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    }
  }
  return 0;
}

}  // namespace

bool SameAsciiNoCase(const char* a, const char* b, int length) { return CompareNoCase(a, b, length) == 0; }

int ComparePaths(const char* a, const char* b) { return CompareNoCase(a, b, -1); }

bool IsDirectlyIn(const char* path, const char* folder) {
  char parent[MAX_PATH];
  FolderOf(path, parent);
  return IsCanonical(path) && SameNoCase(parent, folder);
}

bool IsInside(const char* path, const char* root, bool orRoot) {
  if (!IsCanonical(path)) return false;
  const int rootLength = lstrlenA(root);
  if (orRoot && lstrlenA(path) == rootLength - 1 && SameAsciiNoCase(path, root, rootLength - 1)) {
    return true;
  }
  return lstrlenA(path) > rootLength && StartsWithNoCase(path, root);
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
