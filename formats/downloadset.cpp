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
