// No C++ exception may cross into Windows: every entry point that Windows calls runs
// its work through NoThrow. Built without exceptions (SETUP), it just runs the work.
#pragma once
#include <windows.h>

template <class Work, class Result>
Result NoThrow(Work&& work, Result fallback, const char* where) {
#if defined(__cpp_exceptions)
  try {
    return work();
  } catch (...) {
    OutputDebugStringA(where);
    return fallback;
  }
#else
  (void)fallback;
  (void)where;
  return work();
#endif
}
