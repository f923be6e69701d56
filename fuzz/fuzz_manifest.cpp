// The mkdisks manifest reader on any text: read or refused with FILE:LINE, and what it
// takes has only safe relative destinations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "manifest.h"
#include "scratchdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchDir() + "/fuzz-manifest-" + std::to_string(getpid()) + ".ini";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  Manifest manifest;
  std::string error;
  if (!ReadManifest(path, "", &manifest, &error)) {
    if (error.compare(0, path.size(), path) != 0) std::abort();
    return 0;
  }
  for (const ManifestComponent& component : manifest.components) {
    for (const ManifestFile& f : component.files) {
      if (!IsSafeRelativePath(f.destination)) std::abort();
    }
  }
  return 0;
}
