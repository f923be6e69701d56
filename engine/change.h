// CHANGESETUP: an export of INSTENG.DLL beside the 27 of insteng.h, for a change of an
// installation's components from its entry in Add/Remove Programs (docs/uninstall.md,
// "Change"). Called, like REPAIRSETUP, on the engine the installation kept, after
// SETUPINITIALIZE with the script it kept (and the disks when a component is added),
// SETLOGFILE with the installation's SETUP.LOG and ADDSECTIONTOCOPYLIST for each section
// the installation is to have (with its folder: the log's for one installed, else the
// product's below the log's folder).
//
// The sections queued that the log does not name are added, the ones it names that are
// not queued removed. Through GOSETUP's copy, journal, check and rollback, the added
// sections' files are installed (the disks asked for where they are not found) and the
// removed ones' go when they are as installed (one the user changed stays, on record as
// theirs, and is named); every other file keeps its line. Complete, the log and the
// entry (its size) follow; then the shortcuts of `links` (full paths, each ended by a
// NUL, the list by another: the Start-menu items of the files that went) go where the
// log has them as made, and the folders and groups on record that are left empty.
// Returns as GOSETUP does: 1 done, 3 stopped with the installation as it was (Cancel, a
// failure), 0 otherwise (a file left out, or a journal left for the next run).
#pragma once
#include <windows.h>

#include <cstdint>

#ifndef INSTENG_API
#define INSTENG_API extern "C" __declspec(dllimport)
#endif

INSTENG_API int16_t WINAPI CHANGESETUP(HWND owner, const char* links);
using ChangeSetupFunction = int16_t(WINAPI*)(HWND, const char*);
