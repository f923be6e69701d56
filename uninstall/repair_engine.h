// The repair's putting back, the change of the components, and the finishing of a killed
// run: the engine the installation kept (its ENGINE lines:
// ~SETUP\INSTENG.DLL and ~SETUP\SETUP.INF of the installation's folder, written by the
// engine that installed it), each checked against the SHA-256 the log recorded through
// a handle that keeps it closed to writers while it is used, loaded by full path from
// the held folder, and called as REPAIRSETUP wants (engine/repair.h) with the log's
// sections. Nothing of a medium is ever run: the disks give bytes only, which the
// engine puts back only when they hash to what the log recorded.
#pragma once

#include "installation.h"
#include "logrecords.h"

// Done: every chosen file put back; Partly: those the disks hold as installed were, the
// others not; Stopped: cancelled or failed (nothing changed); NoEngine: the kept engine
// is missing, damaged or cannot be loaded; NotKept: the log names no kept engine (an
// installation made by an earlier setup).
enum class PutBackResult { Done, Partly, Stopped, NoEngine, NotKept };

// Whether the log names the kept engine (both its files).
bool KeepsEngine(const Entry& entry, const LogRecords& records);

// `chosen` the files to put back, each ended by a NUL, the list by another.
PutBackResult PutBack(const Entry& entry, const LogRecords& records, const char* disk1, const char* chosen);

// The log of the installation read into `records` (`held` its folders, held from the
// drive root), after a run killed there (its journal, ~SETUP.JNL, left in the folder)
// was finished or undone by the kept engine's RECOVERSETUP (engine/repair.h): nothing is
// judged or removed over a half-done run. Read: the log as it now stands; Unreadable:
// no log (the user not told yet); Unfinished: the journal stays (no log or kept engine
// to go by: the run was killed between the two moves that put one in place; the kept
// engine is damaged or older than RECOVERSETUP; or the administrator gave up on a file;
// the user told).
enum class LogRead { Read, Unreadable, Unfinished };
LogRead ReadFinishedLog(const Entry& entry, const HeldChain& held, LogRecords* records);

// The entry's window (changewindow.h) with the components of the script the
// installation keeps (infproduct.h, read through the handle that checked it), and the
// change the administrator chose through the kept engine (CHANGESETUP, engine/change.h),
// with the disks `findDisk1` gives (disk 1's folder with its backslash; false when the
// administrator stops) when a component is added; then the added files' Start-menu
// items, when the installation has its group. NotOffered: no kept engine that offers a
// change, or a script that names no component (the repair goes on);
// Repair: Repair... was pressed; Cancelled: nothing chosen or no disks given; Changed,
// Stopped (the installation as it was), Unfinished (a file left out, or a journal left
// for the next run).
enum class ChangeResult { NotOffered, Repair, Cancelled, Changed, Stopped, Unfinished };
ChangeResult OfferChange(const Entry& entry, const HeldChain& held, const LogRecords& records,
                         bool (*findDisk1)(const Entry&, char*));
