// What the uninstaller and the repair share: the installation as its entry in
// Add/Remove Programs and its folder give it, the messages' language, and the
// administrators' own folder under the Windows directory (docs/uninstall.md).
#pragma once
#include <windows.h>

#include "folderrights.h"
#include "logrecords.h"

extern const char kUninstallRoot[];  // under HKEY_LOCAL_MACHINE
extern const char kHelperFolder[];   // under the Windows directory
constexpr DWORD kLogLimit = 1u << 30;  // memory is its only bound (100,000 files: 12 MB)

extern int Language;       // 0 English, 1 French (the installation's)
extern char Product[256];  // what the entry calls the product
extern bool Repairing;     // a repair (its messages' caption), not an uninstall
extern bool Changing;      // ... a change of its components (their caption)

const char* Tr(const char* english, const char* french);
const char* Caption();
int Tell(const char* text, UINT flags);

bool IsPlainFolder(const char* path);
// The whole file, read through no link, into memory of the process heap (nullptr when
// it cannot be, or is larger than `limit`), with its time of writing when asked.
char* ReadWhole(const char* path, DWORD limit, DWORD* length, FILETIME* written = nullptr);
DWORD Crc32Update(DWORD crc, const char* data, DWORD length);
// Whether the open file still holds what was installed: the SHA-256 the log recorded
// (with its size), else, in a log of the first form, its size and CRC-32.
bool Unchanged(HANDLE file, const LogRecord& record);

// The program that started this copy (the one in the installation's folder, or none)
// and its event that lets it end: LetFirstProcessGo lets it end and waits for it, before
// anything replaces the installation's UNINSTAL.EXE (a killed run's undo may put the
// earlier one back).
void SetFirstProcess(HANDLE first, HANDLE done);
void LetFirstProcessGo();

// WINDIR\~LXCLEAN\ (SYSTEM and administrators only) into `folder`, without the copies
// that earlier runs left there; false when it cannot be made so.
bool PrepareHelperFolder(char* folder);

struct Entry {
  char key[256];                // its name under the Uninstall key
  char root[MAX_PATH + 1];      // the installation's folder, with its backslash
  char drive[4];                // its drive's root, "X:\\"
  char log[MAX_PATH + 16];
  char group[MAX_PATH + 1];     // its Start-menu group, with its backslash; empty for none
  char programs[MAX_PATH + 1];  // the Programs folder that holds the group
  char source[MAX_PATH + 1];    // where the disks were (InstallSource), with its backslash; "" unknown
  char download[128];           // the single download it came from (DownloadName); "" none
};

// The entry `key` in Add/Remove Programs: false when there is none, or its folder is
// no canonical folder below a drive's root. Sets Language and Product.
bool ReadEntry(const char* key, Entry* entry);

// Tells that SETUP.LOG cannot be read (nothing done).
void TellUnreadableLog(const Entry& entry);

// ReadEntry, the user told when there is no such installation.
bool FindEntry(const char* key, Entry* entry);

// Holds the installation's folder from the drive root down; false, with the user told,
// when others than the administrators can change it (nothing is done there then).
bool HoldInstallation(const Entry& entry, HeldChain* chain);
