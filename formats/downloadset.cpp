/*
 * Turns the fixed-size records of a single download into structs and back, and finds where the
 * set's part ends and where the seal lies in a program's bytes. Everything works on buffers the
 * caller has already filled; no file is opened and no state is kept between calls. Trailer and
 * seal share one layout and one pair of helpers, told apart by their magic, and SetValuesOf
 * computes the values both carry.
 */
#include "downloadset.h"

#include <cstring>

namespace {

const char kTrailerMagic[] = "LXDLSET1";
const char kEntryMagic[] = "LXF1";
const char kSealMagic[] = "LXDLSEAL";
// Seven characters and a NUL fill the 8-byte name field of a section header, so comparing all 8
// bytes matches the whole name, not just a prefix.
const char kSealSection[8] = {'.', 'l', 'x', 's', 'e', 'a', 'l', '\0'};

// Goes from the highest byte down, shifting as it goes: the bytes 34 12 give 0x12, then 0x1234.
uint64_t Le(const unsigned char* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

void PutLe(uint64_t value, int bytes, unsigned char* at) {
  for (int i = 0; i < bytes; ++i, value >>= 8) at[i] = static_cast<unsigned char>(value & 0xFF);
}

}  // namespace

bool SetPartEnd(const unsigned char* headers, size_t size, uint64_t fileSize, uint64_t* end) {
  if (size < 0x40 || headers[0] != 'M' || headers[1] != 'Z') return false;
  const uint64_t pe = Le(headers + 0x3C, 4);
  // The PE signature, the 20-byte file header, then the optional header's magic.
  if (pe + 24 + 2 > size || std::memcmp(headers + pe, "PE\0\0", 4) != 0) return false;
  const uint64_t optional = pe + 24;
  const uint64_t magic = Le(headers + optional, 2);
  // The data directories follow the optional header's fields: 96 bytes of them in PE32,
  // 112 in PE32+; the security directory is the fifth, 8 bytes each.
  const uint64_t directories = optional + (magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0);
  // Equality means neither magic was recognised. With the PE header at 0x80, a PE32+ file has its
  // directories at 0x108 and the security entry at 0x128.
  if (directories == optional || directories + 5 * 8 > size) return false;
  // Unlike the other directories' addresses, this one is a plain file offset, so it can be
  // compared with the file's size.
  const uint64_t security = Le(headers + directories + 4 * 8, 4);
  *end = security && security <= fileSize ? security : fileSize;
  return true;
}

namespace {

// The trailer and the seal: a magic, the part's size, its SHA-256.
bool ReadValues(const char* magic, const unsigned char* bytes, SetTrailer* out) {
  if (std::memcmp(bytes, magic, 8) != 0) return false;
  out->partSize = Le(bytes + 8, 8);
  std::memcpy(out->sha256, bytes + 16, kSha256Bytes);
  // The padding makes the part a multiple of 8. `out` is already filled when this fails, so
  // callers go by the result.
  return out->partSize % 8 == 0;
}

void WriteValues(const char* magic, const SetTrailer& values, unsigned char* out) {
  std::memcpy(out, magic, 8);
  PutLe(values.partSize, 8, out + 8);
  std::memcpy(out + 16, values.sha256, kSha256Bytes);
}

}  // namespace

SetTrailer SetValuesOf(const void* part, uint64_t size) {
  SetTrailer values;
  values.partSize = size;
  Sha256 hash;
  Sha256Begin(&hash);
  Sha256Update(&hash, part, static_cast<size_t>(size));
  Sha256End(&hash, values.sha256);
  return values;
}

bool ReadSetTrailer(const unsigned char bytes[kSetTrailer], SetTrailer* out) {
  return ReadValues(kTrailerMagic, bytes, out);
}

void WriteSetTrailer(const SetTrailer& trailer, unsigned char out[kSetTrailer]) {
  WriteValues(kTrailerMagic, trailer, out);
}

bool ReadSetSeal(const unsigned char bytes[kSealBytes], SetTrailer* out) {
  // A part size or hash of zero is refused even behind a good magic; the trailer has no such
  // check.
  if (!ReadValues(kSealMagic, bytes, out) || out->partSize == 0) return false;
  for (unsigned char b : out->sha256) {
    if (b) return true;
  }
  return false;
}

void WriteSetSeal(const SetTrailer& seal, unsigned char out[kSealBytes]) { WriteValues(kSealMagic, seal, out); }

uint64_t SetSealOffset(const unsigned char* image, size_t size) {
  if (size < 0x40 || image[0] != 'M' || image[1] != 'Z') return 0;
  const uint64_t pe = Le(image + 0x3C, 4);
  if (pe + 24 > size || std::memcmp(image + pe, "PE\0\0", 4) != 0) return 0;
  const uint64_t sections = Le(image + pe + 6, 2);
  // The section table follows the optional header, whose size varies and is read from the file
  // header.
  const uint64_t table = pe + 24 + Le(image + pe + 20, 2);
  // Each section header: its name (8), virtual size and address, raw size and offset.
  for (uint64_t i = 0; i < sections && table + (i + 1) * 40 <= size; ++i) {
    const unsigned char* header = image + table + i * 40;
    if (std::memcmp(header, kSealSection, 8) != 0) continue;
    const uint64_t rawSize = Le(header + 16, 4), offset = Le(header + 20, 4);
    if (rawSize < kSealBytes || offset == 0 || offset + kSealBytes > size) return 0;
    // The first section of that name decides. Zero can mean "none" because offset 0 holds the DOS
    // header.
    return std::memcmp(image + offset, kSealMagic, 8) == 0 ? offset : 0;
  }
  return 0;
}

bool ReadSetEntryHead(const unsigned char bytes[kSetEntryHead], SetEntryHead* out) {
  if (std::memcmp(bytes, kEntryMagic, 4) != 0) return false;
  out->nameLength = static_cast<uint32_t>(Le(bytes + 4, 4));
  out->size = Le(bytes + 8, 8);
  // Bounds the name's length only; the entry's size is left for the caller to check against the
  // part.
  return out->nameLength > 0 && out->nameLength <= kSetLongestName;
}

void WriteSetEntryHead(const SetEntryHead& head, unsigned char out[kSetEntryHead]) {
  std::memcpy(out, kEntryMagic, 4);
  PutLe(head.nameLength, 4, out + 4);
  PutLe(head.size, 8, out + 8);
}
