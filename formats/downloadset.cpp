#include "downloadset.h"

#include <cstring>

namespace {

const char kTrailerMagic[] = "LXDLSET1";
const char kEntryMagic[] = "LXF1";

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
  if (directories == optional || directories + 5 * 8 > size) return false;
  const uint64_t security = Le(headers + directories + 4 * 8, 4);
  *end = security && security <= fileSize ? security : fileSize;
  return true;
}

bool ReadSetTrailer(const unsigned char bytes[kSetTrailer], SetTrailer* out) {
  if (std::memcmp(bytes, kTrailerMagic, 8) != 0) return false;
  out->partSize = Le(bytes + 8, 8);
  std::memcpy(out->sha256, bytes + 16, kSha256Bytes);
  return out->partSize % 8 == 0;
}

void WriteSetTrailer(const SetTrailer& trailer, unsigned char out[kSetTrailer]) {
  std::memcpy(out, kTrailerMagic, 8);
  PutLe(trailer.partSize, 8, out + 8);
  std::memcpy(out + 16, trailer.sha256, kSha256Bytes);
}

bool ReadSetEntryHead(const unsigned char bytes[kSetEntryHead], SetEntryHead* out) {
  if (std::memcmp(bytes, kEntryMagic, 4) != 0) return false;
  out->nameLength = static_cast<uint32_t>(Le(bytes + 4, 4));
  out->size = Le(bytes + 8, 8);
  return out->nameLength > 0 && out->nameLength <= kSetLongestName;
}

void WriteSetEntryHead(const SetEntryHead& head, unsigned char out[kSetEntryHead]) {
  std::memcpy(out, kEntryMagic, 4);
  PutLe(head.nameLength, 4, out + 4);
  PutLe(head.size, 8, out + 8);
}
