// DELETESYSTEMDIR: the staging directory holds the running MAIN.EXE and INSTENG.DLL,
// so it can only go once MAIN has ended. The engine copies itself into the temporary
// folder and starts that copy through rundll32 (CleanStaging below) with a handle to
// MAIN's process; the helper waits for MAIN to end, removes the directory, and then
// its own copy (at once where the system allows it, else at the next restart, and the
// next helper removes what is left of earlier ones).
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
