// The copies that the clean-up helper and the uninstaller run from, in ~LXCLEAN under the
// Windows directory, cannot delete themselves: neither Windows nor Wine deletes a running
// program or a loaded DLL. What cannot go at once goes at the next restart, and the
// folder after it once it is empty (PendingFileRenameOperations, in that order); the next
// installation or uninstallation clears what an earlier one left there before.
#pragma once

// `path` removed now, or at the next restart with its folder.
void RemoveOwnCopy(const char* path);
