// LXMARKER.DLL: a library that leaves C:\LXMARKER.TXT (naming the program that loaded
// it) as soon as it is loaded: planted on a disk in the place of the setup's programs,
// it shows whether anything ran them.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    HANDLE file = CreateFileA("C:\\LXMARKER.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
      WriteFile(file, program, lstrlenA(program), &written, nullptr);
      CloseHandle(file);
    }
  }
  return TRUE;
}

// What a setup library would export, so that nothing fails before the loader ran it.
extern "C" __declspec(dllexport) short WINAPI XX6(const char*) { return 0; }
