// REPAIRSETUP: an export of INSTENG.DLL beside the 27 of insteng.h, for the repair of
// an installation (docs/repair.md). Called as GOSETUP is: after SETUPINITIALIZE with
// the disks, SETLOGFILE with the installation's SETUP.LOG and ADDSECTIONTOCOPYLIST for
// each section the log names (with its folder).
//
// `chosen` is a list of full paths, each ended by a NUL, the list by another NUL: the
// files to put back from the disks. Only those the log has as copied are: a file kept
// as newer, or skipped, stays as it is, and every file not chosen keeps the line the
// log had for it. A chosen file is put back unless it is the script's file already
// (size and CRC-32), a newer one too; through the same copy, journal, check and
// rollback as GOSETUP, the disks asked for where they are not found. Returns 1 when
// every chosen file is in place, and the log is then written anew (the other lines of
// the old log go on); 0 after Cancel or a failure, with the installation, its log
// among it, as it was.
#pragma once
#include <windows.h>

#include <cstdint>

#ifndef INSTENG_API
#define INSTENG_API extern "C" __declspec(dllimport)
#endif

INSTENG_API int16_t WINAPI REPAIRSETUP(HWND window, const char* chosen);
using RepairSetupFunction = int16_t(WINAPI*)(HWND, const char*);
