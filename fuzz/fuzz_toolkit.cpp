// SETUP's string toolkit and MAIN's NextToken on any text: fields, whitespace,
// substrings, file-name parts and tokens stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filenames.h"
#include "nexttoken.h"
#include "toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the field or token number and a delimiter, the rest is text.
  const int16_t n = static_cast<int16_t>(data[0] % 8);
  const char delimiter[2] = {static_cast<char>(data[1] ? data[1] : ';'), '\0'};
  std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  text = text.substr(0, text.find('\0'));
  std::vector<char> out(text.size() + 1);
  GetField(out.data(), text.c_str(), delimiter, n);
  if (std::strlen(out.data()) > text.size()) std::abort();

  std::vector<char> work(text.c_str(), text.c_str() + text.size() + 1);
  RemoveWhitespace(work.data());
  TrimLeft(work.data());
  SubString(out.data(), text.c_str(), n, static_cast<int16_t>(data[1]));
  CountChar(text.c_str(), delimiter[0]);
  DriveNumber(text.c_str());
  if (std::strlen(FileNamePart(text.c_str())) > 15) std::abort();

  char token[16];
  if (NextToken(text.c_str(), token, sizeof token, n) == 1 && std::strlen(token) >= sizeof token) std::abort();
  char compressed[16];
  if (CompressedName(text.c_str(), compressed, sizeof compressed) && std::strlen(compressed) >= sizeof compressed) {
    std::abort();
  }
  IsBareFileName(text.c_str());
  return 0;
}
