// The single download: a program (DOWNLOAD.EXE) with the whole set of disks after its
// image, which mkdisks --exe writes and the program checks and unpacks.
//
//   the program's image, as built, but for its seal (below)
//   each file: "LXF1", its name's length (4 bytes), its size (8), the name (code page
//              1252, "DISK1\SETUP.EXE"), its bytes
//   zero bytes to a multiple of 8 (a signature is then appended with no padding)
//   the trailer: "LXDLSET1", the size of the files' part with its padding (8 bytes),
//                the SHA-256 of that part (32)
//   the Authenticode signature, when the program is signed (it covers all of the above)
//
// The seal: the part's size and SHA-256 again, inside the program's image (the raw data
// of its section ".lxseal": "LXDLSEAL", then the trailer's 40 bytes of values).
// DOWNLOAD.EXE is built with zeros there; mkdisks --exe writes the set's values before
// the whole is signed. The running program takes them from its own mapped image, which
// is the file approved at the elevation prompt whatever becomes of its name since, and
// takes the part's bytes only when they hash to them: the trailer only helps to find
// the part, and lets mkdisks --check tell a cut download from a forged one.
//
// Numbers are little-endian. Plain C style, no run time: the program is small.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sha256.h"

constexpr size_t kSetEntryHead = 16;  // "LXF1", name length, size
constexpr size_t kSetTrailer = 48;
constexpr uint32_t kSetLongestName = 240;

struct SetTrailer {
  uint64_t partSize;  // the files' part, padding included
  unsigned char sha256[kSha256Bytes];
};

struct SetEntryHead {
  uint32_t nameLength;
  uint64_t size;
};

// Where the set's part ends in a program's file of `fileSize` bytes whose first bytes
// are `headers` (the DOS and PE headers: kSetHeaders bytes, or all the file when it is
// shorter): at its signature (the security directory's file offset), or at the file's
// end; false when the bytes are no PE program.
constexpr size_t kSetHeaders = 4096;
bool SetPartEnd(const unsigned char* headers, size_t size, uint64_t fileSize, uint64_t* end);

// The values of the trailer and the seal for the part (padding included) `part` of
// `size` bytes: its size and SHA-256.
SetTrailer SetValuesOf(const void* part, uint64_t size);

// The trailer's 48 bytes read; false when they are no trailer.
bool ReadSetTrailer(const unsigned char bytes[kSetTrailer], SetTrailer* out);
void WriteSetTrailer(const SetTrailer& trailer, unsigned char out[kSetTrailer]);

// The seal, as the trailer: its 48 bytes read (false when they are no seal, or the
// seal of a program mkdisks did not write: zeros), and written.
constexpr size_t kSealBytes = 48;
bool ReadSetSeal(const unsigned char bytes[kSealBytes], SetTrailer* out);
void WriteSetSeal(const SetTrailer& seal, unsigned char out[kSealBytes]);
// Where the seal is in `image` (the program's file, at least its headers and the
// seal's section): its file offset, or 0 when the program has no ".lxseal" section of
// kSealBytes or more that begins with the seal's magic.
uint64_t SetSealOffset(const unsigned char* image, size_t size);

// An entry's 16 head bytes read; false when they are no entry head (or its name is
// longer than kSetLongestName, or empty).
bool ReadSetEntryHead(const unsigned char bytes[kSetEntryHead], SetEntryHead* out);
void WriteSetEntryHead(const SetEntryHead& head, unsigned char out[kSetEntryHead]);
