#include "filefacts.h"

#include <winternl.h>

namespace {

// FILE_NETWORK_OPEN_INFORMATION, asked for by its class number (there since Windows 2000).
struct NetworkOpenInformation {
  LARGE_INTEGER created, accessed, written, changed;
  LARGE_INTEGER allocated, size;
  ULONG attributes;
};
constexpr int kFileNetworkOpenInformation = 34;

}  // namespace

bool QueryFacts(HANDLE handle, FileFacts* facts) {
  NetworkOpenInformation info = {};
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(handle, &status, &info, sizeof info,
                             static_cast<FILE_INFORMATION_CLASS>(kFileNetworkOpenInformation)) < 0) {
    return false;
  }
  facts->attributes = info.attributes;
  facts->size = static_cast<ULONGLONG>(info.size.QuadPart);
  facts->written.dwLowDateTime = info.written.LowPart;
  facts->written.dwHighDateTime = static_cast<DWORD>(info.written.HighPart);
  return true;
}
