#include "ctl3d.h"

#include "systemdll.h"

namespace {

using InstanceCall = BOOL(WINAPI*)(HINSTANCE);
using SubclassCall = BOOL(WINAPI*)(HWND, WORD);

struct Ctl3dLibrary {
  HMODULE module = nullptr;
  InstanceCall registerApp = nullptr;
  InstanceCall autoSubclass = nullptr;
  SubclassCall subclassDlg = nullptr;
  InstanceCall unregisterApp = nullptr;
};

// Loaded once, from the system directory only: a CTL3D32.DLL planted beside the
// program is never picked up.
const Ctl3dLibrary& Library() {
  static const Ctl3dLibrary library = [] {
    Ctl3dLibrary l;
    l.module = LoadSystemLibrary("CTL3D32.DLL");
    if (!l.module) return l;
    auto find = [&](const char* name) { return GetProcAddress(l.module, name); };
    l.registerApp = reinterpret_cast<InstanceCall>(find("Ctl3dRegister"));
    l.autoSubclass = reinterpret_cast<InstanceCall>(find("Ctl3dAutoSubclass"));
    l.subclassDlg = reinterpret_cast<SubclassCall>(find("Ctl3dSubclassDlg"));
    l.unregisterApp = reinterpret_cast<InstanceCall>(find("Ctl3dUnregister"));
    return l;
  }();
  return library;
}

}  // namespace

bool Ctl3dAvailable() { return Library().module != nullptr; }

BOOL Ctl3dRegister(HINSTANCE instance) {
  auto call = Library().registerApp;
  return call ? call(instance) : TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
  auto call = Library().autoSubclass;
  return call ? call(instance) : TRUE;
}

BOOL Ctl3dSubclassDlg(HWND dialog, WORD kinds) {
  auto call = Library().subclassDlg;
  return call ? call(dialog, kinds) : TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE instance) {
  auto call = Library().unregisterApp;
  return call ? call(instance) : TRUE;
}
