// The repair's putting back: the engine of disk 1, staged into a folder of its own in
// the administrators' folder beside this program (UNSQZ.XXX expanded by the system's
// LZ functions, INSTENG.DL_ by that library, SETUP.INF copied, as SETUP stages them),
// called as REPAIRSETUP wants (engine/repair.h), then removed.
#pragma once

#include "installation.h"

enum class PutBackResult { Done, Stopped, NoEngine };

// `log` (`length` bytes) is the installation's SETUP.LOG, whose SECTION lines give the
// sections and their folders; `chosen` the files to put back, each ended by a NUL, the
// list by another.
PutBackResult PutBack(const Entry& entry, const char* disk1, const char* log, DWORD length, const char* chosen);
