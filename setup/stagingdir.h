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

// These test and change directories by their full paths: the caller's current drive
// and directory are never touched.
int DriveExists(const char* path);    // 1 when the drive of the path exists
int DirExists(const char* path);      // 1 when the directory exists
int CreateDirPath(const char* path);  // 1 when the directory exists at the end
// Empties a directory (files and empty subdirectories; it does not descend) and
// removes it: 1 when the directory itself is gone. A directory that is a link
// (junction or symbolic link) is never emptied: only the link itself is removed, and
// links inside are removed as links, so nothing behind a link is ever deleted.
int DeleteDirTree(const char* path);
