// The mkdisks manifest reader on any text: read or refused with FILE:LINE, and what it
// takes has only safe relative destinations. And the property the end user relies on:
// every manifest mkdisks accepts, with its files there, gives disks whose SETUP.INF the
// engine's reader and whose SETUP.LST SETUP's reader accept, each disk within the size
// disk 1 records for it. The manifest lies in a
// scratch folder with a small product (READ.ME, A.TXT, SUB/B.TXT, DOS/D.EXE) and stand-in
// programs, so that its lines can name files that are there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diskbuilder.h"
#include "diskcheck.h"
#include "listreader.h"
#include "manifest.h"
#include "scratchdir.h"
#include "setupinf.h"

namespace fs = std::filesystem;

namespace {

void Spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const fs::path& Root() {
  static const fs::path root = [] {
    const fs::path r = fs::path(ScratchDir()) / ("fuzz-manifest-" + std::to_string(getpid()));
    for (const char* program : {"SETUP.EXE", "UNSQZ.DLL", "UNINSTAL.EXE", "MAIN.EXE", "INSTENG.DLL"}) {
      Spill(r / "bin" / program, std::string("MZ stand-in ") + program);
    }
    Spill(r / "product/READ.ME", std::string(2000, 'r'));
    Spill(r / "product/A.TXT", "a");
    Spill(r / "product/SUB/B.TXT", std::string(300, 'b'));
    Spill(r / "product/DOS/D.EXE", "MZ d");
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& root = Root();
  const std::string path = (root / "product.ini").string();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  Manifest manifest;
  std::string error;
  if (!ReadManifest(path, (root / "bin").string(), &manifest, &error)) {
    if (error.compare(0, path.size(), path) != 0) std::abort();
    return 0;
  }
  for (const ManifestComponent& component : manifest.components) {
    for (const ManifestFile& f : component.files) {
      if (!IsSafeRelativePath(f.destination)) std::abort();
    }
  }
  // Disks of a size that keeps the run short; what does not fit is refused, not built.
  if (manifest.diskSize == 0 || manifest.diskSize > (1 << 20)) manifest.diskSize = 1 << 20;
  std::ostringstream progress;
  DiskSummary summary;
  const fs::path out = root / "out";
  if (!BuildDisks(manifest, out.string(), progress, &summary, &error)) return 0;
  SetupInf inf;
  if (!ParseSetupInf(Slurp(out / "DISK1/SETUP.INF"), &inf, &error)) std::abort();
  const std::string list = (out / "DISK1/SETUP.LST").string();
  const int32_t header = FindSection(list.c_str(), "[Files]");
  if (header == 0 || ScanSystemFileList(list.c_str(), header).problem != ListProblem::Ok) std::abort();
  // And every disk holds what was put on it, in the sizes disk 1 records: an image of
  // that size takes the folder (the floppy images are made from these figures).
  if (inf.diskSize != manifest.diskSize || inf.clusterSize != manifest.clusterSize) std::abort();
  for (const InfDisk& disk : inf.disks) {
    if (DiskBytesUsed((out / disk.folder).string(), inf.clusterSize) > inf.diskSize) std::abort();
  }
  return 0;
}
