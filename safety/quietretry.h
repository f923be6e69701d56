// A scanner or an indexer opens a file the moment it is written or named, and a
// rename, replace or delete of it fails for as long as it holds it (a sharing or lock
// violation, or access denied). Such a failure is tried again quietly, 20 times at
// 100 ms (about two seconds), before anybody is asked; any other failure is answered at
// once. The retries are counted, not timed, so the same failure makes the same calls.
#pragma once
#include <windows.h>

constexpr int kQuietRetries = 20;
constexpr DWORD kQuietPause = 100;  // milliseconds

constexpr bool MayPass(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// `call` returns true when it worked, else false with the error set; the last error
// stays set.
template <typename Call>
bool Quietly(Call call) {
  for (int retry = 0;; ++retry) {
    if (call()) return true;
    const DWORD error = GetLastError();
    if (retry == kQuietRetries || !MayPass(error)) {
      SetLastError(error);
      return false;
    }
    Sleep(kQuietPause);
  }
}
