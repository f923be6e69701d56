// The mutating file-system calls one module makes through kernel32, counted, and one of
// them turned into a fault: made to fail as Windows would, or the process ended just
// before or just after it, as a kill at that moment would. The module's import slots
// are patched (importpatch.h), so the product carries no hook.
//
// Counted: CreateFileA that may create or write (anything but a plain read of an
// existing file), WriteFile, FlushFileBuffers, SetEndOfFile, MoveFileA, MoveFileExA,
// CopyFileA, DeleteFileA, SetFileAttributesA, SetFileTime, CreateDirectoryA and
// RemoveDirectoryA; and ntdll's NtSetInformationFile where it renames, deletes or sets
// attributes or times through a handle, and advapi32's RegDeleteKeyA. A failed call gives the error Windows gives for its usual cause:
// ERROR_DISK_FULL for writing, flushing and extending; ERROR_SHARING_VIOLATION for
// opening, moving, copying and deleting (a file held open elsewhere); ERROR_ACCESS_DENIED
// for attributes, times and folders; a sharing violation for NtSetInformationFile.
//
// A failed call fails again when it is repeated at once (a quiet retry,
// quietretry.h), until another counted call comes or a question is put to the user
// (the module's DialogBoxParamA and MessageBoxA): a file held open elsewhere until the
// user is asked. The retries are counted calls of their own.
//
// One FaultPoints object lives at a time (the calls are counted in one place).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "importpatch.h"

enum class FaultMode { Count, Fail, KillBefore, KillAfter };
// The names the drivers' command lines and LX_FAULTS use: "count", "fail",
// "kill-before", "kill-after"; an unknown name reads as Count.
const char* FaultModeName(FaultMode mode);
FaultMode FaultModeNamed(const char* name);
// What a counted call is to do: be made, fail, or be made and then end the process.
enum class FaultAction { Make, Fail, KillAfter };

class FaultPoints {
 public:
  // Counts `module`'s calls from now on (only those of the function `only`, when
  // given); the call numbered `at` (from 1) gets the fault.
  FaultPoints(HMODULE module, FaultMode mode, long at, const char* only = nullptr);
  ~FaultPoints();
  FaultPoints(const FaultPoints&) = delete;
  FaultPoints& operator=(const FaultPoints&) = delete;

  // Counts another module's calls too, in the same count.
  void Cover(HMODULE module);
  // Counts one call that a wrapper of the test's own makes (`what` for the trace): a
  // kill before it happens here; the caller makes it, fails it, or makes it and ends
  // the process with kFaultKillCode, as told.
  static FaultAction Next(const std::string& what);

  // How many calls were made so far, and whether the fault came.
  long calls() const;
  bool fired() const;
  // One line per call: "MoveFileA C:\T\~LX12AB.TMP C:\T\A.TXT"; a write names its
  // file and the start of what it writes.
  const std::vector<std::string>& trace() const;

 private:
  const char* only_;
  std::vector<std::unique_ptr<ImportPatch>> patches_;
};

// The process exit code of a kill made by a FaultPoints.
constexpr UINT kFaultKillCode = 9;

// LX_FAULT_EVERY=N: the matrices take every N-th call only (1 when unset).
long FaultEvery();
