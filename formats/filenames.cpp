#include "filenames.h"

#include <cstring>

#include "pathchars.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDeviceName(const char* name) {
  // The device is the part before the first dot, trailing blanks ignored.
  size_t length = std::strcspn(name, ".");
  while (length > 0 && name[length - 1] == ' ') --length;
  char base[8] = "";
  if (length >= sizeof base) return false;
  for (size_t i = 0; i < length; ++i) base[i] = Upper(name[i]);
  base[length] = '\0';
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices) {
    if (std::strcmp(base, device) == 0) return true;
  }
  // COM0-COM9 and LPT0-LPT9, and with the superscript digits of code page 1252
  // (B9, B2, B3: COM¹, COM², COM³), which Windows takes as devices too.
  const unsigned char digit = static_cast<unsigned char>(base[3]);
  return length == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) &&
         ((digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3);
}

}  // namespace

int CompressedName(const char* name, char* out, size_t size) {
  const size_t length = std::strlen(name);
  const char* dot = std::strchr(name[0] == '.' ? name + 1 : name, '.');
  const char* suffix = "_";
  size_t keep = length;
  if (!dot || dot[1] == '\0') {
    suffix = "._";
  } else {
    const char* next = std::strchr(dot + 1, '.');
    const size_t extension = static_cast<size_t>((next ? next : name + length) - dot - 1);
    if (extension == 3) keep = length - 1;
  }
  if (keep + std::strlen(suffix) >= size) {
    if (size) out[0] = '\0';
    return 0;
  }
  std::memmove(out, name, keep);
  std::strcpy(out + keep, suffix);
  return 1;
}

bool IsBareFileName(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  char last = 0;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    last = *p;
    if (CharBytes(p, 0) == 2) {
      ++p;  // a two-byte character: neither byte is a dot, a blank or a reserved character
      continue;
    }
    if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
  }
  if (last == '.' || last == ' ') return false;
  return !IsDeviceName(name);
}
