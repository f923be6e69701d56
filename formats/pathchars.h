// A path's characters on any ANSI code page. On a double-byte one (932, 936, 949, 950) a
// lead byte and the byte after it are one character, and that second byte may be the
// byte of "\" or "|" (in code page 932 the second bytes of two katakana): a walk that
// takes each byte for a character cuts such a name in two or reshapes it into another
// folder. Every walk over a path's separators goes character by character through these.
// On Windows the system's code page decides; the host tools write code page 1252, where
// every byte is a character.
#pragma once
#include <stddef.h>

#ifdef _WIN32
#include <windows.h>
inline bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }
#else
inline bool IsLeadByte(unsigned char) { return false; }
#endif

// The bytes of the character at `at` of `text` (NUL-terminated): 2 for a lead byte with
// a byte after it, else 1.
inline size_t CharBytes(const char* text, size_t at) {
  return IsLeadByte(static_cast<unsigned char>(text[at])) && text[at + 1] ? 2 : 1;
}

// Where the next separator "\" of `path` is from `at` (a character's start), or -1.
inline int NextSeparator(const char* path, size_t at) {
  for (; path[at]; at += CharBytes(path, at)) {
    if (path[at] == '\\') return static_cast<int>(at);
  }
  return -1;
}

// Where the last separator of `path` before `end` is, or -1.
inline int LastSeparatorBefore(const char* path, size_t end) {
  int last = -1;
  for (int at = NextSeparator(path, 0); at >= 0 && static_cast<size_t>(at) < end; at = NextSeparator(path, at + 1)) {
    last = at;
  }
  return last;
}
