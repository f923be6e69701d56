#include "unsqzfile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

bool UnsqzDecode(const std::string& data, std::string* out, UnsqzResult* error) {
  out->clear();
  if (!HasUnsqzHeader(data)) {
    *error = UnsqzResult::NotUnsqz;
    return false;
  }
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    *error = UnsqzResult::Corrupt;
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  char block[65536];
  int status;
  do {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    status = inflate(&z, Z_NO_FLUSH);
    out->append(block, sizeof block - z.avail_out);
  } while (status == Z_OK);
  const char* message = z.msg ? z.msg : "";
  const bool trailing = z.avail_in != 0;
  inflateEnd(&z);
  if (status == Z_STREAM_END && !trailing) return true;
  // zlib names a bad trailer "incorrect data check" or "incorrect length check".
  *error = std::strstr(message, "check") ? UnsqzResult::Mismatch : UnsqzResult::Corrupt;
  out->clear();
  return false;
}

std::string UnsqzEncode(const std::string& data) {
  // A window no larger than the data (and tables to match) compresses it as well and
  // spares a small file zlib's largest allocations.
  int windowBits = 9;
  while (windowBits < MAX_WBITS && (size_t{1} << windowBits) < data.size()) ++windowBits;
  const int memLevel = std::min(9, std::max(1, windowBits - 6));
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + windowBits, memLevel, Z_DEFAULT_STRATEGY);
  gz_header header{};
  header.os = 255;  // unknown: the same bytes whichever system builds the disks
  deflateSetHeader(&z, &header);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

