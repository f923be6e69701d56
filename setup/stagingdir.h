// The staging directory: where SETUP was started from, and a fresh "~SETUPS" under the
// Windows directory holding SETUP.LST and SETUP.INF.
#pragma once
#include <cstddef>

// Sets SourceDir and StagingDir, creates the staging directory (offering to delete
// an old one) and copies SETUP.LST (expanded) and SETUP.INF (byte for byte) into it.
// 1 when both files are there; 0 when the user gave up or a directory does not fit
// its buffer, after telling the user.
int PrepareStagingDir();

// What FindSourceDir found.
enum { kSourceFound = 1, kSourceUnknown = 0, kSourceTooLong = -1, kSourceNotInCodePage = -2, kSourceHasBlank = -3 };

// The directory of the running SETUP.EXE into `out`: upper case, trailing backslash, a
// share as \\SERVER\SHARE\... (also when the system gives "\\?\UNC\" or Wine's
// "UNC\" form). A directory whose name has a blank (which would split MAIN's
// blank-separated command line) or a character outside the ANSI code page is given in
// its short (8.3) form; where the volume has none, it cannot be used
// (kSourceHasBlank, kSourceNotInCodePage). `out` is empty unless kSourceFound; an
// unknown directory (kSourceUnknown) leaves SourceDir empty, as before.
int FindSourceDir(char* out, size_t size);
