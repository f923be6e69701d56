// What an open file or folder is: its attributes, size and time of writing, asked of
// ntdll. GetFileInformationByHandle also asks the volume for its serial number, a
// round trip to the mount manager under Wine for every file (it made the uninstaller
// and the repair, which look at every installed file, five times slower).
#pragma once
#include <windows.h>

struct FileFacts {
  DWORD attributes;
  ULONGLONG size;
  FILETIME written;
};

// False when the handle cannot be asked (it needs FILE_READ_ATTRIBUTES).
bool QueryFacts(HANDLE handle, FileFacts* facts);
// Its attributes alone, in one question.
bool QueryAttributes(HANDLE handle, DWORD* attributes);

// ntdll's FILE_BASIC_INFORMATION (class 4), as the DDK gives it: asked here, set by
// DeleteThrough (folderrights.h).
struct NtBasicInformation {
  LARGE_INTEGER created, accessed, written, changed;
  ULONG attributes;
};
constexpr int kFileBasicInformation = 4;
