// The repair's putting back: the engine the installation kept (its ENGINE lines:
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
