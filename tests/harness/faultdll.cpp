// LXFAULTS.DLL: the fault points of faultpoints.h inside a program that the test
// starts (StartWithFaults in faultstart.h loads it before the program's first
// instruction). It reads LX_FAULTS = "MODE AT REPORT" (MODE one of count, fail,
// kill-before, kill-after) and arms the program's own imports; LX_NOT_ADMINISTRATOR
// makes the program's membership check answer no, LX_HIDDEN_FOLDER hides a folder from
// its listings. The UNSQZ library's
// expansion (XXX5), which writes through the C runtime, is one counted call of its own:
// failed, it answers "write failed" without writing.
//
// When the program ends by itself the report gets the number of calls on its first
// line and then the trace, one call a line (control bytes of written data as
// dots). A kill ends the process with no report.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faultpoints.h"

namespace {

using Expand = short(WINAPI*)(short, const char*, const char*, const char*, short, short);

FaultPoints* Faults = nullptr;
ImportPatch* FindPatch = nullptr;
Expand RealExpand = nullptr;
char Report[MAX_PATH] = "";

short WINAPI CountedExpand(short code, const char* source, const char* name, const char* dir, short one,
                           short zero) {
  const FaultAction action = FaultPoints::Next(std::string("XXX5 ") + dir + "\\" + name);
  if (action == FaultAction::Fail) return 8;
  const short result = RealExpand(code, source, name, dir, one, zero);
  if (action == FaultAction::KillAfter) TerminateProcess(GetCurrentProcess(), kFaultKillCode);
  return result;
}

FARPROC WINAPI FindFunction(HMODULE module, LPCSTR name) {
  const FARPROC found = GetProcAddress(module, name);
  if (!found || reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF || std::strcmp(name, "XXX5") != 0) return found;
  RealExpand = reinterpret_cast<Expand>(found);
  return reinterpret_cast<FARPROC>(&CountedExpand);
}

// LX_NOT_ADMINISTRATOR set: the program is told that its token holds no
// Administrators group (a limited user on XP, a standard one with UAC off).
BOOL WINAPI NotAMember(HANDLE, PSID, PBOOL member) {
  *member = FALSE;
  return TRUE;
}

// LX_HIDDEN_FOLDER=FOLDER: the program cannot list that folder (a drive the user mapped,
// as an elevated program sees it).
char Hidden[MAX_PATH] = "";
HANDLE WINAPI HiddenFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  const int length = lstrlenA(Hidden);
  if (length && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, pattern, length, Hidden, length) == CSTR_EQUAL) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileA(pattern, found);
}

// LX_GUARD_SQUATTED set: every kernel object the program reads the owner of (the
// installation guard) is another user's, as a guard another user made first would be.
DWORD WINAPI SquattedSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner,
                                  PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  if (type != SE_KERNEL_OBJECT) return GetSecurityInfo(handle, type, info, owner, group, dacl, sacl, descriptor);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("O:S-1-5-21-1-2-3-1001D:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                            descriptor, nullptr)) {
    return GetLastError();
  }
  BOOL defaulted = FALSE;
  if (owner) GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
  return ERROR_SUCCESS;
}

void Arm() {
  if (GetEnvironmentVariableA("LX_HIDDEN_FOLDER", Hidden, sizeof Hidden) - 1 < sizeof Hidden - 1) {
    new ImportPatch(GetModuleHandleA(nullptr), "kernel32.dll", "FindFirstFileA",
                    reinterpret_cast<const void*>(&HiddenFindFirstFileA));
  }
  if (GetEnvironmentVariableA("LX_GUARD_SQUATTED", nullptr, 0)) {
    new ImportPatch(GetModuleHandleA(nullptr), "advapi32.dll", "GetSecurityInfo",
                    reinterpret_cast<const void*>(&SquattedSecurityInfo));
  }
  if (GetEnvironmentVariableA("LX_NOT_ADMINISTRATOR", nullptr, 0)) {
    new ImportPatch(GetModuleHandleA(nullptr), "advapi32.dll", "CheckTokenMembership",
                    reinterpret_cast<const void*>(&NotAMember));
  }
  char settings[MAX_PATH + 40], mode[16];
  long at = 0;
  const DWORD length = GetEnvironmentVariableA("LX_FAULTS", settings, sizeof settings);
  if (length == 0 || length >= sizeof settings) return;
  if (std::sscanf(settings, "%15s %ld %259[^\n]", mode, &at, Report) != 3) return;
  const HMODULE program = GetModuleHandleA(nullptr);
  Faults = new FaultPoints(program, FaultModeNamed(mode), at);
  FindPatch = new ImportPatch(program, "kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(&FindFunction));
}

void WriteReport() {
  if (!Faults) return;
  FILE* out = std::fopen(Report, "wb");
  if (!out) return;
  std::fprintf(out, "%ld\n", Faults->calls());
  for (std::string line : Faults->trace()) {
    for (char& c : line) c = static_cast<unsigned char>(c) < 0x20 ? '.' : c;  // written data
    std::fprintf(out, "%s\n", line.c_str());
  }
  std::fclose(out);
}

}  // namespace

// The patches stay in place to the end: the program's last calls are counted too.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Arm();
  if (reason == DLL_PROCESS_DETACH) WriteReport();
  return TRUE;
}
