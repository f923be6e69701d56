// The SETUP.INF reader: any text is parsed or refused with a reason, never read past
// its end; what it accepts is safe, and is written back and reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setupinf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SetupInf inf, again;
  std::string error;
  if (!ParseSetupInf(text, &inf, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const InfSection& section : inf.sections) {
    for (const InfFile& file : section.files) {
      if (!IsSafeRelativePath(file.destination) || !IsSafeRelativePath(file.diskName)) std::abort();
      if (file.disk < 1 || static_cast<size_t>(file.disk) > inf.disks.size()) std::abort();
    }
  }
  if (!ParseSetupInf(WriteSetupInf(inf), &again, &error) || WriteSetupInf(again) != WriteSetupInf(inf)) std::abort();
  return 0;
}
