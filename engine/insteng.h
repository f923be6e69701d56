// The setup engine INSTENG.DLL as MAIN calls it: 27 functions, exported by name.
// The engine's int is 16 bits and its long 32 bits; strings are NUL-terminated ANSI
// (code page 1252); a string the engine returns lives in a buffer of the engine's own
// until the next call of the same function, so the caller copies it at once.
#pragma once
#include <windows.h>

#include <cstdint>

#ifndef INSTENG_API
#define INSTENG_API extern "C" __declspec(dllimport)
#endif

// Reads StagingDir + SETUP.INF; nonzero when the engine is ready (only then does MAIN
// show its main window).
INSTENG_API int16_t WINAPI SETUPINITIALIZE(int16_t languageId, const char* sourceDir, const char* stagingDir);
// Every text the engine shows follows it: 0 English, 1 French.
INSTENG_API void WINAPI SETUPSETLANGUAGE(int16_t languageId);
INSTENG_API void WINAPI SETUPSETTITLE(const char* title);
INSTENG_API void WINAPI SETPATTERNBRUSHSTANDARD(int16_t pattern);
INSTENG_API void WINAPI SETUPSETBEEPMODE(int16_t mode);
INSTENG_API void WINAPI SETVERIFYMODE(int16_t mode);
// The logo and detail texts, drawn by the next SHOWMAINWINDOW.
INSTENG_API void WINAPI SETTEXTLOGO(const char* text, const char* font, int16_t size, COLORREF colour,
                                   int16_t flag1, int16_t flag2);
INSTENG_API void WINAPI SETTEXTDETAIL(const char* text, const char* font, int16_t size, COLORREF colour,
                                     int16_t flag1, int16_t flag2);
INSTENG_API void WINAPI SETLOGOTYPE(int16_t type);
// Paints the whole window, frame included.
INSTENG_API void WINAPI SHOWMAINWINDOW(HWND window);
INSTENG_API void WINAPI CENTERDIALOGBOX(HWND dialog);
// Lets pending messages run.
INSTENG_API void WINAPI GIVETHEHAND(void);
// Nonzero when it exists: mode 0 a bare name in the Windows directory, 1 a full path.
INSTENG_API int16_t WINAPI DOESFILEEXIST(const char* name, int16_t mode);
// What Windows associates with the extension (no dot); empty when nothing.
INSTENG_API const char* WINAPI GETWINFILEASSOCIATION(const char* extension);
// The path as a valid directory name, ending in a backslash.
INSTENG_API const char* WINAPI FORMATFILENAMEVALID(const char* path, int16_t mode);
// Nonzero when the path is usable as the destination directory.
INSTENG_API int16_t WINAPI ISFILENAME(const char* path, int16_t mode, int16_t kind);
// The size of a SETUP.INF section's files in K.
INSTENG_API int32_t WINAPI GETSECTIONSIZE(const char* section);
INSTENG_API int16_t WINAPI GETDRIVENUMBER(const char* path);
// Free space of a drive in K.
INSTENG_API int32_t WINAPI ASKFORDRIVESPACE(int16_t drive);
INSTENG_API void WINAPI SETLOGFILE(const char* path);
// Queues a section for the copy into the target directory.
INSTENG_API void WINAPI ADDSECTIONTOCOPYLIST(const char* section, const char* targetDir);
// Copies every queued section: 1 when all were installed, else incomplete.
INSTENG_API int16_t WINAPI GOSETUP(HWND window, int16_t mode);
// Program Manager (Start menu) groups and items.
INSTENG_API void WINAPI ADDITEMTOPROGMAN(const char* group, const char* path, const char* title,
                                        const char* description);
INSTENG_API void WINAPI ADDPROGMANGROUP(const char* group);
INSTENG_API void WINAPI SHOWPROGMANGROUP(const char* group);
INSTENG_API void WINAPI ADDPROGMANITEM(const char* path, const char* title);
// Removes the staging directory; called at every exit of MAIN.
INSTENG_API void WINAPI DELETESYSTEMDIR(void);
