#include "installguard.h"

#include <aclapi.h>
#include <sddl.h>

#include "trustedsid.h"

namespace {

// Installations share their staging directory (~SETUPS), whatever the product: one
// name for all.
const char kGuardName[] = "Global\\~SETUPS.Installation";
// Owned by the administrators, which no other user can make an object.
const char kGuardSddl[] = "O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";
const char kWindowMark[] = "~SETUPS.Installation";

HANDLE Guard = nullptr;

// Whether the guard that stands was made by an installation, not by another user.
bool MadeByAnInstallation(HANDLE guard) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(guard, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool trusted = IsTrustedOwner(owner);
  LocalFree(descriptor);
  return trusted;
}

BOOL CALLBACK FindMarked(HWND window, LPARAM found) {
  if (!GetPropA(window, kWindowMark) || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

bool HasAdministratorRights() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators)) {
    return false;
  }
  BOOL member = FALSE;
  const bool known = CheckTokenMembership(nullptr, administrators, &member) != 0;
  FreeSid(administrators);
  return known && member;
}

bool TakeInstallationGuard() {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  ConvertStringSecurityDescriptorToSecurityDescriptorA(kGuardSddl, SDDL_REVISION_1, &security.lpSecurityDescriptor,
                                                       nullptr);
  HANDLE guard = CreateMutexA(security.lpSecurityDescriptor ? &security : nullptr, FALSE, kGuardName);
  const DWORD error = GetLastError();
  LocalFree(security.lpSecurityDescriptor);
  if (guard && error != ERROR_ALREADY_EXISTS) {
    Guard = guard;
    return true;
  }
  // One that stands and is an installation's says no; one we may not open, or that
  // another user made, is nobody's installation.
  const bool held = guard && MadeByAnInstallation(guard);
  if (guard) CloseHandle(guard);
  return !held;
}

void HandInstallationGuard(HANDLE process) {
  HANDLE given = nullptr;
  if (Guard) DuplicateHandle(GetCurrentProcess(), Guard, process, &given, SYNCHRONIZE, FALSE, 0);
}

void MarkInstallationWindow(HWND window) { SetPropA(window, kWindowMark, reinterpret_cast<HANDLE>(1)); }

bool BringInstallationForward() {
  HWND found = nullptr;
  EnumWindows(&FindMarked, reinterpret_cast<LPARAM>(&found));
  if (!found) return false;
  HWND front = GetLastActivePopup(found);
  if (IsIconic(found)) ShowWindow(found, SW_RESTORE);
  SetForegroundWindow(front ? front : found);
  return true;
}

const char kNoRightsEnglish[] =
    "Setup must be run by an administrator: it installs for every user of this computer.\n\n"
    "Sign in with an administrator account, or start SETUP.EXE with \"Run as administrator\", then start it again.";
const char kNoRightsFrench[] =
    "L'installation doit \xEAtre lanc\xE9""e par un administrateur : elle installe pour tous les utilisateurs de cet "
    "ordinateur.\n\nOuvrez une session d'administrateur, ou lancez SETUP.EXE avec \xAB Ex\xE9""cuter en tant "
    "qu'administrateur \xBB, puis relancez-la.";
const char kAlreadyRunningEnglish[] =
    "Setup is already running. Wait until it ends before you start it again.";
const char kAlreadyRunningFrench[] =
    "L'installation est d\xE9j\xE0 en cours. Attendez qu'elle se termine avant de la relancer.";
