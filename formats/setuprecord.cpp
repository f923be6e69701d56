/*
 * Turns lines of the installation log into RecordLine values and back, and judges and compares the
 * paths recorded in them. ParseRecordLine splits a line at its TABs, finds the kind by its word
 * and lets FileLine or OtherLine check the fields; FormatRecordLine takes its words from the same
 * table. A parsed record points into the caller's line instead of copying it, so that line must
 * outlive the record.
 */
#include "setuprecord.h"

#include <string.h>

#include "crc32.h"
#include "filenames.h"
#include "pathchars.h"

namespace {

struct Word {
  RecordKind kind;
  const char* word;
};

// Read in both directions, word to kind and kind to word, so a kind and its word belong here once.
// Comments have no word and are handled apart.
constexpr Word kWords[] = {
    {kRecordVendor, "COPIED"},     {kRecordUser, "USER"},         {kRecordBeside, "BESIDE"},
    {kRecordKeptNewer, "KEPTNEWER"}, {kRecordSkipped, "SKIPPED"},   {kRecordFailed, "FAILED"},
    {kRecordRolledBack, "ROLLEDBACK"}, {kRecordEngine, "ENGINE"},   {kRecordShortcut, "SHORTCUT"},
    {kRecordFolder, "FOLDER"},     {kRecordGroup, "GROUP"},       {kRecordSection, "SECTION"},
    {kRecordForm, "LOG"},          {kRecordResult, "RESULT"},     {kRecordEarlier, "EARLIER"},
    {kRecordRecovered, "RECOVERED"}, {kRecordIgnored, "IGNORED"},
};

// The longest line, a file's in form 3, has word, size, CRC, hash, time and path.
constexpr int kMostFields = 6;
// The Windows limit MAX_PATH, 260, less the closing NUL.
constexpr int kLongestPath = 259;

bool Is(const char* start, int length, const char* word) {
  return static_cast<int>(strlen(word)) == length && memcmp(start, word, length) == 0;
}

// Splits a line at its TABs; more than kMostFields fields count as kMostFields + 1.
int Fields(const char* line, int length, const char* starts[kMostFields], int lengths[kMostFields]) {
  int count = 0, start = 0;
  // Runs one step past the last character to close the last field; an empty line therefore gives
  // one empty field.
  for (int i = 0; i <= length; ++i) {
    if (i < length && line[i] != '\t') continue;
    // Returns before a seventh field could be written past the arrays.
    if (count == kMostFields) return kMostFields + 1;
    starts[count] = line + start;
    lengths[count++] = i - start;
    start = i + 1;
  }
  return count;
}

// `most` bounds the digits so that the value cannot overflow: the callers allow 10 decimal or 16
// hexadecimal ones. Small hexadecimal letters are refused.
bool Number(const char* text, int length, int base, int most, uint64_t* out) {
  if (length < 1 || length > most) return false;
  uint64_t value = 0;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * base + digit;
  }
  *out = value;
  return true;
}

// Size (decimal, at most 4 GiB - 1 as the uninstaller counts) and CRC-32 (8 capital
// hexadecimal digits, the script's form).
bool Sums(const char* const* f, const int* n, RecordLine* out) {
  uint64_t crc = 0;
  // Ten digits reach 9999999999, beyond 32 bits, hence the separate limit on the size.
  if (!Number(f[1], n[1], 10, 10, &out->size) || out->size > 0xFFFFFFFFull || n[2] != 8 ||
      !Number(f[2], n[2], 16, 8, &crc)) {
    return false;
  }
  out->crc = static_cast<uint32_t>(crc);
  return true;
}

// "-" stands for no hash: the field is good, but `hashed` stays false.
bool Hash(const char* text, int length, RecordLine* out) {
  if (Is(text, length, "-")) return true;
  out->hashed = Sha256Parse(text, static_cast<size_t>(length), out->sha);
  return out->hashed;
}

bool Time(const char* text, int length, RecordLine* out) {
  if (Is(text, length, "-")) return true;
  out->timed = length == 16 && Number(text, length, 16, 16, &out->time);
  return out->timed;
}

void Text(RecordLine* out, const char* start, int length) {
  out->text = start;
  out->textLength = length;
}

bool FileLine(const char* const* f, const int* n, int count, int form, RecordLine* out) {
  // Form 1 has word, size, CRC and path; form 2 puts the hash before the path, and form 3 the time
  // after the hash. The path is last in each, so it is found at count - 1.
  const int fields = form == 1 ? 4 : form == 2 ? 5 : 6;
  const bool newKind = out->kind == kRecordUser || out->kind == kRecordBeside;
  // USER and BESIDE lines exist from form 3 on, ENGINE lines from form 2 on.
  if (count != fields || (newKind && form < 3) || (out->kind == kRecordEngine && form < 2)) return false;
  if (!Sums(f, n, out) || n[count - 1] > kLongestPath) return false;
  if (form >= 2 && !Hash(f[3], n[3], out)) return false;
  if (form == 3 && !Time(f[4], n[4], out)) return false;
  // What the setup keeps, and every state this form brought, is known by its hash (an
  // installed file's line carried from a log of the first form has none).
  const bool needsHash = out->kind == kRecordEngine || newKind;
  if (needsHash && !out->hashed) return false;
  Text(out, f[count - 1], n[count - 1]);
  return true;
}

bool OtherLine(const char* const* f, const int* n, int count, RecordLine* out) {
  switch (out->kind) {
    case kRecordShortcut:
      if (count != 4 || !Sums(f, n, out)) return false;
      Text(out, f[3], n[3]);
      return n[3] <= kLongestPath;
    case kRecordSection:
      if (count != 3 || n[1] < 1 || n[1] > kRecordLongestSection || n[2] > kLongestPath) return false;
      for (int i = 0; i < n[1]; ++i) {
        if (static_cast<unsigned char>(f[1][i]) < 0x20) return false;
      }
      Text(out, f[1], n[1]);
      out->target = f[2];
      out->targetLength = n[2];
      return true;
    case kRecordForm:
      if (count != 2 || n[1] != 1 || f[1][0] < '1' || f[1][0] > '0' + kRecordFormNow) return false;
      // For this kind `size` carries the number of the form: LOG, TAB, 1 gives 1.
      out->size = static_cast<uint64_t>(f[1][0] - '0');
      Text(out, f[1], 1);
      return true;
    case kRecordEarlier: return count == 1;
    case kRecordFolder:
    case kRecordGroup:
      if (count != 2 || n[1] > kLongestPath) return false;
      Text(out, f[1], n[1]);
      return true;
    default:  // RESULT, RECOVERED, IGNORED: a word or a text to show
      if (count < 2) return false;
      // Takes everything from the second field to the end of the last, TABs included: with "a" and
      // "bc" after the word, the last starts 2 further on and is 2 long, so the text is the 4
      // characters "a", TAB, "bc".
      Text(out, f[1], n[count - 1] + static_cast<int>(f[count - 1] - f[1]));
      return true;
  }
}

bool IsNameChar(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '/' && c != ':' && c != '*' && c != '?' &&
         c != '"' && c != '<' && c != '>' && c != '|';
}

// Up to `length` bytes (or to the end of both, when -1) in ASCII capitals, character by
// character: the second byte of a two-byte character is compared as it is.
int CompareNoCase(const char* a, const char* b, int length) {
  for (int i = 0; length < 0 || i < length; ++i) {
    // Only `a` is asked for a lead byte: if `b` has another byte here, the comparison ends below
    // before the pair matters.
    const bool pair = IsLeadByte(static_cast<unsigned char>(a[i])) && a[i + 1] && (length < 0 || i + 1 < length);
    const unsigned char x = static_cast<unsigned char>(a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i]);
    // Equal bytes that are NUL end both texts, which gives 0 and stops the loop when `length` is
    // -1.
    if (x != y || !x) return x - y;
    if (pair) {
      ++i;
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    }
  }
  return 0;
}

}  // namespace

// The kinds whose lines carry a hash and a time. SHORTCUT has a size and CRC too but neither of
// those, so it is left out here and handled apart by the parser and the formatter.
bool IsFileRecord(RecordKind kind) {
  return kind == kRecordVendor || kind == kRecordUser || kind == kRecordBeside || kind == kRecordKeptNewer ||
         kind == kRecordSkipped || kind == kRecordFailed || kind == kRecordRolledBack || kind == kRecordEngine;
}

const char* RecordWord(RecordKind kind) {
  for (const Word& each : kWords) {
    if (each.kind == kind) return each.word;
  }
  return "";
}

bool ParseRecordLine(const char* line, int length, int form, RecordLine* out) {
  // An unknown word leaves the kind zero, which the test below takes for kRecordNone.
  memset(out, 0, sizeof *out);
  if (length >= 2 && line[0] == ';' && line[1] == ' ') {
    out->kind = kRecordComment;
    Text(out, line + 2, length - 2);
    return true;
  }
  const char* f[kMostFields];
  int n[kMostFields];
  const int count = Fields(line, length, f, n);
  if (count > kMostFields) return false;
  for (const Word& each : kWords) {
    if (Is(f[0], n[0], each.word)) out->kind = each.kind;
  }
  // With form 0 only the LOG line passes here, as the layout of the others depends on the form.
  const bool ok = out->kind != kRecordNone && (form || out->kind == kRecordForm) &&
                  (IsFileRecord(out->kind) ? FileLine(f, n, count, form, out) : OtherLine(f, n, count, out));
  // A refused line may have filled some members already; the caller gets an empty record instead.
  if (!ok) memset(out, 0, sizeof *out);
  return ok;
}

// Writes file lines in the layout of form 3, whatever form the record was read from. The result is
// the length without the NUL, or 0 when there is nothing to write or no room. The CR LF it adds
// must not be counted in the length given to ParseRecordLine, which does not strip it.
int FormatRecordLine(const RecordLine& record, char* out, int size) {
  char crc[9], sha[kSha256Digits + 1] = "-", time[17] = "-", number[24];
  Crc32Text(record.crc, crc);
  if (record.hashed) Sha256Text(record.sha, sha);
  static const char kHex[] = "0123456789ABCDEF";
  // Highest digit first: the shift goes from 60 down to 0 in steps of 4 bits.
  for (int i = 0; record.timed && i < 16; ++i) time[i] = kHex[(record.time >> (60 - 4 * i)) & 15];
  if (record.timed) time[16] = '\0';
  int digits = 0;
  char reversed[24];
  uint64_t value = record.size;
  // Runs at least once, so that size 0 is written as "0".
  do {
    reversed[digits++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (int i = 0; i < digits; ++i) number[i] = reversed[digits - 1 - i];
  number[digits] = '\0';
  // A file line fills all twelve: word, four values, the path, five TABs and the CR LF. A further
  // field needs larger arrays.
  const char* parts[12];
  int lengths[12];
  int count = 0;
  const auto add = [&](const char* text, int length) {
    parts[count] = text;
    lengths[count++] = length < 0 ? static_cast<int>(strlen(text)) : length;
  };
  add(record.kind == kRecordComment ? "; " : RecordWord(record.kind), -1);
  if (record.kind == kRecordComment) {
    add(record.text, record.textLength);
  } else if (IsFileRecord(record.kind) || record.kind == kRecordShortcut) {
    add("\t", 1), add(number, -1), add("\t", 1), add(crc, -1), add("\t", 1);
    if (record.kind != kRecordShortcut) add(sha, -1), add("\t", 1), add(time, -1), add("\t", 1);
    add(record.text, record.textLength);
  } else if (record.kind == kRecordSection) {
    add("\t", 1), add(record.text, record.textLength), add("\t", 1), add(record.target, record.targetLength);
  } else if (record.kind != kRecordEarlier && record.kind != kRecordNone) {
    // A LOG line is written from `text` too, not from the number in `size`.
    add("\t", 1), add(record.text, record.textLength);
  }
  if (record.kind == kRecordNone) return 0;
  add("\r\n", 2);
  int total = 0;
  for (int i = 0; i < count; ++i) total += lengths[i];
  // The total is known before the first byte is copied, so `out` is left untouched when the line
  // and its NUL do not fit.
  if (total + 1 > size) return 0;
  char* at = out;
  for (int i = 0; i < count; ++i) {
    memcpy(at, parts[i], static_cast<size_t>(lengths[i]));
    at += lengths[i];
  }
  *at = '\0';
  return total;
}

bool IsCanonicalRecordPath(const char* path, int length) {
  // The shortest path is like "C:\A". Setting bit 0x20 makes a capital drive letter small, so one
  // range covers both.
  if (length < 4 || length > kLongestPath || !((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') ||
      path[1] != ':' || path[2] != '\\') {
    return false;
  }
  char name[kLongestPath + 1];
  // `start` may equal `length`: "C:\A\" leaves an empty last name, which is refused below.
  for (int start = 3; start <= length;) {
    int end = start;
    while (end < length && path[end] != '\\') {
      // The second byte of a two-byte character can be a "\", so both bytes are stepped over
      // together.
      const bool pair = IsLeadByte(static_cast<unsigned char>(path[end])) && end + 1 < length;
      if (!pair && !IsNameChar(path[end])) return false;
      end += pair ? 2 : 1;
    }
    if (end > length) return false;
    memcpy(name, path + start, static_cast<size_t>(end - start));
    name[end - start] = '\0';
    // No empty name, ".", "..", trailing dot or blank, device name (NUL, CON, COM1.TXT).
    if (!IsBareFileName(name)) return false;
    if (end == length) return true;
    start = end + 1;
  }
  return false;
}

// `root` is expected to end in "\". With "C:\APP\", "C:\app\A.TXT" is inside, "C:\APPS\A.TXT"
// differs at the seventh character, and "C:\APP" counts only with `orRoot`.
bool IsInstallationPath(const char* path, int length, const char* root, bool orRoot) {
  const int rootLength = static_cast<int>(strlen(root));
  if (!IsCanonicalRecordPath(path, length) || rootLength < 3) return false;
  if (orRoot && length == rootLength - 1) return CompareNoCase(path, root, length) == 0;
  return length > rootLength && CompareNoCase(path, root, rootLength) == 0;
}

int CompareRecordPaths(const char* a, const char* b, int length) { return CompareNoCase(a, b, length); }
