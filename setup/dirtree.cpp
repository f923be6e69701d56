#include "dirtree.h"

#include <windows.h>

#include <cstring>

#include "linktag.h"
#include "tempbuf.h"
#include "toolkit.h"

namespace {

// The path without one trailing backslash, in `out` (at least as large as the path).
void DropTrailingBackslash(const char* path, char* out) {
  std::strcpy(out, path);
  const size_t length = std::strlen(out);
  if (length > 0 && out[length - 1] == '\\') out[length - 1] = '\0';
}

}  // namespace

int DriveExists(const char* path) {
  const int16_t drive = DriveNumber(path);
  if (drive < 1 || drive > 26) return 0;
  return (GetLogicalDrives() >> (drive - 1)) & 1 ? 1 : 0;
}

int DirExists(const char* path) {
  if (std::strlen(path) <= 3) return DriveExists(path);
  TempBuffer dir(std::strlen(path) + 1);
  if (!dir.ok()) return 0;
  DropTrailingBackslash(path, dir.get());
  const DWORD attributes = GetFileAttributesA(dir.get());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int CreateDirPath(const char* path) {
  const size_t size = std::strlen(path) + 2;
  TempBuffer full(size), built(size), field(size);
  if (!full.ok() || !built.ok() || !field.ok()) return 0;
  DropTrailingBackslash(path, full.get());

  // The root is the first field (the drive) and a backslash; the rest is the remainder.
  GetField(field.get(), full.get(), "\\", 1);
  CopyBounded(built.get(), size, field.get());
  AppendBounded(built.get(), size, "\\");
  const size_t rootLength = std::strlen(built.get());
  const char* remainder = std::strlen(full.get()) > rootLength ? full.get() + rootLength : "";
  const int16_t slashes = CountChar(remainder, '\\');
  if (slashes == 0) {
    if (DirExists(full.get())) return 1;
    return CreateDirectoryA(full.get(), nullptr) ? 1 : 0;
  }
  for (int16_t i = 1; i <= slashes + 1; ++i) {
    GetField(field.get(), remainder, "\\", i);
    AppendBounded(built.get(), size, field.get());
    if (!DirExists(built.get()) && !CreateDirectoryA(built.get(), nullptr)) return 0;
    AppendBounded(built.get(), size, "\\");
  }
  return 1;
}

int DeleteDirTree(const char* path) {
  if (!path || !*path) return 0;
  const size_t size = std::strlen(path) + MAX_PATH + 2;
  TempBuffer dir(size), entryPath(size);
  if (!dir.ok() || !entryPath.ok()) return 0;
  DropTrailingBackslash(path, dir.get());

  // A link is removed as a link: what it points to is never looked into.
  if (!IsLinkAt(dir.get(), GetFileAttributesA(dir.get()))) {
    CopyBounded(entryPath.get(), size, dir.get());
    AppendBounded(entryPath.get(), size, "\\*.*");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(entryPath.get(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (StrEqual(entry.cFileName, ".") || StrEqual(entry.cFileName, "..")) continue;
        if (!CopyBounded(entryPath.get(), size, dir.get()) || !AppendBounded(entryPath.get(), size, "\\") ||
            !AppendBounded(entryPath.get(), size, entry.cFileName)) {
          continue;
        }
        // Failures (a read-only file, a non-empty subdirectory) are not reported.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryA(entryPath.get());
        } else {
          DeleteFileA(entryPath.get());
        }
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
  }
  return RemoveDirectoryA(dir.get()) ? 1 : 0;
}
