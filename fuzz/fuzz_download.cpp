// The single download's reader (mkdisks --check FILE.EXE): any part, made a download
// whose SHA-256 holds (a PE head, the part padded to 8 bytes, the trailer), unpacks
// only inside the folder it is given, no more bytes than the part holds; every other
// part is refused. Files are written for real, in a scratch folder of this process.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "download.h"
#include "scratchdir.h"
#include "sealedprogram.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = fs::path(ScratchDir()) / ("fuzz_download." + std::to_string(getpid()));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  const std::string part(reinterpret_cast<const char*>(data), size);
  const fs::path exe = dir / "in.exe", out = dir / "out";
  std::string image;
  if (!WithSet(SealedProgram(), part, &image)) std::abort();
  std::ofstream(exe, std::ios::binary) << image;
  std::string error;
  UnpackDownload(exe.string(), out.string(), &error);
  uintmax_t written = 0;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == exe) continue;
    const fs::path where = it->path().lexically_relative(out);
    if (where.empty() || *where.begin() == "..") std::abort();  // outside the folder given
    if (it->is_regular_file()) written += it->file_size();
  }
  if (written > part.size()) std::abort();
  fs::remove_all(dir, ignored);
  return 0;
}
