// What UNINSTAL.EXE reads from SETUP.LOG (docs/setup-log.md, docs/uninstall.md), plain C
// style like SETUP: no C++ run time, so the program stays small.
//
// The lines are read by the record's grammar (setuprecord.h), which every program shares.
// The log lies in a folder other users may be able to write, and the uninstaller runs
// elevated: no line is trusted. A file or folder line is kept only when its path is
// canonical (a drive letter, a colon, a backslash, then bare names: no "..", ".", UNC,
// "\\?\", stream form or device name) and lies inside the installation's folder (a folder line may
// also name a folder that leads to it); a group line only when it names the product's
// Start-menu group (the one its entry in Add/Remove Programs gives), a shortcut line
// only when it lies directly in that group and ends in ".lnk". Everything else is left
// alone.
#pragma once
#include <windows.h>

#include "sha256.h"

// kInstalled: the vendor's bytes as installed (COPIED); kBeside: a version's file put
// beside a kept one (BESIDE): removed as installed, not repaired; kKept: a file that is
// not the vendor's (the user's, one kept as newer, one not installed): left alone;
// kEngine: a file of the setup engine the installation keeps for its repairs (ENGINE);
// kSection: a section the copy installed (SECTION), its name in `section` and its
// folder, with its backslash, in `path`.
enum LogKind { kInstalled, kBeside, kKept, kShortcut, kFolder, kGroup, kEngine, kSection };

constexpr int kLongestSectionName = 63;

struct LogRecord {
  LogKind kind;
  DWORD size;
  DWORD crc;
  bool hashed;  // `sha` holds the SHA-256 of the installed bytes (logs of form 2 on)
  bool timed;   // `time` holds the last-write time the engine gave the file (form 3)
  unsigned long long time;
  unsigned char sha[kSha256Bytes];
  char section[kLongestSectionName + 1];
  char path[MAX_PATH];
};

struct LogRecords {
  LogRecord* items;
  int count;
  int capacity;
};

// Reads the lines of `text` (the log, `length` bytes) for the installation in `root`
// (canonical, with its trailing backslash) and its Start-menu group `group` (with its
// backslash; empty for none). Every form the engine wrote (1, 2 and 3). False when it
// is no SETUP.LOG (no LOG line) or memory runs out; `records` is then empty.
bool ReadLogRecords(const char* text, DWORD length, const char* root, const char* group, LogRecords* records);
void FreeLogRecords(LogRecords* records);

// Paths are compared ordinally with ASCII case folding only: bytes from 0x80 up must
// match exactly (a linguistic comparison takes "\xDF" for "ss" and ignores a soft hyphen,
// which would let a path outside pass as inside).
char UpperAscii(char c);
bool SameAsciiNoCase(const char* a, const char* b, int length);
// The order of two paths so compared (negative, 0, positive), for sorting and searching.
int ComparePaths(const char* a, const char* b);

// The folder of `path` (up to its last backslash, kept) into `out` (MAX_PATH).
void FolderOf(const char* path, char* out);

// Whether `path` is canonical and lies directly in `folder` (with its backslash).
bool IsDirectlyIn(const char* path, const char* folder);

// Whether `path` is canonical and lies inside `root` (with its backslash), or is it
// without the backslash when `orRoot`.
bool IsInside(const char* path, const char* root, bool orRoot);
