#include "unsqzfile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08,
                        kFlagComment = 0x10, kFlagReserved = 0xE0;

// Skips a NUL-terminated field from `pos`; false when it runs off the end.
bool SkipString(const std::string& bytes, size_t* pos) {
  const size_t end = bytes.find('\0', *pos);
  if (end == std::string::npos) return false;
  *pos = end + 1;
  return true;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

bool HasUnsqzHeader(const std::string& bytes) {
  if (bytes.size() < 10) return false;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) != 0x1F || byte(1) != 0x8B || byte(2) != 8 || (byte(3) & kFlagReserved)) return false;
  const unsigned char flags = byte(3);
  size_t pos = 10;
  if (flags & kFlagExtra) {
    if (bytes.size() < pos + 2) return false;
    pos += 2 + (byte(pos) | byte(pos + 1) << 8);
  }
  if ((flags & kFlagName) && !SkipString(bytes, &pos)) return false;
  if ((flags & kFlagComment) && !SkipString(bytes, &pos)) return false;
  if (flags & kFlagHcrc) pos += 2;
  return pos <= bytes.size();
}

bool IsUnsqzFile(const std::string& path) {
  // A header with its optional fields fits in the first 64 KiB in any file we write;
  // a longer one is refused.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string head(65536, '\0');
  head.resize(std::fread(&head[0], 1, head.size(), file));
  std::fclose(file);
  return HasUnsqzHeader(head);
}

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
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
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

UnsqzResult ExpandUnsqzFile(const std::string& source, const std::string& destination) {
  std::string data;
  if (!ReadFileBytes(source, &data)) return UnsqzResult::NoSource;
  std::string expanded;
  UnsqzResult error = UnsqzResult::Ok;
  if (!UnsqzDecode(data, &expanded, &error)) return error;
  FILE* file = std::fopen(destination.c_str(), "wb");
  if (!file) return UnsqzResult::CannotCreate;
  const bool written = std::fwrite(expanded.data(), 1, expanded.size(), file) == expanded.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return UnsqzResult::Ok;
  std::remove(destination.c_str());
  return UnsqzResult::WriteFailed;
}
