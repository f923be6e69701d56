// The parts of the toolkit that ask Windows: ANSI upper-casing and the file system.
#include <windows.h>

#include <cstring>

#include "toolkit.h"

const char* DirPart(const char* path) {
  static char dir[180];
  const char* last = std::strrchr(path, '\\');
  size_t n = last ? static_cast<size_t>(last - path) + 1 : 0;
  if (n > 179) n = 178;
  std::memcpy(dir, path, n);
  dir[n] = '\0';
  CharUpperA(dir);
  return dir;
}

int FileExists(const char* path) {
  // Asked by full path: no change of drive or directory, and no wildcard matching.
  if (!path || !*path) return 0;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}
