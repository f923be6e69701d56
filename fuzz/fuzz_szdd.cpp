// The SZDD decoder on any bytes (strict: the promised length or a refusal), and the
// encoder's output of the same bytes decoding back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "szdd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string out;
  SzddError error;
  if (SzddDecode(bytes, &out, &error)) {
    if (static_cast<int64_t>(out.size()) != SzddPromisedLength(bytes)) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }
  std::string back;
  if (!SzddDecode(SzddEncode(bytes), &back, &error) || back != bytes) std::abort();
  return 0;
}
