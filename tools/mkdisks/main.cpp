// mkdisks: builds a product's installation disks from its manifest, or checks a set.
//   mkdisks MANIFEST [--out DIR] [--programs DIR] [--disk-size BYTES] [--images] [--iso] [--exe FILE] [--allow-x64]
//   mkdisks --check DIR [--disk-size BYTES] [--cluster-size BYTES] [--allow-x64]
// --check takes the disk and cluster sizes the set was made for (DISK1's SETUP.INF
// records them) unless given. DIR defaults to "disks" beside the manifest; --programs replaces the manifest's
// Programs folder (where SETUP.EXE, UNSQZ.DLL and the system files are), --disk-size
// its DiskSize; --images writes floppy images, or with DiskSize 0 (one disk of no
// limit) the CD image that --iso writes. The programs are for x86 (32-bit) unless --allow-x64 takes a set for
// x86-64, which only 64-bit Windows starts. --exe writes the whole set as one program
// too (the Programs folder's DOWNLOAD.EXE with the disks after it), signed with --sign.
//   --sign PFX | --sign-cert CERT --sign-key KEY  [--sign-password-file FILE] [--timestamp URL]
// signs the programs (osslsigncode, SHA-256) before they are packed; the key's password
// comes from a file, never the command line. --check --signer CA requires every program
// signed, by a chain to CA.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "diskbuilder.h"
#include "diskcheck.h"
#include "diskimages.h"
#include "download.h"
#include "manifest.h"

namespace {
const char kUsage[] =
    "usage: mkdisks MANIFEST [--out DIR] [--programs DIR] [--disk-size BYTES] [--images] [--iso] [--exe FILE]\n"
    "               [--allow-x64]\n"
    "       mkdisks --check DIR [--disk-size BYTES] [--cluster-size BYTES] [--allow-x64] [--signer CA]\n"
    "  signing: --sign PFX | --sign-cert CERT --sign-key KEY, [--sign-password-file FILE] [--timestamp URL]\n";

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

int Run(int argc, char** argv) {
  std::string manifestPath, out, programs, diskSize, check, clusterSize, exe;
  bool images = false, iso = false, allowX64 = false;
  SignOptions sign;
  std::string signer;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--programs" && i + 1 < argc) {
      programs = argv[++i];
    } else if (arg == "--disk-size" && i + 1 < argc) {
      diskSize = argv[++i];
    } else if (arg == "--images") {
      images = true;
    } else if (arg == "--iso") {
      iso = true;
    } else if (arg == "--exe" && i + 1 < argc) {
      exe = argv[++i];
    } else if (arg == "--allow-x64") {
      allowX64 = true;
    } else if (arg == "--sign" && i + 1 < argc) {
      sign.pfx = argv[++i];
    } else if (arg == "--sign-cert" && i + 1 < argc) {
      sign.cert = argv[++i];
    } else if (arg == "--sign-key" && i + 1 < argc) {
      sign.key = argv[++i];
    } else if (arg == "--sign-password-file" && i + 1 < argc) {
      sign.passwordFile = argv[++i];
    } else if (arg == "--timestamp" && i + 1 < argc) {
      sign.timestamp = argv[++i];
    } else if (arg == "--signer" && i + 1 < argc) {
      signer = argv[++i];
    } else if (arg == "--check" && i + 1 < argc) {
      check = argv[++i];
    } else if (arg == "--cluster-size" && i + 1 < argc) {
      clusterSize = argv[++i];
    } else if (manifestPath.empty() && arg[0] != '-') {
      manifestPath = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if ((!diskSize.empty() && !IsNumber(diskSize)) || (!clusterSize.empty() && !IsNumber(clusterSize))) {
    std::cerr << "mkdisks: --disk-size and --cluster-size take a number of bytes\n";
    return 2;
  }
  if ((!sign.pfx.empty() && !sign.cert.empty()) || sign.cert.empty() != sign.key.empty() ||
      (!sign.any() && (!sign.passwordFile.empty() || !sign.timestamp.empty()))) {
    std::cerr << "mkdisks: sign with --sign PFX, or with --sign-cert and --sign-key together\n";
    return 2;
  }
  if (!check.empty()) {
    if (!manifestPath.empty() || !out.empty() || !programs.empty() || images || iso || sign.any() || !exe.empty()) {
      std::cerr << kUsage;
      return 2;
    }
    CheckLimits limits;
    if (!diskSize.empty()) limits.diskSize = std::stoull(diskSize);
    if (!clusterSize.empty() && std::stoull(clusterSize) > 0) limits.clusterSize = std::stoull(clusterSize);
    limits.allowX64 = allowX64;
    limits.signer = signer;
    std::error_code kind;
    const bool sound = std::filesystem::is_regular_file(check, kind) ? CheckImages(check, limits, std::cout)
                                                                     : CheckDisks(check, limits, std::cout);
    std::cout << "mkdisks: " << check << (sound ? ": the disks are sound\n" : ": the disks have problems\n");
    return sound ? 0 : 1;
  }
  if (manifestPath.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  Manifest manifest;
  std::string error;
  if (!ReadManifest(manifestPath, programs, &manifest, &error)) {
    std::cerr << "mkdisks: " << error << "\n";
    return 1;
  }
  for (const std::string& warning : manifest.warnings) std::cerr << "mkdisks: warning: " << warning << "\n";
  if (!diskSize.empty()) manifest.diskSize = std::stoull(diskSize);
  manifest.allowX64 = allowX64;
  manifest.sign = sign;
  if (out.empty()) out = manifestPath.substr(0, manifestPath.find_last_of("/\\") + 1) + "disks";
  DiskSummary summary;
#ifdef _WIN32
  if (images || iso || sign.any()) {
    std::cerr << "mkdisks: --images, --iso and --sign need the Linux build of mkdisks (mtools, xorriso, osslsigncode)\n";
    return 2;
  }
#endif
  // No floppy holds a disk of no limit: its image is a CD's.
  if (images && manifest.diskSize == 0) images = false, iso = true;
  if (!BuildDisks(manifest, out, std::cout, &summary, &error) ||
      (images && !WriteImages(out, manifest.diskSize, manifest.time, std::cout, &error)) ||
      (iso && !WriteIso(out, manifest.name, manifest.time, std::cout, &error)) ||
      (!exe.empty() && !WriteDownload(out, manifest.programs, exe, manifest.sign, std::cout, &error))) {
    std::cerr << "mkdisks: " << error << "\n";
    return 1;
  }
  for (const std::string& warning : summary.warnings) std::cerr << "mkdisks: warning: " << warning << "\n";
  std::cout << "mkdisks: " << summary.files << " files, " << summary.bytesIn << " bytes in, "
            << summary.bytesOnDisks << " bytes on " << summary.disks << " disk" << (summary.disks == 1 ? "" : "s")
            << " (" << out << "), programs for " << summary.architecture << "\n";
  return 0;
}

// Whatever goes wrong ends with a message and status 1, never an abort: the earlier
// disks stay as they were (BuildDisks puts a new set in place only once it is whole).
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "mkdisks: " << failure.what() << "\n";
  } catch (...) {
    std::cerr << "mkdisks: an unexpected error\n";
  }
  return 1;
}
