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

namespace fs = std::filesystem;

namespace {

// A PE head with one section, the seal's, holding the seal of a program as built.
std::string Program() {
  std::string image(0x240, '\0');
  image[0] = 'M', image[1] = 'Z', image[0x3C] = 0x40;
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  image[0x40 + 6] = 1;            // one section
  image[0x40 + 20] = '\xE0';      // PE32's optional header
  image[0x40 + 24] = 0x0B, image[0x40 + 25] = 0x01;
  const size_t section = 0x40 + 24 + 0xE0;
  image.replace(section, 7, ".lxseal");
  image[section + 16] = 48;       // its raw size, and where it is
  image[section + 21] = 0x02;
  image.replace(0x200, 8, "LXDLSEAL");
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = fs::path(ScratchDir()) / ("fuzz_download." + std::to_string(getpid()));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  const std::string part(reinterpret_cast<const char*>(data), size);
  const fs::path exe = dir / "in.exe", out = dir / "out";
  std::string image;
  if (!WithSet(Program(), part, &image)) std::abort();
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
