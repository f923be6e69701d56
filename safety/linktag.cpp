#include "linktag.h"

#include <winternl.h>

#include "reparsetag.h"

namespace {

// FILE_ATTRIBUTE_TAG_INFORMATION, asked for by its class number: the class is there
// since Windows 2000, the Win32 call that wraps it only since Vista.
struct AttributeTag {
  ULONG attributes;
  ULONG tag;
};
constexpr int kFileAttributeTagInformation = 35;

DWORD TagOf(HANDLE handle) {
  AttributeTag info = {0, 0};
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(handle, &status, &info, sizeof info,
                             static_cast<FILE_INFORMATION_CLASS>(kFileAttributeTagInformation)) < 0) {
    return 0;
  }
  return info.tag;
}

}  // namespace

bool IsLinkOpen(HANDLE handle, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(TagOf(handle));
}

bool IsLinkAt(const char* path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;
  const bool link = IsLinkOpen(handle, attributes);
  CloseHandle(handle);
  return link;
}

void FollowOnlyAdministratorsJunctions() {
  using SetPolicy = BOOL(WINAPI*)(int, PVOID, SIZE_T);
  const auto set =
      reinterpret_cast<SetPolicy>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetProcessMitigationPolicy"));
  constexpr int kRedirectionTrustPolicy = 16;  // ProcessRedirectionTrustPolicy
  DWORD enforce = 1;                           // EnforceRedirectionTrust
  if (set) set(kRedirectionTrustPolicy, &enforce, sizeof enforce);
}
