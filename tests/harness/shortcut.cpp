#include "shortcut.h"

#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>
#include <shlobj.h>

bool ReadShortcut(const std::string& link, std::string* target, std::string* comment, std::string* arguments) {
  CoInitialize(nullptr);
  IShellLinkA* shell = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shell)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      WCHAR wide[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
      if (SUCCEEDED(file->Load(wide, STGM_READ))) {
        char text[MAX_PATH] = "";
        shell->GetPath(text, sizeof text, nullptr, 0);
        *target = text;
        shell->GetDescription(text, sizeof text);
        *comment = text;
        shell->GetArguments(text, sizeof text);
        if (arguments) *arguments = text;
        ok = true;
      }
      file->Release();
    }
    shell->Release();
  }
  CoUninitialize();
  return ok;
}
