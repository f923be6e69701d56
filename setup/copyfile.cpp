// Both copies go through CreateFile rather than OpenFile/LZOpenFile: those keep the
// path in a 128-byte OFSTRUCT and refuse the longer paths that SETUP may form. The LZ
// functions come from the system's lz32.dll, loaded from the system directory only:
// SETUP may run from a folder where anybody can put a DLL of that name.
#include "copyfile.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "quietretry.h"
#include "setupglobals.h"
#include "systemdll.h"
#include "tempbuf.h"

namespace {

constexpr DWORD kCopyBlock = 8192;

struct LzFunctions {
  INT(WINAPI* init)(HFILE) = nullptr;
  INT(WINAPI* read)(HFILE, LPSTR, INT) = nullptr;
  void(WINAPI* close)(HFILE) = nullptr;
  bool ok() const { return init && read && close; }
};

const LzFunctions& Lz() {
  static const LzFunctions functions = [] {
    LzFunctions f;
    HMODULE lz32 = LoadSystemLibrary("lz32.dll");
    if (!lz32) return f;
    f.init = reinterpret_cast<decltype(f.init)>(GetProcAddress(lz32, "LZInit"));
    f.read = reinterpret_cast<decltype(f.read)>(GetProcAddress(lz32, "LZRead"));
    f.close = reinterpret_cast<decltype(f.close)>(GetProcAddress(lz32, "LZClose"));
    return f;
  }();
  return functions;
}

// A disk may be a share: its server gets an identification only, never a token of the
// administrator's to act with (a link on the way may name any computer).
HANDLE OpenSource(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// Creates the destination empty (an existing file is emptied).
HANDLE CreateDestination(const char* path) {
  HANDLE out = INVALID_HANDLE_VALUE;
  Quietly([&] {
    out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    return out != INVALID_HANDLE_VALUE;
  });
  return out;
}

bool WriteWhole(HANDLE out, const char* data, DWORD count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(out, data, count, &written, nullptr) || written == 0) return false;
    data += written;
    count -= written;
  }
  return true;
}

// Closes the destination and gives it the source's date and time. A copy that did not
// reach it whole, or whose time could not be set (the next run compares dates), is
// removed and has failed. Returns the copy's result.
int FinishCopy(HANDLE out, bool whole, const char* source, const char* destination) {
  if (!CloseHandle(out)) whole = false;
  if (!whole || !CopyFileTime(source, destination)) {
    Quietly([&] { return DeleteFileA(destination) != 0; });
    return 0;
  }
  return 1;
}

// The length that an SZDD file's header promises, or -1 when the file is not one.
int64_t SzddLength(const char* path) {
  static const unsigned char kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  unsigned char header[14];
  DWORD got = 0;
  HANDLE in = OpenSource(path);
  if (in == INVALID_HANDLE_VALUE) return -1;
  const BOOL read = ReadFile(in, header, sizeof header, &got, nullptr);
  CloseHandle(in);
  if (!read || got != sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) return -1;
  return static_cast<int64_t>(header[10]) | static_cast<int64_t>(header[11]) << 8 |
         static_cast<int64_t>(header[12]) << 16 | static_cast<int64_t>(header[13]) << 24;
}

}  // namespace

int CopyPlain(const char* source, const char* destination) {
  SetFileAttributesA(destination, FILE_ATTRIBUTE_ARCHIVE);
  HANDLE in = OpenSource(source);
  if (in == INVALID_HANDLE_VALUE) return 0;
  HANDLE out = CreateDestination(destination);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return 0;
  }
  TempBuffer buffer(kCopyBlock);
  bool whole = buffer.ok();
  while (whole) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.get(), kCopyBlock, &got, nullptr) ||
        !WriteWhole(out, buffer.get(), got)) {
      whole = false;
      break;
    }
    PumpWaitMessages(WaitDlgWindow);
    if (got < kCopyBlock) break;
  }
  CloseHandle(in);
  return FinishCopy(out, whole, source, destination);
}

int CopyExpand(const char* source, const char* destination) {
  const LzFunctions& lzf = Lz();
  if (!lzf.ok()) return 0;
  const int64_t promised = SzddLength(source);
  const HFILE raw = _lopen(source, OF_READ | OF_SHARE_DENY_NONE);
  if (raw == HFILE_ERROR) return 0;
  const INT lz = lzf.init(raw);
  if (lz < 0) {
    _lclose(raw);
    return 0;
  }
  HANDLE out = CreateDestination(destination);
  if (out == INVALID_HANDLE_VALUE) {
    lzf.close(lz);
    return 0;
  }
  TempBuffer buffer(kCopyBlock);
  bool whole = buffer.ok();
  int64_t total = 0;
  // An SZDD file of an empty file holds no data; Wine's lz32 still yields one stray
  // byte for it, so there is nothing to read.
  while (whole && promised != 0) {
    const INT got = lzf.read(lz, buffer.get(), static_cast<INT>(kCopyBlock));
    if (got < 0 || !WriteWhole(out, buffer.get(), static_cast<DWORD>(got))) {
      whole = false;
      break;
    }
    total += got;
    if (got < static_cast<INT>(kCopyBlock)) break;
  }
  lzf.close(lz);
  if (promised >= 0 && total != promised) whole = false;
  return FinishCopy(out, whole, source, destination);
}

int CopyFileTime(const char* source, const char* destination) {
  HANDLE from = OpenSource(source);
  if (from == INVALID_HANDLE_VALUE) return 0;
  // Setting a time needs only the right to write attributes, which a read-only file
  // grants too.
  HANDLE to = CreateFileA(destination, FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    CloseHandle(from);
    return 0;
  }
  FILETIME written;
  const bool set = GetFileTime(from, nullptr, nullptr, &written) &&
                   SetFileTime(to, nullptr, nullptr, &written);
  const bool closedFrom = CloseHandle(from);
  const bool closedTo = CloseHandle(to);
  return set && closedFrom && closedTo ? 1 : 0;
}

int SameFile(const char* first, const char* second) {
  WIN32_FILE_ATTRIBUTE_DATA a, b;
  if (!GetFileAttributesExA(first, GetFileExInfoStandard, &a) ||
      !GetFileAttributesExA(second, GetFileExInfoStandard, &b) || a.nFileSizeHigh != b.nFileSizeHigh ||
      a.nFileSizeLow != b.nFileSizeLow || CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) != 0) {
    return 0;
  }
  HANDLE one = OpenSource(first), other = OpenSource(second);
  TempBuffer left(kCopyBlock), right(kCopyBlock);
  bool same = one != INVALID_HANDLE_VALUE && other != INVALID_HANDLE_VALUE && left.ok() && right.ok();
  while (same) {
    DWORD got = 0, gotToo = 0;
    same = ReadFile(one, left.get(), kCopyBlock, &got, nullptr) &&
           ReadFile(other, right.get(), kCopyBlock, &gotToo, nullptr) && got == gotToo &&
           std::memcmp(left.get(), right.get(), got) == 0;
    if (got < kCopyBlock) break;
  }
  if (one != INVALID_HANDLE_VALUE) CloseHandle(one);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  return same ? 1 : 0;
}
