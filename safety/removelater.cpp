#include "removelater.h"

#include <windows.h>

#include <cstring>

void RemoveOwnCopy(const char* path) {
  if (DeleteFileA(path)) return;
  MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  char folder[MAX_PATH];
  lstrcpynA(folder, path, MAX_PATH);
  char* slash = std::strrchr(folder, '\\');
  if (!slash || slash - folder < 3) return;  // never a drive's root
  *slash = '\0';
  MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
