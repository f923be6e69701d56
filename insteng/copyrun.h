// GOSETUP: copies every queued section into its target folder with a progress dialog
// owned by `owner`. Each file is looked for on its disk (the folder it was last found
// in, the source directory, a sibling folder named as the disk, then the user is
// asked for the disk), written under a temporary name in its folder, checked against
// the script (size and CRC-32; in verify mode also read back from the target), given
// the script's time and renamed into place. An existing file later than the disk's
// copy is kept; a read-only or hidden one is replaced. What a file replaces is kept
// aside until the end: Cancel, or Cancel after a failure, puts back everything as it
// was. Ignore goes on without that file.
//
// The journal of the run (journal.h) lets the next run undo one that was killed
// half-way; GOSETUP does that first when it finds one.
//
// Returns 1 when every queued file is in place (or kept newer); 0 after a rollback, or
// when the user ignored a file (what was copied then stays), or when the queue names
// a section or a folder that cannot be used (nothing is copied). SETUP.LOG is written
// in every case when SETLOGFILE named one; the queue is emptied.
#pragma once
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

int16_t RunCopy(HWND owner);

// RECOVERSETUP (engine/repair.h): the journal a killed run left in `folder` (with its
// backslash) finished or undone; 1 when none is left.
int16_t RecoverInterrupted(HWND owner, const std::string& folder);

// REPAIRSETUP (engine/repair.h): the same run over the queue, putting back only the
// files in `chosen` (full paths) that the log has as copied.
int16_t RunRepair(HWND owner, const std::set<std::string>& chosen);

// CHANGESETUP (engine/change.h): the same run over the queue, the sections it adds to
// what the log names written and those it no longer names taken out; then the
// shortcuts `links` and the folders left empty go.
int16_t RunChange(HWND owner, const std::set<std::string>& links);
