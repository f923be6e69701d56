// DELETESYSTEMDIR: the staging directory holds the running MAIN.EXE and INSTENG.DLL,
// so it can only go once MAIN has ended. The engine copies itself into a folder of its
// own under the Windows directory ("~LXCLEAN", open to administrators and SYSTEM only,
// emptied of everything else first) and starts that copy through the system's
// rundll32 (CleanStaging below), from the system directory, handing it nothing but a
// handle to MAIN's process and an event it sets once it runs. The copy is read back
// before it starts and kept closed to writers from then on, by the engine until the
// helper runs and by the helper itself after. The helper waits for MAIN to end,
// removes the directory, and then its own copy (at once where the system allows it,
// else at the next restart; the next helper removes what is left of earlier ones).
// Nothing is ever run from, or written to, the user's temporary folder.
//
// Only a staging directory is ever removed: the one SETUPINITIALIZE was given or, when
// that is none, the folder INSTENG.DLL was loaded from, and only when it is "~SETUPS"
// under the Windows directory, or a folder named "~SETUPS" that INSTENG.DLL itself was
// loaded from. Anything else is left alone, whatever MAIN was given.
#pragma once
#include <windows.h>

#include <string>

bool IsStagingDir(const std::string& dir);
void RemoveStagingDirLater();

extern "C" void CALLBACK CleanStaging(HWND, HINSTANCE, LPSTR commandLine, int);
