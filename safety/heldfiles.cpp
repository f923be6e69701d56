#include "heldfiles.h"

#include <winternl.h>

#include "filefacts.h"
#include "folderrights.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);

namespace {

// A held folder is open for reading only, so that it keeps nobody else from opening it
// (its programs' current directory, their own looks at it); what is made in it is
// judged against the folder's own protection, not the handle's rights.
constexpr ACCESS_MASK kHeldFolder = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr ULONG kHeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kOptions = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;
constexpr ULONG kNoSuchFile = 0x80000006;  // STATUS_NO_MORE_FILES
constexpr int kDirectoryInformation = 1;  // FileDirectoryInformation
constexpr int kDeepest = 16;

// False, with the Win32 error of the status, when it failed.
bool Succeeded(NTSTATUS status) {
  if (NT_SUCCESS(status)) return true;
  SetLastError(RtlNtStatusToDosError(status));
  return false;
}

HANDLE OpenIn(HANDLE folder, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
              PSECURITY_DESCRIPTOR security) {
  UNICODE_STRING named;
  RtlInitUnicodeString(&named, name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &named, OBJ_CASE_INSENSITIVE, folder, security);
  IO_STATUS_BLOCK status;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (!Succeeded(NtCreateFile(&opened, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                              disposition, options | kOptions, nullptr, 0))) {
    return INVALID_HANDLE_VALUE;
  }
  return opened;
}

// No reparse point of any kind is deleted or gone through: what stands there is left.
bool IsNoReparsePoint(HANDLE handle) {
  DWORD attributes = 0;
  return QueryAttributes(handle, &attributes) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeleteTreeAt(HANDLE folder, int depth);

struct Removal {
  HANDLE folder;
  int depth;
  bool whole;
};

bool DeleteEntry(const wchar_t* name, DWORD attributes, void* context) {
  auto* removal = static_cast<Removal*>(context);
  const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  HANDLE entry = OpenToDeleteIn(removal->folder, name, isFolder);
  const bool gone = entry != INVALID_HANDLE_VALUE && IsNoReparsePoint(entry) &&
                    (isFolder ? DeleteTreeAt(entry, removal->depth + 1) : DeleteThrough(entry, true));
  if (entry != INVALID_HANDLE_VALUE) CloseHandle(entry);
  if (!gone) removal->whole = false;
  return true;
}

bool DeleteTreeAt(HANDLE folder, int depth) {
  Removal removal = {folder, depth, true};
  return depth <= kDeepest && ListIn(folder, L"*", &DeleteEntry, &removal) && removal.whole &&
         DeleteThrough(folder, false);
}

}  // namespace

HANDLE HoldFolderAt(const wchar_t* path) {
  return CreateFileW(path, kHeldFolder, kHeldShare, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

HANDLE MakeFolderIn(HANDLE parent, const wchar_t* name, PSECURITY_DESCRIPTOR security) {
  return OpenIn(parent, name, kHeldFolder, kHeldShare, FILE_CREATE, FILE_DIRECTORY_FILE, security);
}

HANDLE MakeFileIn(HANDLE folder, const wchar_t* name) {
  return OpenIn(folder, name, GENERIC_WRITE | SYNCHRONIZE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, nullptr);
}

HANDLE OpenToDeleteIn(HANDLE folder, const wchar_t* name, bool isFolder) {
  if (isFolder) return OpenIn(folder, name, kHeldFolder | DELETE, kHeldShare, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr);
  return OpenIn(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, 0, FILE_OPEN,
                FILE_NON_DIRECTORY_FILE, nullptr);
}

bool ListIn(HANDLE folder, const wchar_t* pattern, EachEntry each, void* context) {
  // FILE_DIRECTORY_INFORMATION: the entry's offset, index, four times, two sizes,
  // attributes, the name's length in bytes, the name.
  alignas(8) unsigned char buffer[4096];
  UNICODE_STRING mask;
  RtlInitUnicodeString(&mask, pattern);
  for (BOOLEAN first = TRUE;; first = FALSE) {
    IO_STATUS_BLOCK status;
    const NTSTATUS listed = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &status, buffer, sizeof buffer,
                                                 static_cast<FILE_INFORMATION_CLASS>(kDirectoryInformation), FALSE,
                                                 first ? &mask : nullptr, first);
    if (static_cast<ULONG>(listed) == kNoSuchFile || listed == static_cast<NTSTATUS>(0xC000000F)) return true;
    if (!Succeeded(listed)) return false;
    for (ULONG at = 0;;) {
      const unsigned char* entry = buffer + at;
      const ULONG next = *reinterpret_cast<const ULONG*>(entry);
      const DWORD attributes = *reinterpret_cast<const ULONG*>(entry + 56);
      const ULONG bytes = *reinterpret_cast<const ULONG*>(entry + 60);
      wchar_t name[MAX_PATH];
      const ULONG length = bytes / sizeof(wchar_t) < MAX_PATH ? bytes / sizeof(wchar_t) : MAX_PATH - 1;
      memcpy(name, entry + 64, length * sizeof(wchar_t));
      name[length] = L'\0';
      const bool dots = lstrcmpW(name, L".") == 0 || lstrcmpW(name, L"..") == 0;
      if (!dots && !each(name, attributes, context)) return true;
      if (next == 0) break;
      at += next;
    }
  }
}

bool DeleteFolderIn(HANDLE parent, const wchar_t* name) {
  HANDLE folder = OpenToDeleteIn(parent, name, true);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const bool gone = IsNoReparsePoint(folder) && DeleteThrough(folder, false);
  CloseHandle(folder);
  return gone;
}

bool DeleteTree(HANDLE folder) { return DeleteTreeAt(folder, 0); }
