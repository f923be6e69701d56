// UNINSTAL.EXE /repair "KEY": the repair of an installation, started as the entry's
// ModifyPath (Change in Programs and Features), from the uninstaller's copy in the
// administrators' own folder (docs/repair.md).
//
// It reads SETUP.LOG as the uninstall does (the same reader, the same refusals: an
// installation folder that others can change is left alone), checks every installed
// file through its handle against the log's size and CRC-32, and shows one window: how
// many files are whole, which are missing, which are damaged (they differ, and were not
// written since the installation) and which were changed since (written after it).
// What the administrator ticks (the missing and the damaged files unless they untick
// them, the changed ones only when ticked) is put back from the disks by the engine of
// disk 1, staged into the administrators' own folder, through REPAIRSETUP
// (engine/repair.h); the disks are looked for where the installation found them
// (InstallSource), else asked for, and taken only from a CD or floppy drive or a folder
// that only administrators can change.
#pragma once

// 0 repaired (or nothing to repair), 1 the administrator stopped, 2 it could not be done.
int Repair(const char* key);
