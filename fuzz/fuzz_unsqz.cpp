// The UNSQZ (gzip) container reader on any bytes, and the encoder's round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "unsqzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string out;
  UnsqzResult result;
  if (UnsqzDecode(bytes, &out, &result) && !HasUnsqzHeader(bytes)) std::abort();
  std::string back;
  if (!UnsqzDecode(UnsqzEncode(bytes), &back, &result) || back != bytes) std::abort();
  return 0;
}
