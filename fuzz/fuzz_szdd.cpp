// The SZDD decoder on any bytes (strict: the promised length or a refusal), the same
// as the straightforward decoder and the streaming one (in small pieces) where it
// succeeds, and the encoder's output of the same bytes decoding back to them.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "expandstream.h"
#include "szdd.h"

namespace {

// One byte in, one byte out, a ring buffer: the reference for the fast decoders.
std::string StraightforwardDecode(const std::string& data, size_t length) {
  size_t in = kSzddHeaderSize;
  auto next = [&](int* c) {
    if (in >= data.size()) return false;
    *c = static_cast<unsigned char>(data[in++]);
    return true;
  };
  std::string window(4096, ' '), out;
  size_t pos = 4096 - 16;
  int flags, a, b;
  while (out.size() < length && next(&flags)) {
    for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
      if (flags & (1 << bit)) {
        if (!next(&a)) break;
        out += static_cast<char>(a);
        window[pos++ & 4095] = static_cast<char>(a);
      } else {
        if (!next(&a) || !next(&b)) break;
        const size_t from = a | ((b & 0xF0) << 4);
        for (int k = 0; k < (b & 0x0F) + 3; ++k) {
          const char c = window[(from + k) & 4095];
          out += c;
          window[pos++ & 4095] = c;
        }
      }
    }
  }
  return out;
}

std::string Streamed(const std::string& data, size_t length, ExpandResult* result) {
  size_t at = 0;
  std::string out;
  *result = ExpandStream(
      PackMethod::Szdd, length,
      [&](char* buffer, size_t capacity, size_t* got) {
        *got = std::min<size_t>({capacity, 7, data.size() - at});
        std::copy(data.data() + at, data.data() + at + *got, buffer);
        at += *got;
        return true;
      },
      [&](const char* piece, size_t size) {
        out.append(piece, size);
        return true;
      });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string out;
  SzddError error;
  if (SzddDecode(bytes, &out, &error)) {
    if (static_cast<int64_t>(out.size()) != SzddPromisedLength(bytes)) std::abort();
    if (StraightforwardDecode(bytes, out.size()) != out) std::abort();
    ExpandResult streamed;
    if (Streamed(bytes, out.size(), &streamed) != out || streamed != ExpandResult::Ok) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }
  std::string back;
  if (!SzddDecode(SzddEncode(bytes), &back, &error) || back != bytes) std::abort();
  return 0;
}
