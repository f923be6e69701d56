// Three-dimensional dialog controls. The calls go to the system's CTL3D library when
// there is one (Wine ships CTL3D32.DLL); without one they succeed and do nothing, and
// the dialogs keep the system's own look.
#pragma once
#include <windows.h>

// Which control kinds Ctl3dSubclassDlg subclasses: 0xFFFF is all of them.
constexpr WORD CTL3D_ALL = 0xFFFF;

BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dSubclassDlg(HWND dialog, WORD kinds);
BOOL Ctl3dUnregister(HINSTANCE instance);

// True when the calls reach a system library (for tests and diagnostics).
bool Ctl3dAvailable();
