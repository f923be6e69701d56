// REPAIRSETUP: an export of INSTENG.DLL beside the 27 of insteng.h, for the repair of
// an installation (docs/repair.md). Called as GOSETUP is: after SETUPINITIALIZE with
// the disks, SETLOGFILE with the installation's SETUP.LOG and ADDSECTIONTOCOPYLIST for
// each section the log names (with its folder).
//
// `chosen` is a list of full paths, each ended by a NUL, the list by another NUL: the
// files to put back from the disks. Only those the log has as copied are: a file kept
// as newer, or skipped, stays as it is, and every file not chosen keeps the line the
// log had for it. A chosen file is put back unless it holds what the log recorded
// already (its SHA-256), a newer one too; through the same copy, journal, check and
// rollback as GOSETUP, the disks asked for where they are not found. A file from the
// disks is put in place only when what its written copy reads back hashes to the
// SHA-256 the log recorded (a log without one lets none through); any other stays as it
// is, with its line. Returns 1 when every chosen file is in place, 2 when all but those
// the disks do not hold as installed are (the log is written anew in both cases: the
// other lines of the old log go on); 0 after Cancel or a failure, with the
// installation, its log among it, as it was.
#pragma once
#include <windows.h>

#include <cstdint>

#ifndef INSTENG_API
#define INSTENG_API extern "C" __declspec(dllimport)
#endif

INSTENG_API int16_t WINAPI REPAIRSETUP(HWND window, const char* chosen);
using RepairSetupFunction = int16_t(WINAPI*)(HWND, const char*);

// RECOVERSETUP: what the uninstaller and the repair call first, before they judge any
// file: the journal of a run that was killed in the installation's `folder` (with its
// backslash) is finished (past its commit) or undone, with the journal's own rules (as
// GOSETUP does first), a file that cannot be put back now asked about (Retry, Cancel)
// in the `language` (0 English, 1 French). Returns 1 when no journal is left there
// (none was, or it was recovered), 0 when it stays.
INSTENG_API int16_t WINAPI RECOVERSETUP(HWND window, const char* folder, int16_t language);
using RecoverSetupFunction = int16_t(WINAPI*)(HWND, const char*, int16_t);
