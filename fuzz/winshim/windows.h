// The few Win32 calls and types that uninstall/logrecords.cpp uses, for its host fuzz
// build (fuzz_logrecords); on this include path only for that target.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using DWORD = uint32_t;
using HANDLE = void*;
using BOOL = int;
constexpr int MAX_PATH = 260;

inline int lstrlenA(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
inline char* lstrcpynA(char* out, const char* in, int size) {
  if (size <= 0) return out;
  int i = 0;
  for (; i < size - 1 && in[i]; ++i) out[i] = in[i];
  out[i] = '\0';
  return out;
}
inline int wsprintfA(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(out, 1025, format, args);  // wsprintfA's own limit
  va_end(args);
  return written;
}
inline HANDLE GetProcessHeap() { return nullptr; }
inline void* HeapAlloc(HANDLE, DWORD, size_t size) { return std::malloc(size); }
inline void* HeapReAlloc(HANDLE, DWORD, void* block, size_t size) { return std::realloc(block, size); }
inline BOOL HeapFree(HANDLE, DWORD, void* block) {
  std::free(block);
  return 1;
}
