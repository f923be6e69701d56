#include "folderrights.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <cstring>

#include "filefacts.h"
#include "linktag.h"
#include "pathchars.h"
#include "trustedsid.h"

namespace {

// What lets somebody change a folder's contents, or its protection.
constexpr DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER |
                           GENERIC_WRITE | GENERIC_ALL;
// What lets somebody remove or rename a folder, or what it holds.
constexpr DWORD kRemovals = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// The SID an allowing entry grants to: after its mask, and in an object entry after its
// flags and the object types those say it has. nullptr for an allowing entry of another
// kind (a compound one), which then counts as granting to anybody.
PSID GrantedSid(ACE_HEADER* header) {
  auto* at = reinterpret_cast<unsigned char*>(header) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      return at;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      DWORD flags;
      memcpy(&flags, at, sizeof flags);
      at += sizeof flags;
      if (flags & ACE_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
      if (flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
      return at;
    }
    default:
      return nullptr;
  }
}

// Whether an allowing entry of `dacl` (of any kind: a plain, callback, object or compound
// one) gives somebody untrusted a right of `rights`. An entry only for the children
// counts when `children` (they inherit it).
bool GrantsOthers(PACL dacl, DWORD rights, bool children) {
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return true;
    const BYTE type = header->AceType;
    if (type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_ALLOWED_CALLBACK_ACE_TYPE &&
        type != ACCESS_ALLOWED_OBJECT_ACE_TYPE && type != ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE &&
        type != ACCESS_ALLOWED_COMPOUND_ACE_TYPE) {
      continue;
    }
    const bool inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    const bool inherited = (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) != 0;
    if (inheritOnly && !(children && inherited)) continue;
    const ACCESS_MASK mask = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->Mask;
    const PSID sid = GrantedSid(header);
    if ((mask & rights) && (!sid || !IsTrustedOwner(sid))) return true;
  }
  return false;
}

// Whether the volume of `path` ("X:\...") keeps permissions.
bool KeepsPermissions(const char* path) {
  char root[4] = {path[0], ':', '\\', '\0'};
  DWORD flags = 0;
  return GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_PERSISTENT_ACLS);
}

// The first folder of a chain is `followed`: taken as its path leads (a drive root is a
// mount point under Wine), only required to be a folder.
HANDLE OpenPlainFolder(const char* path, bool followed, bool* link) {
  *link = false;
  HANDLE folder = CreateFileA(path, READ_CONTROL | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | (followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (folder == INVALID_HANDLE_VALUE) return folder;
  FileFacts facts;
  if (followed ? QueryFacts(folder, &facts) && (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)
               : IsPlain(folder, path, true, link)) {
    return folder;
  }
  CloseHandle(folder);
  // A file in the folder's place: no folder can be made there, as when one is missing.
  SetLastError(ERROR_PATH_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool IsPlain(HANDLE handle, const char* path, bool folder, bool* link) {
  FileFacts facts;
  const DWORD named = GetFileAttributesA(path);
  if (!QueryFacts(handle, &facts) || named == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD attributes = facts.attributes | named;
  const bool isLink = IsLinkOpen(handle, attributes);
  if (link) *link = isLink;
  return !isLink && ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

SECURITY_ATTRIBUTES* ProtectedFolderSecurity() {
  static SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  if (!security.lpSecurityDescriptor) {
    ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSddl, SDDL_REVISION_1,
                                                         &security.lpSecurityDescriptor, nullptr);
  }
  return security.lpSecurityDescriptor ? &security : nullptr;
}

FolderRights JudgeFolder(HANDLE folder, bool whole) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return kRightsUnreadable;
  }
  // No DACL at all lets everybody do everything; an owner may always rewrite the DACL.
  const bool others = !dacl || !IsTrustedOwner(owner) || GrantsOthers(dacl, whole ? kChanges : kRemovals, whole);
  LocalFree(descriptor);
  if (!others) return kRightsAdministrators;
  return whole ? kRightsOthersMayChange : kRightsOthersMayRemove;
}

ChainEnd HoldChain(const char* folder, int from, HeldChain* chain) {
  chain->count = 0;
  return MoveChain(folder, from, chain);
}

namespace {

bool SameStart(const char* a, const char* b, int length) {
  for (int i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

ChainEnd MoveChain(const char* folder, int from, HeldChain* chain) {
  const int length = lstrlenA(folder);
  // What is held of `folder` already: folders of the same path, held from the same start.
  int keep = 0;
  if (chain->count > 0 && chain->from == from) {
    while (keep < chain->count && chain->ends[keep] <= length && SameStart(chain->path, folder, chain->ends[keep])) {
      ++keep;
    }
  }
  for (int i = keep; i < chain->count; ++i) CloseHandle(chain->folders[i]);
  chain->count = keep;
  chain->from = from;
  chain->reached = keep ? chain->ends[keep - 1] : 0;
  if (length < 3 || length >= MAX_PATH || folder[1] != ':' || folder[2] != '\\' || from < 3 || from > length ||
      folder[from - 1] != '\\') {
    return kChainFailed;
  }
  lstrcpynA(chain->path, folder, MAX_PATH);
  char part[MAX_PATH];
  // Character by character: the second byte of a two-byte character is no separator.
  for (int end = keep ? chain->ends[keep - 1] : from - 1; end < length; end += static_cast<int>(CharBytes(folder, end))) {
    if (folder[end] != '\\') continue;
    if (chain->count == kMaxHeldFolders) return kChainFailed;
    lstrcpynA(part, folder, end + 2);  // with its backslash: "C:\" opens the root
    if (end > 2) part[end] = '\0';
    bool link = false;
    HANDLE held = OpenPlainFolder(part, end == from - 1, &link);
    if (held == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (link) {
        chain->reached = end;
        return kChainLink;
      }
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kChainMissing : kChainFailed;
    }
    chain->ends[chain->count] = end + 1;
    chain->folders[chain->count++] = held;
    chain->reached = end + 1;
  }
  return kChainWhole;
}

void ReleaseChain(HeldChain* chain) {
  for (int i = 0; i < chain->count; ++i) CloseHandle(chain->folders[i]);
  chain->count = 0;
  chain->reached = 0;
}

FolderRights JudgeChain(const char* folder, const HeldChain& chain, char* named) {
  const int length = lstrlenA(folder);
  lstrcpynA(named, folder, length > 3 && length < MAX_PATH ? length : MAX_PATH);
  if (!KeepsPermissions(folder)) return kRightsNoPermissions;
  const bool whole = chain.reached == length;
  for (int i = 0; i < chain.count; ++i) {
    const FolderRights rights = JudgeFolder(chain.folders[i], whole && i == chain.count - 1);
    if (rights == kRightsAdministrators) continue;
    lstrcpynA(named, folder, chain.ends[i] > 3 ? chain.ends[i] : 4);
    return rights;
  }
  return kRightsAdministrators;
}

namespace {

// ntdll's, as the DDK gives it (the basic information is filefacts.h's).
struct DispositionInformation {
  BOOLEAN remove;
};

// False, with the Win32 error of the status, when it fails.
bool SetInformation(HANDLE handle, void* information, ULONG size, int kind) {
  IO_STATUS_BLOCK status;
  const NTSTATUS result =
      NtSetInformationFile(handle, &status, information, size, static_cast<FILE_INFORMATION_CLASS>(kind));
  if (NT_SUCCESS(result)) return true;
  SetLastError(RtlNtStatusToDosError(result));
  return false;
}

}  // namespace

bool DeleteThrough(HANDLE handle, bool plain) {
  constexpr int kDisposition = 13;  // FileDispositionInformation
  DispositionInformation disposition = {TRUE};
  if (SetInformation(handle, &disposition, sizeof disposition, kDisposition)) return true;
  // Only a read-only file refuses (ERROR_ACCESS_DENIED): its attributes are cleared, and
  // it is asked again. Clearing them for every file cost a call each.
  if (!plain || GetLastError() != ERROR_ACCESS_DENIED) return false;
  NtBasicInformation basic = {};
  basic.attributes = FILE_ATTRIBUTE_NORMAL;
  return SetInformation(handle, &basic, sizeof basic, kFileBasicInformation) &&
         SetInformation(handle, &disposition, sizeof disposition, kDisposition);
}
