// Directories by their full paths, in plain C strings (SETUP carries no C++ string
// code); the engine removes the staging directory with DeleteDirTree too.
#pragma once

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
