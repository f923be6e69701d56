#include "logrecords.h"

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

// Splits a line (no CR LF) at its TABs: up to 4 fields, their starts and lengths.
int Fields(const char* line, int length, const char* starts[4], int lengths[4]) {
  int count = 0, start = 0;
  for (int i = 0; i <= length && count < 4; ++i) {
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

// One line; false only when memory ran out.
bool ReadLine(const char* line, int length, const char* root, const char* group, LogRecords* records, bool* isLog) {
  const char* f[4];
  int n[4];
  const int count = Fields(line, length, f, n);
  if (count == 2 && FieldIs(f[0], n[0], "LOG") && FieldIs(f[1], n[1], "1")) *isLog = true;
  LogRecord record = {};
  const int pathField = count - 1;
  if (count < 2 || n[pathField] >= MAX_PATH) return true;
  lstrcpynA(record.path, f[pathField], n[pathField] + 1);
  if (count == 4 && (FieldIs(f[0], n[0], "COPIED") || FieldIs(f[0], n[0], "SHORTCUT"))) {
    record.kind = FieldIs(f[0], n[0], "COPIED") ? kInstalled : kShortcut;
    if (!ParseNumber(f[1], n[1], 10, &record.size) || n[2] != 8 || !ParseNumber(f[2], n[2], 16, &record.crc)) {
      return true;
    }
  } else if (count == 4 && (FieldIs(f[0], n[0], "KEPTNEWER") || FieldIs(f[0], n[0], "SKIPPED") ||
                            FieldIs(f[0], n[0], "FAILED") || FieldIs(f[0], n[0], "ROLLEDBACK"))) {
    record.kind = kKept;
  } else if (count == 2 && FieldIs(f[0], n[0], "FOLDER")) {
    record.kind = kFolder;
  } else if (count == 2 && FieldIs(f[0], n[0], "GROUP")) {
    record.kind = kGroup;
  } else {
    return true;
  }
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
  char* slash = nullptr;
  for (char* c = out; *c; ++c) {
    if (*c == '\\') slash = c;
  }
  if (slash) slash[1] = '\0';
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiNoCase(const char* a, const char* b, int length) {
  for (int i = 0; i < length; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

int ComparePaths(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = UpperAscii(*a), y = UpperAscii(*b);
    if (x != y || !x) return x - y;
  }
}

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
  bool isLog = false, ok = true;
  DWORD start = 0;
  for (DWORD i = 0; i + 1 < length && ok; ++i) {
    if (text[i] != '\r' || text[i + 1] != '\n') continue;
    ok = ReadLine(text + start, static_cast<int>(i - start), root, group, records, &isLog);
    start = i + 2;
  }
  if (!ok || !isLog) {
    FreeLogRecords(records);
    return false;
  }
  return true;
}

void FreeLogRecords(LogRecords* records) {
  if (records->items) HeapFree(GetProcessHeap(), 0, records->items);
  *records = LogRecords();
}
