// The portable part of the toolkit: no Windows calls, so the host tests run it natively.
#include "toolkit.h"

#include <cstring>

#include "tempbuf.h"

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int StrEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

int GetField(char* out, const char* source, const char* delimiter, int16_t field) {
  const char delim = (delimiter && *delimiter) ? *delimiter : ';';
  if (!out || !source || field <= 0) return 0;

  // The working copy: one leading delimiter dropped, one trailing delimiter added.
  // It is made before `out` is written, so `out` may be `source`.
  const size_t length = std::strlen(source);
  // Two spare bytes: the delimiter that may be added and the NUL.
  TempBuffer work(length + 2);
  if (!work.ok()) {
    *out = '\0';
    return 0;
  }
  char* copy = work.get();
  const char* start = source[0] == delim ? source + 1 : source;
  std::memcpy(copy, start, length + 1 - static_cast<size_t>(start - source));
  // Closes the last field: "A;B" becomes "A;B;", so field 2 is found like field 1 and field 3 is
  // missing. A second delimiter after a trailing one would open an empty field.
  if (length == 0 || source[length - 1] != delim) {
    const size_t end = std::strlen(copy);
    copy[end] = delim;
    copy[end + 1] = '\0';
  }

  char* rest = copy;
  for (int16_t i = 1; i <= field; ++i) {
    char* found = std::strchr(rest, delim);
    if (i == field && found) {
      const size_t n = static_cast<size_t>(found - rest);
      std::memmove(out, rest, n);
      out[n] = '\0';
      return 1;
    }
    // A source of one single delimiter leads here: it was dropped at the start and, being also the
    // last character, not added again.
    if (i == field && field == 1) {  // only when the working copy is empty
      *out = '\0';
      return 1;
    }
    // Past the last delimiter `rest` stays at the NUL, so higher numbers find nothing.
    rest = found ? found + 1 : rest + std::strlen(rest);
  }
  *out = '\0';
  return 0;
}

char* RemoveWhitespace(char* s) {
  char* to = s;
  for (const char* from = s; *from; ++from) {
    // `to` never runs ahead of `from`, so compacting in place overwrites only bytes already read.
    if (!IsBlank(*from)) *to++ = *from;
  }
  *to = '\0';
  return s;
}

char* TrimLeft(char* s) {
  const char* from = s;
  while (*from && IsBlank(*from)) ++from;
  if (from != s) std::memmove(s, from, std::strlen(from) + 1);
  return s;
}

void SubString(char* out, const char* source, int16_t start, int16_t length) {
  const size_t total = std::strlen(source);
  // Negative values also give the whole source. Of "ABCDE", start 1 and length 3 give "BCD", start
  // 3 and length 3 give "ABCDE".
  if (start < 0 || length < 0 || total < static_cast<size_t>(start) + static_cast<size_t>(length)) {
    std::memmove(out, source, total + 1);
    return;
  }
  std::memmove(out, source + start, static_cast<size_t>(length));
  out[length] = '\0';
}

int16_t CountChar(const char* s, char c) {
  int16_t count = 0;
  for (; *s; ++s) {
    if (*s == c) ++count;
  }
  return count;
}

int16_t DriveNumber(const char* path) {
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  // For "c:" the letter becomes 'C', 67, and 67 - 64 gives 3.
  return static_cast<int16_t>(static_cast<unsigned char>(letter) - 64);
}

const char* FileNamePart(const char* path) {
  static char name[16];
  const int16_t slashes = CountChar(path, '\\');
  if (slashes == 0) {
    if (!CopyBounded(name, sizeof name, path)) name[0] = '\0';
    return name;
  }
  TempBuffer field(std::strlen(path) + 2);
  // N backslashes separate N + 1 fields: "C:\A\B.TXT" has two, and field 3 is "B.TXT".
  if (!field.ok() || !GetField(field.get(), path, "\\", static_cast<int16_t>(slashes + 1)) ||
      !CopyBounded(name, sizeof name, field.get())) {
    name[0] = '\0';
  }
  return name;
}

int CopyBounded(char* dst, size_t size, const char* src) {
  const size_t n = std::strlen(src);
  if (n >= size) {
    if (size) dst[0] = '\0';
    return 0;
  }
  std::memcpy(dst, src, n + 1);
  return 1;
}

int AppendBounded(char* dst, size_t size, const char* src) {
  const size_t used = std::strlen(dst);
  const size_t n = std::strlen(src);
  // The NUL needs a byte too: with size 8 and 5 bytes used, 2 more fit and 3 do not.
  if (used + n >= size) return 0;
  std::memcpy(dst + used, src, n + 1);
  return 1;
}
