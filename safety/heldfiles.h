// Files and folders made, opened, listed and deleted relative to a folder held open,
// never by a path (ntdll's NtCreateFile with a root directory): whatever becomes of the
// path to the folder meanwhile (a rename, a link put in its place), what is made goes
// into the very folder that was opened and checked, and what is deleted is what was
// opened there. Names are single names (no backslash); nothing is opened through a
// link. Plain C style, without exceptions.
#pragma once
#include <windows.h>

// A folder opened by its path (from the drive root: "C:\WINDOWS") and held, as
// folderrights.h's chains hold theirs: open for reading, shared with readers and
// writers, never with a rename or a delete, so nobody can move it away while it is held.
HANDLE HoldFolderAt(const wchar_t* path);

// A new folder `name` in `parent`, with `security` (nullptr: inherited), held as
// HoldFolderAt holds. INVALID_HANDLE_VALUE with the error when anything stands at its
// name (ERROR_ALREADY_EXISTS) or it cannot be made. To remove it, let go of it and
// DeleteFolderIn its parent.
HANDLE MakeFolderIn(HANDLE parent, const wchar_t* name, PSECURITY_DESCRIPTOR security);

// A new file `name` in `folder`, open for writing and shared with nobody.
HANDLE MakeFileIn(HANDLE folder, const wchar_t* name);

// What stands at `name` in `folder`, a link itself and not what it leads to, opened to
// be looked at and deleted (DeleteThrough): a folder shared as HoldFolderAt shares it
// and open for listing, a file shared with nobody.
HANDLE OpenToDeleteIn(HANDLE folder, const wchar_t* name, bool isFolder);

// The empty folder `name` of `parent` deleted, a link never; false when it cannot be
// (not empty, held by somebody else, a link).
bool DeleteFolderIn(HANDLE parent, const wchar_t* name);

// Calls `each` for every entry of `folder` whose name matches `pattern` ("*", "~LXDL*"),
// "." and ".." left out, until it returns false; false when the folder cannot be listed.
using EachEntry = bool (*)(const wchar_t* name, DWORD attributes, void* context);
bool ListIn(HANDLE folder, const wchar_t* pattern, EachEntry each, void* context);

// Everything in `folder` (open as OpenToDeleteIn opens a folder), then the folder,
// deleted through handles; a link below it is left alone, with what holds it. False
// when something stays (a file in use, a link, a folder deeper than 16).
bool DeleteTree(HANDLE folder);
