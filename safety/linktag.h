// Whether a file or folder is a link (a reparse point whose tag stands for another
// place: reparsetag.h), from the attributes a look at it gave.
#pragma once
#include <windows.h>

// `attributes` are those of `path` (GetFileAttributes, a listing); only a reparse point
// is opened, without following it, to read its tag. A path that cannot be opened then
// counts as a link.
bool IsLinkAt(const char* path, DWORD attributes);

// The same through a handle opened with FILE_FLAG_OPEN_REPARSE_POINT.
bool IsLinkOpen(HANDLE handle, DWORD attributes);

// Where Windows can (10 and 11 with their updates of 2022 on: the redirection trust
// policy), the process refuses to follow a junction that a user without administrator
// rights made, on every path it opens: no folder on the way to a disk, a destination or
// a record leads where such a user pointed it. Elsewhere it does nothing. Taken first
// thing by every elevated program.
void FollowOnlyAdministratorsJunctions();
