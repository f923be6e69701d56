// The staging directory: where SETUP was started from, and a fresh "~SETUPS" under the
// Windows directory holding SETUP.LST and SETUP.INF.
#pragma once

// Sets SourceDir and StagingDir, creates the staging directory (offering to delete
// an old one) and copies SETUP.LST (expanded) and SETUP.INF (byte for byte) into it.
// 1 when both files are there; 0 when the user gave up or a directory does not fit
// its buffer, after telling the user.
int PrepareStagingDir();

// The directory of the running SETUP.EXE: upper case, trailing backslash, in a buffer
// of its own; empty when it cannot be found. A directory with a blank in it is given
// in its short (8.3) form, so that it can stand in MAIN's blank-separated command line.
const char* FindSourceDir();
