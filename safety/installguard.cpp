#include "installguard.h"

#include <aclapi.h>
#include <sddl.h>

#include "trustedsid.h"

namespace {

// Installations share their staging directory (~SETUPS), whatever the product: one
// name for all.
const char kGuardName[] = "Global\\~SETUPS.Installation";
const wchar_t kNamespace[] = L"~SETUPS";
const wchar_t kNamespacedGuard[] = L"~SETUPS\\Installation";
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

namespace {

// Vista's private namespaces, which XP's headers lack (and this Wine's kernel32 too).
using CreateBoundaryFunction = HANDLE(WINAPI*)(LPCWSTR, ULONG);
using AddSidFunction = BOOL(WINAPI*)(HANDLE*, PSID);
using CreateNamespaceFunction = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
using OpenNamespaceFunction = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
using AddLabelFunction = BOOL(WINAPI*)(HANDLE*, PSID);

// The boundary's high integrity level (Windows 7 on): only an elevated process can make
// the namespace, not the unelevated half of an administrator that shares the group.
bool AddHighIntegrity(HMODULE kernel, HANDLE* boundary) {
  const auto addLabel =
      reinterpret_cast<AddLabelFunction>(GetProcAddress(kernel, "AddIntegrityLabelToBoundaryDescriptor"));
  if (!addLabel) return true;  // Vista: the SID alone
  SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID high = nullptr;
  if (!AllocateAndInitializeSid(&label, 1, SECURITY_MANDATORY_HIGH_RID, 0, 0, 0, 0, 0, 0, 0, &high)) return false;
  const bool added = addLabel(boundary, high) != 0;
  FreeSid(high);
  return added;
}

// The namespace bounded by the Administrators SID and the high integrity level, made or opened (kept open for the
// life of the process: the guard lives in it); false where the system has none.
bool EnterNamespace(SECURITY_ATTRIBUTES* security) {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const auto boundaryOf = reinterpret_cast<CreateBoundaryFunction>(GetProcAddress(kernel, "CreateBoundaryDescriptorW"));
  const auto addSid = reinterpret_cast<AddSidFunction>(GetProcAddress(kernel, "AddSIDToBoundaryDescriptor"));
  const auto create = reinterpret_cast<CreateNamespaceFunction>(GetProcAddress(kernel, "CreatePrivateNamespaceW"));
  const auto open = reinterpret_cast<OpenNamespaceFunction>(GetProcAddress(kernel, "OpenPrivateNamespaceW"));
  if (!boundaryOf || !addSid || !create || !open) return false;
  HANDLE boundary = boundaryOf(kNamespace, 0);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!boundary || !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                             0, 0, 0, &administrators)) {
    return false;
  }
  const bool bounded = addSid(&boundary, administrators) != 0 && AddHighIntegrity(kernel, &boundary);
  FreeSid(administrators);
  HANDLE space = bounded ? create(security, boundary, kNamespace) : nullptr;
  if (!space && bounded && GetLastError() == ERROR_ALREADY_EXISTS) space = open(boundary, kNamespace);
  return space != nullptr;
}

}  // namespace

GuardTaken TakeInstallationGuard() {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  ConvertStringSecurityDescriptorToSecurityDescriptorA(kGuardSddl, SDDL_REVISION_1, &security.lpSecurityDescriptor,
                                                       nullptr);
  SECURITY_ATTRIBUTES* given = security.lpSecurityDescriptor ? &security : nullptr;
  const bool namespaced = EnterNamespace(given);
  HANDLE guard = namespaced ? CreateMutexW(given, FALSE, kNamespacedGuard) : CreateMutexA(given, FALSE, kGuardName);
  const DWORD error = GetLastError();
  LocalFree(security.lpSecurityDescriptor);
  if (guard && error != ERROR_ALREADY_EXISTS) {
    Guard = guard;
    return GuardTaken::Taken;
  }
  // One that stands and is an installation's says no; one we may not open, or that
  // another user made, is a squatter's.
  const bool held = guard && (namespaced || MadeByAnInstallation(guard));
  if (guard) CloseHandle(guard);
  return held ? GuardTaken::Running : GuardTaken::Squatted;
}

void ReleaseInstallationGuard() {
  if (Guard) CloseHandle(Guard);
  Guard = nullptr;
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
const char kGuardSquattedEnglish[] =
    "Another program of this computer holds the name Setup uses to make sure that only one installation runs at a "
    "time, so Setup cannot make sure of it. Restart the computer, then start Setup again.";
const char kGuardSquattedFrench[] =
    "Un autre programme de cet ordinateur d\xE9tient le nom que l'installation utilise pour s'assurer qu'une seule "
    "installation a lieu \xE0 la fois : elle ne peut donc pas s'en assurer. Red\xE9marrez l'ordinateur, puis "
    "relancez l'installation.";
