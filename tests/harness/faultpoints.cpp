/*
 * Replaces a module's imports of calls that change files or registry keys with wrappers that count
 * them, and can make one fail or end the process just before or after it. A wrapper describes its
 * call as text and goes through Counted to FaultPoints::Next, which records the text and decides
 * what happens. All of them share the one State behind Current, so a FaultPoints object must exist
 * before a counted call arrives, and two cannot be in use at once. The question wrappers are not
 * counted; they only end a failure that is still repeating.
 */
#include "faultpoints.h"

#include <winternl.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct State {
  FaultMode mode = FaultMode::Count;
  // Number of the call to act on, counted from 1. 0 matches no call, because the count is raised
  // before it is compared.
  long at = 0;
  long calls = 0;
  bool fired = false;
  std::string lasting;  // the failed call, failing again until another comes or a question
  std::vector<std::string> trace;
  // Filled by the opens that FaultCreateFileA counts, so that calls which get only a handle can be
  // traced by file name; a handle without an entry shows as "?".
  std::map<HANDLE, std::string> names;  // what each handle the module opened is
};
// The wrappers must have the exact signatures of the system calls, which leaves no room for an
// object pointer, so they find their state here.
State* Current = nullptr;

std::string NameOf(HANDLE file) {
  const auto found = Current->names.find(file);
  return found == Current->names.end() ? "?" : found->second;
}

// One counted call: `call` makes it; `failed` is what the call returns when it fails.
template <typename Result, typename Call>
Result Counted(const std::string& what, DWORD error, Result failed, Call call) {
  // Next is asked before anything is done. Killing before the call happens inside Next, which is
  // why it has no case here.
  switch (FaultPoints::Next(what)) {
    case FaultAction::Fail:
      // The real call is not made, so the disk stays as it was; the caller finds the error where
      // the real call would have left it.
      SetLastError(error);
      return failed;
    case FaultAction::KillAfter:
      // The effect reaches the system but the result is dropped: the process ends before the
      // caller can act on it.
      call();
      TerminateProcess(GetCurrentProcess(), kFaultKillCode);
      break;
    case FaultAction::Make:
      break;
  }
  return call();
}

// The rights that make an open of an existing file count as a change. DELETE is among them because
// a handle with it can rename or remove the file.
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | DELETE | FILE_WRITE_DATA | FILE_APPEND_DATA |
                               FILE_WRITE_ATTRIBUTES | WRITE_DAC | WRITE_OWNER;

HANDLE WINAPI FaultCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE model) {
  const auto call = [&] { return CreateFileA(name, access, share, security, disposition, flags, model); };
  // Opening an existing file just to read it is neither counted nor traced. OPEN_EXISTING with
  // GENERIC_READ passes straight through; with DELETE, or with another disposition such as
  // CREATE_ALWAYS, it is counted.
  if (disposition == OPEN_EXISTING && !(access & kWriteAccess)) return call();
  // An existing file fails as if another program held it open, any other open as if access were
  // denied.
  const DWORD error = disposition == OPEN_EXISTING ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
  const HANDLE file = Counted(std::string("CreateFileA ") + name, error, INVALID_HANDLE_VALUE, call);
  if (file != INVALID_HANDLE_VALUE) Current->names[file] = name;
  return file;
}

BOOL WINAPI FaultWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  // At most 160 bytes of the data go into the description, taken by length because they may hold
  // zero bytes. Next compares descriptions, so two writes to the same file that begin alike count
  // as the same call when a failure lasts.
  const std::string start(static_cast<const char*>(data), size < 160 ? size : 160);
  return Counted("WriteFile " + NameOf(file) + " " + start, ERROR_DISK_FULL, FALSE,
                 [&] { return WriteFile(file, data, size, written, overlapped); });
}

BOOL WINAPI FaultFlushFileBuffers(HANDLE file) {
  return Counted("FlushFileBuffers " + NameOf(file), ERROR_DISK_FULL, FALSE, [&] { return FlushFileBuffers(file); });
}

BOOL WINAPI FaultSetEndOfFile(HANDLE file) {
  return Counted("SetEndOfFile " + NameOf(file), ERROR_DISK_FULL, FALSE, [&] { return SetEndOfFile(file); });
}

BOOL WINAPI FaultSetFileTime(HANDLE file, const FILETIME* created, const FILETIME* accessed,
                             const FILETIME* written) {
  return Counted("SetFileTime " + NameOf(file), ERROR_ACCESS_DENIED, FALSE,
                 [&] { return SetFileTime(file, created, accessed, written); });
}

BOOL WINAPI FaultMoveFileA(LPCSTR from, LPCSTR to) {
  return Counted(std::string("MoveFileA ") + from + " " + to, ERROR_SHARING_VIOLATION, FALSE,
                 [&] { return MoveFileA(from, to); });
}

BOOL WINAPI FaultMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  // The target may be null, which asks for a deletion at the next restart together with
  // MOVEFILE_DELAY_UNTIL_REBOOT; a null pointer must not be appended to a string.
  return Counted(std::string("MoveFileExA ") + from + " " + (to ? to : ""), ERROR_SHARING_VIOLATION, FALSE,
                 [&] { return MoveFileExA(from, to, flags); });
}

BOOL WINAPI FaultCopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  return Counted(std::string("CopyFileA ") + from + " " + to, ERROR_SHARING_VIOLATION, FALSE,
                 [&] { return CopyFileA(from, to, failIfExists); });
}

BOOL WINAPI FaultDeleteFileA(LPCSTR name) {
  return Counted(std::string("DeleteFileA ") + name, ERROR_SHARING_VIOLATION, FALSE,
                 [&] { return DeleteFileA(name); });
}

BOOL WINAPI FaultSetFileAttributesA(LPCSTR name, DWORD attributes) {
  return Counted(std::string("SetFileAttributesA ") + name, ERROR_ACCESS_DENIED, FALSE,
                 [&] { return SetFileAttributesA(name, attributes); });
}

BOOL WINAPI FaultCreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  return Counted(std::string("CreateDirectoryA ") + name, ERROR_ACCESS_DENIED, FALSE,
                 [&] { return CreateDirectoryA(name, security); });
}

BOOL WINAPI FaultRemoveDirectoryA(LPCSTR name) {
  return Counted(std::string("RemoveDirectoryA ") + name, ERROR_ACCESS_DENIED, FALSE,
                 [&] { return RemoveDirectoryA(name); });
}

// Renames, deletes, attributes and times through a handle (a FILE_INFORMATION_CLASS:
// FileBasicInformation 4, FileRenameInformation 10, FileDispositionInformation 13).
NTSTATUS NTAPI FaultNtSetInformationFile(HANDLE file, PIO_STATUS_BLOCK status, PVOID information, ULONG size,
                                         FILE_INFORMATION_CLASS kind) {
  // Nt functions report through their return value, so the failure has to be an NTSTATUS and not a
  // Win32 error code.
  constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
  const auto call = [&] { return NtSetInformationFile(file, status, information, size, kind); };
  const int number = static_cast<int>(kind);
  if (number != 4 && number != 10 && number != 13) return call();
  return Counted("NtSetInformationFile " + NameOf(file) + " " + std::to_string(number), ERROR_SHARING_VIOLATION,
                 kSharingViolation, call);
}

LSTATUS WINAPI FaultRegDeleteKeyA(HKEY key, LPCSTR name) {
  // Registry functions return the error code itself, so it serves as the failed result as well as
  // the last error.
  return Counted(std::string("RegDeleteKeyA ") + name, ERROR_ACCESS_DENIED, static_cast<LSTATUS>(ERROR_ACCESS_DENIED),
                 [&] { return RegDeleteKeyA(key, name); });
}

// A question to the user (the engine's dialogs, message boxes) ends a lasting failure:
// the user's Retry finds the call working again.
INT_PTR WINAPI AskingDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM data) {
  // Cleared before the dialog opens, so a call made after the user's answer is judged afresh.
  if (Current) Current->lasting.clear();
  return DialogBoxParamA(instance, name, owner, procedure, data);
}

int WINAPI AskingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (Current) Current->lasting.clear();
  return MessageBoxA(owner, text, caption, type);
}

struct Replacement {
  const char* dll;
  const char* name;
  const void* replacement;
};

// Kept apart from the counted calls because Cover patches these even when a single call name was
// asked for.
const Replacement kQuestions[] = {
    {"user32.dll", "DialogBoxParamA", reinterpret_cast<const void*>(&AskingDialogBoxParamA)},
    {"user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&AskingMessageBoxA)},
};

const Replacement kCounted[] = {
    {"ntdll.dll", "NtSetInformationFile", reinterpret_cast<const void*>(&FaultNtSetInformationFile)},
    {"advapi32.dll", "RegDeleteKeyA", reinterpret_cast<const void*>(&FaultRegDeleteKeyA)},
    {"kernel32.dll", "CreateFileA", reinterpret_cast<const void*>(&FaultCreateFileA)},
    {"kernel32.dll", "WriteFile", reinterpret_cast<const void*>(&FaultWriteFile)},
    {"kernel32.dll", "FlushFileBuffers", reinterpret_cast<const void*>(&FaultFlushFileBuffers)},
    {"kernel32.dll", "SetEndOfFile", reinterpret_cast<const void*>(&FaultSetEndOfFile)},
    {"kernel32.dll", "SetFileTime", reinterpret_cast<const void*>(&FaultSetFileTime)},
    {"kernel32.dll", "MoveFileA", reinterpret_cast<const void*>(&FaultMoveFileA)},
    {"kernel32.dll", "MoveFileExA", reinterpret_cast<const void*>(&FaultMoveFileExA)},
    {"kernel32.dll", "CopyFileA", reinterpret_cast<const void*>(&FaultCopyFileA)},
    {"kernel32.dll", "DeleteFileA", reinterpret_cast<const void*>(&FaultDeleteFileA)},
    {"kernel32.dll", "SetFileAttributesA", reinterpret_cast<const void*>(&FaultSetFileAttributesA)},
    {"kernel32.dll", "CreateDirectoryA", reinterpret_cast<const void*>(&FaultCreateDirectoryA)},
    {"kernel32.dll", "RemoveDirectoryA", reinterpret_cast<const void*>(&FaultRemoveDirectoryA)},
};

}  // namespace

namespace {
constexpr struct {
  FaultMode mode;
  const char* name;
} kModeNames[] = {{FaultMode::Count, "count"},
                  {FaultMode::Fail, "fail"},
                  {FaultMode::KillBefore, "kill-before"},
                  {FaultMode::KillAfter, "kill-after"}};
}  // namespace

const char* FaultModeName(FaultMode mode) {
  for (const auto& entry : kModeNames) {
    if (entry.mode == mode) return entry.name;
  }
  return "count";
}

// A name that is not in the table gives Count, which makes every call and injects nothing.
FaultMode FaultModeNamed(const char* name) {
  for (const auto& entry : kModeNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.mode;
  }
  return FaultMode::Count;
}

FaultPoints::FaultPoints(HMODULE module, FaultMode mode, long at, const char* only) : only_(only) {
  // The State must stand before Cover patches the first import, since a wrapper uses Current as
  // soon as it is called.
  Current = new State;
  Current->mode = mode;
  Current->at = mode == FaultMode::Count ? 0 : at;
  Cover(module);
}

// Adds patches without touching the State, so the calls of each module covered run on in one count
// and one trace.
void FaultPoints::Cover(HMODULE module) {
  for (const auto& each : kQuestions) {
    patches_.push_back(std::make_unique<ImportPatch>(module, each.dll, each.name, each.replacement));
  }
  for (const auto& each : kCounted) {
    // Without a name in only_ all counted calls are patched; with one, calls of other names go to
    // the system uncounted.
    if (only_ && lstrcmpA(only_, each.name) != 0) continue;
    patches_.push_back(std::make_unique<ImportPatch>(module, each.dll, each.name, each.replacement));
  }
}

// With mode Fail and at = 3, calls 1 and 2 are made and call 3, say a DeleteFileA, fails. If call
// 4 has the same description it fails too; a different call 5 ends the failure and is made.
// Repeats are counted and traced like other calls.
FaultAction FaultPoints::Next(const std::string& what) {
  State& state = *Current;
  state.trace.push_back(what);
  ++state.calls;
  // A failure lasts through the same call's quiet retries (quietretry.h), as a file
  // held open elsewhere does, until another call comes or the user is asked.
  if (!state.lasting.empty() && what == state.lasting) return FaultAction::Fail;
  state.lasting.clear();
  // The count only rises, so the chosen position is met once and a call retried after a question
  // goes through.
  if (state.calls != state.at) return FaultAction::Make;
  state.fired = true;
  switch (state.mode) {
    case FaultMode::Fail:
      state.lasting = what;
      return FaultAction::Fail;
    case FaultMode::KillBefore:
      TerminateProcess(GetCurrentProcess(), kFaultKillCode);
      break;
    case FaultMode::KillAfter:
      return FaultAction::KillAfter;
    case FaultMode::Count:
      break;
  }
  return FaultAction::Make;
}

FaultPoints::~FaultPoints() {
  // The patches go first, while Current still points to a State; a wrapper entered after the
  // deletion would have none to use.
  patches_.clear();
  delete Current;
  Current = nullptr;
}

long FaultPoints::calls() const { return Current->calls; }
bool FaultPoints::fired() const { return Current->fired; }
// The reference points into the State and ends with the FaultPoints object, so copy the trace to
// keep it longer.
const std::vector<std::string>& FaultPoints::trace() const { return Current->trace; }

long FaultEvery() {
  const char* every = std::getenv("LX_FAULT_EVERY");
  const long n = every ? std::atol(every) : 1;
  // Unset, zero, negative and non-numeric values all give 1, so the result can serve as a loop
  // step that always advances.
  return n > 0 ? n : 1;
}
