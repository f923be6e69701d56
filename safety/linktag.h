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
