// The UNSQZ container: one gzip member (RFC 1952) holding one file. SETUP stages the
// UNSQZ library and asks it, file by file, whether a file is in this format and, if
// so, to expand it.
#pragma once
#include <cstdint>
#include <string>

// The code that SETUP passes to the library's expand call and the library checks.
constexpr int16_t kUnsqzCallCode = 0x5351;

// What an expansion ends with; Ok is 0, every other value is a failure.
enum class UnsqzResult : int16_t {
  Ok = 0,
  BadCode = 1,       // the call code is not kUnsqzCallCode
  BadName = 2,       // the destination name is not a bare file name
  NoSource = 3,      // the source cannot be opened
  NotUnsqz = 4,      // the source has no well-formed gzip header
  CannotCreate = 5,  // the destination cannot be created
  Corrupt = 6,       // the compressed data is damaged or cut short
  Mismatch = 7,      // CRC-32 or length of the trailer differ from the data
  WriteFailed = 8,   // the destination could not be written whole
};

// True when the `size` bytes at `bytes` begin with a well-formed gzip header (magic,
// deflate method, no reserved flag, and every optional field whole).
bool HasUnsqzHeader(const char* bytes, size_t size);
inline bool HasUnsqzHeader(const std::string& bytes) { return HasUnsqzHeader(bytes.data(), bytes.size()); }
// The same for the first bytes of a file; false when it cannot be read.
bool IsUnsqzFile(const char* path);

// Expands `data`, checking the trailer's CRC-32 and length; nothing may follow the
// member. False with a reason in `error` when the data is not a whole, sound member.
bool UnsqzDecode(const std::string& data, std::string* out, UnsqzResult* error);

// Compresses `data` into one member without a name or a time stamp, so that the same
// input always gives the same bytes.
std::string UnsqzEncode(const std::string& data);

// Expands the file `source` into `destination`, streaming, in fixed buffers (no C++
// string or exception code: UNSQZ.DLL is built from this). The output stops as soon as
// it passes the length the member's trailer gives (Mismatch), so a file that expands
// far beyond what it says never fills the disk; a member of 4 GiB or more, whose
// trailer holds its length modulo 2^32, is refused that way too. A destination that
// cannot be written whole is removed, so a damaged file never stays behind as if
// expanded.
UnsqzResult ExpandUnsqzFile(const char* source, const char* destination);
