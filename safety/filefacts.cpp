#include "filefacts.h"

#include <winternl.h>

namespace {

// FILE_BASIC_INFORMATION and FILE_STANDARD_INFORMATION, asked for by their class
// numbers. Under Wine both are answered from the handle's own descriptor, which the
// read that follows needs anyway; FILE_NETWORK_OPEN_INFORMATION asks the wineserver for
// the file's name first (a round trip more for every file).
struct StandardInformation {
  LARGE_INTEGER allocated, size;
  ULONG links;
  BOOLEAN deleting, directory;
};
constexpr int kFileStandardInformation = 5;

}  // namespace

bool QueryFacts(HANDLE handle, FileFacts* facts) {
  NtBasicInformation basic = {};
  StandardInformation standard = {};
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(handle, &status, &basic, sizeof basic,
                             static_cast<FILE_INFORMATION_CLASS>(kFileBasicInformation)) < 0 ||
      NtQueryInformationFile(handle, &status, &standard, sizeof standard,
                             static_cast<FILE_INFORMATION_CLASS>(kFileStandardInformation)) < 0) {
    return false;
  }
  facts->attributes = basic.attributes;
  facts->size = static_cast<ULONGLONG>(standard.size.QuadPart);
  facts->written.dwLowDateTime = basic.written.LowPart;
  facts->written.dwHighDateTime = static_cast<DWORD>(basic.written.HighPart);
  return true;
}

bool QueryAttributes(HANDLE handle, DWORD* attributes) {
  NtBasicInformation basic = {};
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(handle, &status, &basic, sizeof basic,
                             static_cast<FILE_INFORMATION_CLASS>(kFileBasicInformation)) < 0) {
    return false;
  }
  *attributes = basic.attributes;
  return true;
}
