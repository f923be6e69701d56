#include "trustedsid.h"

#include <sddl.h>

namespace {

// SYSTEM, administrators, TrustedInstaller, and the creator and owner placeholders
// (they stand for the owner, who is checked on his own).
const char* const kTrusted[] = {"S-1-5-18", "S-1-5-32-544",
                                "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", "S-1-3-0",
                                "S-1-3-4"};

bool IsSid(PSID sid, const char* text) {
  PSID other = nullptr;
  if (!ConvertStringSidToSidA(text, &other)) return false;
  const bool same = EqualSid(sid, other) != 0;
  LocalFree(other);
  return same;
}

// The account this process runs as: an administrator installing.
bool IsOwnAccount(PSID sid) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  union {
    TOKEN_USER user;
    BYTE bytes[256];
  } info;
  DWORD size = 0;
  const bool same = GetTokenInformation(token, TokenUser, &info, sizeof info, &size) && EqualSid(sid, info.user.User.Sid);
  CloseHandle(token);
  return same;
}

// Vista's token information class and its answers, which XP's headers lack.
constexpr int kTokenElevationType = 18;
constexpr DWORD kElevationDefault = 1;

}  // namespace

bool IsSplitToken() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  DWORD type = 0, size = 0;
  // XP knows no such class: its tokens are never split.
  const bool known = GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(kTokenElevationType), &type,
                                         sizeof type, &size) != 0;
  CloseHandle(token);
  if (!known || type == kElevationDefault) return false;
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

bool IsTrustedOwner(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  for (const char* each : kTrusted) {
    if (IsSid(sid, each)) return true;
  }
  return IsOwnAccount(sid) && !IsSplitToken();
}
