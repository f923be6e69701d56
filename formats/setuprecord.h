// SETUP.LOG's grammar (docs/setup-log.md): one line at a time, read and written the same
// way by the engine, its Start-menu icons, the repair and the uninstaller. Plain C style
// (no C++ strings, no allocation): the uninstaller carries no C++ run time.
//
// A log lies in a folder other users may be able to write and is read by elevated
// programs: a line is taken only when it has exactly the shape the engine writes, and a
// path only when IsInstallationPath says it is one of the installation's.
//
// Each file's line says what the installation knows of the file, its state:
// - kVendor (COPIED): the vendor's bytes as installed, with their SHA-256, size and the
//   last-write time the engine gave the file;
// - kUser (USER): a file the user changed, kept by an update as it was, with the hash
//   it had when it was kept; never replaced, repaired or removed by the setup;
// - kBeside (BESIDE): a version's file put beside a kept one as NAME.NEW, with its own
//   hash and time; it belongs to that file and goes or is refreshed with it;
// - kKeptNewer, kSkipped, kFailed, kRolledBack: what a run found or did; the file there
//   (if any) is not the vendor's as installed.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "sha256.h"

enum RecordKind {
  kRecordNone,  // no line of the log's (or one that is malformed)
  kRecordVendor,
  kRecordUser,
  kRecordBeside,
  kRecordKeptNewer,
  kRecordSkipped,
  kRecordFailed,
  kRecordRolledBack,
  kRecordEngine,    // a file of the setup the installation keeps for its repairs
  kRecordShortcut,  // size, CRC-32 and path of a shortcut the installation made
  kRecordFolder,    // a folder the installation made
  kRecordGroup,     // the Start-menu group the installation made
  kRecordSection,   // a section the copy installed: its name, then its folder
  kRecordForm,      // LOG: the form of the lines that follow (in `size`)
  kRecordResult,    // how the run ended: the word in `text`
  kRecordEarlier,   // the lines up to the next SECTION came from an earlier installation
  kRecordRecovered, // the journal of a killed run, undone or finished first
  kRecordIgnored,   // a line of that journal left alone
  kRecordComment,   // "; PRODUCT setup log": the text after "; "
};

// The form this module writes; it reads 1 (no SHA-256, no time), 2 (no time) and 3.
constexpr int kRecordFormNow = 3;

constexpr int kRecordLongestSection = 63;

struct RecordLine {
  RecordKind kind;
  uint64_t size;
  uint32_t crc;
  bool hashed;    // `sha` holds the file's SHA-256
  bool timed;     // `time` holds its last-write time (FILETIME units, UTC)
  uint64_t time;
  unsigned char sha[kSha256Bytes];
  // The path (or the section's name, the form's digit, the result's word): into the line.
  const char* text;
  int textLength;
  // A section's folder, with its backslash: into the line.
  const char* target;
  int targetLength;
};

// Whether the kind is one of a file line (with size, CRC-32, hash, time and path).
bool IsFileRecord(RecordKind kind);

// The line `line` (`length` bytes, no CR LF) of a log of form `form` (0 before its LOG
// line: only that line is taken then). False, with `out->kind` kRecordNone, when it is
// none of the lines that form has.
bool ParseRecordLine(const char* line, int length, int form, RecordLine* out);

// The line of `record` in the form written now, CR LF included, NUL-terminated, into
// `out` (`size` bytes); its length, or 0 when it does not fit or the kind has no line of
// its own (kRecordNone). A file line's `text` is its path.
int FormatRecordLine(const RecordLine& record, char* out, int size);

// The action word of a kind ("COPIED", "USER", ...), or "" for none.
const char* RecordWord(RecordKind kind);

// Whether `path` (`length` bytes) is canonical (a drive letter, a colon, a backslash,
// then bare file names: no "..", ".", UNC or "\\?\" form, stream, device name, reserved
// character, trailing dot or blank, empty name) and lies inside `root` (canonical, with
// its backslash), compared ordinally with ASCII case folding only; `root` itself without
// its backslash counts when `orRoot`.
bool IsInstallationPath(const char* path, int length, const char* root, bool orRoot);

// Whether `path` is canonical as IsInstallationPath has it (anywhere).
bool IsCanonicalRecordPath(const char* path, int length);

// The order of two paths as the log compares them (ASCII case folding only: bytes from
// 0x80 up must match exactly; a linguistic comparison takes "\xDF" for "ss"); `length`
// -1 for the whole of both, else at most that many bytes.
int CompareRecordPaths(const char* a, const char* b, int length);
