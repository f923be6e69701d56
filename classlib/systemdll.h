// System DLLs, and only they: the programs may start from a folder where anybody can
// put a DLL of a system DLL's name (a download folder, a disk image).
#pragma once
#include <windows.h>

// Takes the program's own folder and the current directory out of the DLL search:
// SetDefaultDllDirectories(system directory only) where the system has it (Windows 8,
// and 7 and Vista with their later update). Elsewhere (XP) the program's own folder is
// always searched first for a DLL asked for by name: SetDllDirectoryA("") takes out the
// current directory, and the DLLs that the system's own DLLs load by name later on
// (kLoadedByName) are loaded at once by their full path in the system directory, where
// a later request by name finds them loaded. The programs load their own DLLs by full
// path.
void RestrictDllSearch();
extern const char* const kLoadedByName[];
extern const int kLoadedByNameCount;

// A DLL of the system directory, by its full path there; nullptr when it cannot be
// loaded. (LoadLibraryEx's LOAD_LIBRARY_SEARCH_SYSTEM32 needs the same later update.)
HMODULE LoadSystemLibrary(const char* name);
