// FINDEARLIER, EARLIERSECTION and LEFTASITWAS: exports of INSTENG.DLL beside the 27 of insteng.h, for
// an update (docs/vendor-guide.md, "Updates"). MAIN finds them by GetProcAddress: an
// engine without them knows of no earlier installation.
//
// FINDEARLIER, after SETUPINITIALIZE: the installation of the script's product that
// Add/Remove Programs has, by the script's identity (its Uninstall= key), or an entry
// made before identities existed, keyed by the product's name of then ("IDENTITY
// VERSION", that version its DisplayVersion, its uninstaller ours). Fills `folder`
// (kEarlierFolderSize bytes: the installation's folder with its backslash) and
// `version` (kEarlierVersionSize bytes: its DisplayVersion, perhaps empty), and reads
// the sections of its log, `logName` in that folder. Returns kNoEarlier (and empty
// texts) when there is none, else how its version stands to the script's.
//
// EARLIERSECTION: 1 when the log of the installation FINDEARLIER found names the
// section (any case); 2 when the script that installation ran (the one it keeps for its
// repairs) had no such section: a component new in this version, which the options
// offer as they would to a new installation; else 0 (it had it, and it was left out).
#pragma once
#include <windows.h>

#include <cstdint>

#ifndef INSTENG_API
#define INSTENG_API extern "C" __declspec(dllimport)
#endif

constexpr int kEarlierFolderSize = 160;
constexpr int kEarlierVersionSize = 64;
enum EarlierVersion : int16_t { kNoEarlier = 0, kOlderInstalled = 1, kSameInstalled = 2, kNewerInstalled = 3 };

INSTENG_API int16_t WINAPI FINDEARLIER(const char* logName, char* folder, char* version);
INSTENG_API int16_t WINAPI EARLIERSECTION(const char* section);
// LEFTASITWAS, after a GOSETUP that did not answer 1: 1 when it was stopped (Cancel, a
// failure) and left the folder as it was, an earlier installation there whole (nothing
// for the next run to finish); else 0.
INSTENG_API int16_t WINAPI LEFTASITWAS(void);
using LeftAsItWasFunction = int16_t(WINAPI*)();
using FindEarlierFunction = int16_t(WINAPI*)(const char*, char*, char*);
using EarlierSectionFunction = int16_t(WINAPI*)(const char*);
