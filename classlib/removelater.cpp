#include "removelater.h"

#include <windows.h>

void RemoveOwnCopy(const char* path) {
  if (DeleteFileA(path)) return;
  MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  char folder[MAX_PATH];
  lstrcpynA(folder, path, MAX_PATH);
  for (int i = lstrlenA(folder) - 1; i > 2; --i) {
    if (folder[i] != '\\') continue;
    folder[i] = '\0';
    MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return;
  }
}
