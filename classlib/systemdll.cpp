#include "systemdll.h"

#include <cstring>

const char* const kLoadedByName[] = {"version.dll",  "uxtheme.dll",  "dwmapi.dll",   "cryptbase.dll", "userenv.dll",
                                     "profapi.dll",  "sspicli.dll",  "secur32.dll",  "ntmarta.dll",   "apphelp.dll",
                                     "msimg32.dll",  "oleacc.dll",   "propsys.dll",  "setupapi.dll",  "cfgmgr32.dll",
                                     "wtsapi32.dll", "winmm.dll",    "mpr.dll",      "netapi32.dll",  "clbcatq.dll",
                                     "rsaenh.dll",   "shfolder.dll", "dbghelp.dll",  "wintrust.dll",  "crypt32.dll"};
const int kLoadedByNameCount = sizeof kLoadedByName / sizeof kLoadedByName[0];

void RestrictDllSearch() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  using SetDirectory = BOOL(WINAPI*)(LPCSTR);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  constexpr DWORD kSystem32Only = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  auto setDefault = reinterpret_cast<SetDefault>(GetProcAddress(kernel, "SetDefaultDllDirectories"));
  if (setDefault && setDefault(kSystem32Only)) return;
  auto setDirectory = reinterpret_cast<SetDirectory>(GetProcAddress(kernel, "SetDllDirectoryA"));
  if (setDirectory) setDirectory("");
  for (const char* name : kLoadedByName) LoadSystemLibrary(name);
}

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + std::strlen(name) >= MAX_PATH) return nullptr;
  path[length] = '\\';
  std::strcpy(path + length + 1, name);
  return LoadLibraryA(path);
}
