// The third stage of the run: every system file of SystemFileList from the disk to
// the staging directory, custom controls (.VBX) to the Windows system directory when
// newer, expanded through the UNSQZ library where they are compressed for it.
#pragma once
#include <windows.h>

// 1 when every entry was staged or skipped; 0 when the library cannot be staged, a
// path does not fit, or the user gave up after a retry question.
int TransferSystemFiles(HWND dialog);

// The path of an entry on the disk, compressed name form first; empty when the disk
// has neither. Always 1. `out` takes at least 180 bytes.
int ResolveSourceName(char* out, const char* name);

// 1 when the destination does not exist, or the source's last-write date is a later
// day than the destination's (the time of day is not compared); else 0.
int SourceIsNewer(const char* source, const char* destination);

// Keeps an existing file under a free backup name (written to `backup`, at least 180
// bytes; empty when there was nothing to keep) and deletes it: 1. 0, with the file left
// where it is, when no backup could be made (no free name that fits, or the copy
// failed): an installed file is never deleted without its backup.
int BackupExisting(const char* path, char* backup);

// Puts a backup made by BackupExisting back under the file's name (the new copy could
// not be installed).
void RestoreBackup(const char* backup, const char* path);

// The first of PATH-without-extension.000 to .998 that does not exist (.998 when all
// do). `out` takes at least 180 bytes.
void MakeBackupName(const char* path, char* out);

// What the library in `libraryDir` says of `source`: nonzero to expand it; 0 to copy
// it as it is, also when the library cannot be used.
int UnsqzQuery(const char* source, const char* libraryDir);

// Expands `source` into `destination` through the library: 1 on success.
int UnsqzExpand(const char* source, const char* destination, const char* libraryDir);
