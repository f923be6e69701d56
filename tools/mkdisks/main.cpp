// mkdisks: builds a product's installation disks from its manifest.
//   mkdisks MANIFEST [--out DIR] [--programs DIR]
// DIR defaults to "disks" beside the manifest; --programs replaces the manifest's
// Programs folder (where SETUP.EXE, UNSQZ.DLL and the system files are).
#include <iostream>
#include <string>

#include "diskbuilder.h"
#include "manifest.h"

int main(int argc, char** argv) {
  std::string manifestPath, out, programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--programs" && i + 1 < argc) {
      programs = argv[++i];
    } else if (manifestPath.empty() && arg[0] != '-') {
      manifestPath = arg;
    } else {
      std::cerr << "usage: mkdisks MANIFEST [--out DIR] [--programs DIR]\n";
      return 2;
    }
  }
  if (manifestPath.empty()) {
    std::cerr << "usage: mkdisks MANIFEST [--out DIR] [--programs DIR]\n";
    return 2;
  }
  Manifest manifest;
  std::string error;
  if (!ReadManifest(manifestPath, programs, &manifest, &error)) {
    std::cerr << "mkdisks: " << error << "\n";
    return 1;
  }
  if (out.empty()) out = manifestPath.substr(0, manifestPath.find_last_of("/\\") + 1) + "disks";
  DiskSummary summary;
  if (!BuildDisks(manifest, out, std::cout, &summary, &error)) {
    std::cerr << "mkdisks: " << error << "\n";
    return 1;
  }
  std::cout << "mkdisks: " << summary.files << " files, " << summary.bytesIn << " bytes in, "
            << summary.bytesOnDisks << " bytes on " << summary.disks << " disk" << (summary.disks == 1 ? "" : "s")
            << " (" << out << ")\n";
  return 0;
}
