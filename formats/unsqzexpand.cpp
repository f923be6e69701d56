// The expanding half of the UNSQZ container, apart from the encoder so that UNSQZ.DLL
// carries inflate only, and in plain C style so that it carries no C++ run time.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unsqzfile.h"

namespace {

constexpr unsigned char kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08,
                        kFlagComment = 0x10, kFlagReserved = 0xE0;
constexpr size_t kBlock = 65536;

// Skips a NUL-terminated field from `pos`; false when it runs off the end.
bool SkipString(const char* bytes, size_t size, size_t* pos) {
  const void* end = *pos < size ? std::memchr(bytes + *pos, '\0', size - *pos) : nullptr;
  if (!end) return false;
  *pos = static_cast<size_t>(static_cast<const char*>(end) - bytes) + 1;
  return true;
}

}  // namespace

bool HasUnsqzHeader(const char* bytes, size_t size) {
  if (size < 10) return false;
  const auto byte = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) != 0x1F || byte(1) != 0x8B || byte(2) != 8 || (byte(3) & kFlagReserved)) return false;
  const unsigned char flags = byte(3);
  size_t pos = 10;
  if (flags & kFlagExtra) {
    if (size < pos + 2) return false;
    pos += 2 + (byte(pos) | byte(pos + 1) << 8);
  }
  if ((flags & kFlagName) && !SkipString(bytes, size, &pos)) return false;
  if ((flags & kFlagComment) && !SkipString(bytes, size, &pos)) return false;
  if (flags & kFlagHcrc) pos += 2;
  return pos <= size;
}

bool IsUnsqzFile(const char* path) {
  // A header with its optional fields fits in the first 64 KiB of any file we write;
  // a longer one is refused.
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char* head = static_cast<char*>(std::malloc(kBlock));
  const size_t got = head ? std::fread(head, 1, kBlock, file) : 0;
  std::fclose(file);
  const bool packed = head && HasUnsqzHeader(head, got);
  std::free(head);
  return packed;
}

// Both buffers of one expansion, freed on every way out.
struct Buffers {
  char* input = static_cast<char*>(std::malloc(kBlock));
  char* output = static_cast<char*>(std::malloc(kBlock));
  ~Buffers() {
    std::free(input);
    std::free(output);
  }
};

UnsqzResult ExpandUnsqzFile(const char* source, const char* destination) {
  Buffers buffers;
  char* const input = buffers.input;
  char* const output = buffers.output;
  if (!input || !output) return UnsqzResult::Corrupt;
  FILE* in = std::fopen(source, "rb");
  if (!in) return UnsqzResult::NoSource;
  // The trailer's length is where the output stops, whatever the data holds.
  unsigned char trailer[4] = {0, 0, 0, 0};
  const bool hasTrailer = std::fseek(in, -4, SEEK_END) == 0 && std::fread(trailer, 1, 4, in) == 4;
  const unsigned long long promised = trailer[0] | trailer[1] << 8 | trailer[2] << 16 |
                                      static_cast<unsigned long long>(trailer[3]) << 24;
  unsigned long long produced = 0;
  std::rewind(in);
  size_t got = hasTrailer ? std::fread(input, 1, kBlock, in) : 0;
  if (!HasUnsqzHeader(input, got)) {
    std::fclose(in);
    return UnsqzResult::NotUnsqz;
  }
  FILE* out = std::fopen(destination, "wb");
  if (!out) {
    std::fclose(in);
    return UnsqzResult::CannotCreate;
  }
  z_stream z{};
  UnsqzResult result = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK ? UnsqzResult::Ok : UnsqzResult::Corrupt;
  int status = Z_OK;
  z.next_in = reinterpret_cast<Bytef*>(input);
  z.avail_in = static_cast<uInt>(got);
  while (result == UnsqzResult::Ok && status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      got = std::fread(input, 1, kBlock, in);
      if (got == 0) {
        result = UnsqzResult::Corrupt;  // the member is cut short
        break;
      }
      z.next_in = reinterpret_cast<Bytef*>(input);
      z.avail_in = static_cast<uInt>(got);
    }
    z.next_out = reinterpret_cast<Bytef*>(output);
    z.avail_out = kBlock;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      // zlib names a bad trailer "incorrect data check" or "incorrect length check".
      result = z.msg && std::strstr(z.msg, "check") ? UnsqzResult::Mismatch : UnsqzResult::Corrupt;
      break;
    }
    const size_t piece = kBlock - z.avail_out;
    produced += piece;
    if (produced > promised) {
      result = UnsqzResult::Mismatch;
      break;
    }
    if (std::fwrite(output, 1, piece, out) != piece) result = UnsqzResult::WriteFailed;
  }
  // Nothing may follow the member.
  if (result == UnsqzResult::Ok && (z.avail_in != 0 || std::fread(input, 1, 1, in) != 0)) {
    result = UnsqzResult::Corrupt;
  }
  inflateEnd(&z);
  std::fclose(in);
  if (std::fclose(out) != 0 && result == UnsqzResult::Ok) result = UnsqzResult::WriteFailed;
  if (result != UnsqzResult::Ok) std::remove(destination);
  return result;
}
