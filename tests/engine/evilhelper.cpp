// What a watcher of the helper's folder would put in place of the helper's copy: a DLL
// whose CleanStaging leaves a mark, so that a test sees whether it ever ran.
#include <windows.h>

extern "C" __declspec(dllexport) void CALLBACK CleanStaging(HWND, HINSTANCE, LPSTR, int) {
  HANDLE mark = CreateFileA("C:\\LXPWNED.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
}
