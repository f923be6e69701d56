#include "diskimages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "download.h"
#include "filebytes.h"
#include "privatefolder.h"
#include "runtool.h"
#include "scripttime.h"
#include "setupinf.h"
#include "textline.h"

#ifndef _WIN32
#include <stdlib.h>
#include <utime.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Format {
  unsigned long long capacity;  // the bytes its FAT12 file system holds
  const char* size;             // mformat -f
};
const Format kFormats[] = {{362496, "360"}, {730112, "720"}, {1213952, "1200"}, {1457664, "1440"}};

// Runs an mtools command; its exit status, or -1 when it cannot be started.
int Run(const std::vector<std::string>& args, long long epoch) {
  return RunTool(args, {"MTOOLS_SKIP_CHECK=1", "SOURCE_DATE_EPOCH=" + std::to_string(epoch)});
}

// A disk's folder and those in it (or a file of mkdisks' own) get the manifest's time
// too, for the image's entries of them.
void DateFolders(const fs::path& disk, long long epoch) {
#ifndef _WIN32
  std::error_code ignored;
  const struct utimbuf times {static_cast<time_t>(epoch), static_cast<time_t>(epoch)};
  utime(disk.c_str(), &times);
  if (!fs::is_directory(disk, ignored)) return;
  for (const auto& entry : fs::recursive_directory_iterator(disk, ignored)) {
    if (entry.is_directory()) utime(entry.path().c_str(), &times);
  }
#else
  (void)disk;
  (void)epoch;
#endif
}

// mtools hands an image's name to the shell to expand it: it only ever gets this fixed
// plain name in a private folder.
fs::path ImageIn(const PrivateFolder& place) { return place.path / "DISK.IMG"; }

// `from` moved to `to` (copied when they lie on two file systems); false when it could
// not be, with the reason in `error`.
bool MoveInto(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::rename(from, to, error);
  if (!error) return true;
  const PrivateFolder beside(to.parent_path(), "copy");
  if (beside.path.empty()) return false;
  const fs::path partial = beside.path / to.filename();
  error.clear();
  fs::copy_file(from, partial, error);
  if (!error) fs::rename(partial, to, error);
  return !error;
}

}  // namespace

std::string VolumeLabel(const std::string& label, int disk) {
  std::string clean;
  for (char c : label) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool allowed = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == ' ';
    if (allowed && !(u == ' ' && (clean.empty() || clean.back() == ' '))) clean += u;
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  if (clean.size() <= 11) return clean.empty() ? "DISK " + std::to_string(disk) : clean;
  const std::string number = " " + std::to_string(disk);
  std::string start = clean.substr(0, 11 - number.size());
  while (!start.empty() && start.back() == ' ') start.pop_back();
  return start + number;
}

std::string IsoLabel(const std::string& product) {
  std::string label;
  for (const char c : product) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    label += (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ? u : '_';
  }
  return label.empty() ? "DISKS" : label.substr(0, 32);
}

bool WriteIso(const std::string& outDir, const std::string& product, const std::string& time, std::ostream& progress,
              std::string* error) {
  std::string text;
  ReadFileBytes(fs::path(outDir) / "DISK1" / "SETUP.INF", &text);
  SetupInf inf;
  if (!ParseSetupInf(text, &inf, error)) return *error = "--iso: DISK1/SETUP.INF " + *error, false;
  const long long epoch = EpochOf(time.empty() ? "19940601T120000" : time);
  const PrivateFolder place, beside(outDir, "iso");
  if (place.path.empty() || beside.path.empty()) return *error = "--iso: no private folder can be made", false;
  const fs::path image = fs::path(outDir) / "DISKS.ISO", partial = beside.path / "DISKS.ISO";
  std::error_code ignored;
  const std::string label = IsoLabel(product);
  std::vector<std::string> make = {"xorriso", "-no_rc", "-outdev", partial.string(), "-volid", label,
                                   "-joliet", "on", "-rockridge", "off"};
  for (const InfDisk& disk : inf.disks) {
    DateFolders(fs::path(outDir) / disk.folder, epoch);
    make.insert(make.end(), {"-map", (fs::path(outDir) / disk.folder).string(), "/" + disk.folder});
  }
  // The CD starts by itself (AutoPlay offers SETUP.EXE, under the product's name and
  // icon), and whoever opens it finds SETUP.EXE first: started at the root, Setup takes
  // DISK1\ as its disk.
  const fs::path autorun = place.path / "AUTORUN.INF";
  {
    std::ofstream out(autorun, std::ios::binary);
    out << "[autorun]\r\nopen=SETUP.EXE\r\nicon=SETUP.EXE,0\r\nlabel=" << product << "\r\n";
    if (!out) return *error = autorun.string() + ": cannot be written", false;
  }
  DateFolders(autorun, epoch);
  make.insert(make.end(), {"-map", autorun.string(), "/AUTORUN.INF", "-map",
                           (fs::path(outDir) / inf.disks.front().folder / "SETUP.EXE").string(), "/SETUP.EXE"});
  // The root is no folder on the host: made now, it would carry this second's time.
  for (const char* times : {"b-c", "c"}) make.insert(make.end(), {"-alter_date", times, "=" + std::to_string(epoch), "/", "--"});
  make.push_back("-commit");
  const int made = RunTool(make, {"SOURCE_DATE_EPOCH=" + std::to_string(epoch)}, &text);
  if (made != 0) {
    return *error = "--iso: xorriso failed" + std::string(made == -1 ? " (is xorriso installed?)" : ": " + text), false;
  }
  fs::rename(partial, image, ignored);
  if (ignored) return *error = image.string() + ": " + ignored.message(), false;
  progress << "DISKS.ISO: " << inf.disks.size() << " disk" << (inf.disks.size() == 1 ? "" : "s") << ", label \""
           << label << "\"\n";
  return true;
}

bool WriteImages(const std::string& outDir, unsigned long long diskSize, const std::string& time,
                 std::ostream& progress, std::string* error) {
  const Format* format = nullptr;
  for (const Format& f : kFormats) {
    if (!format && diskSize != 0 && diskSize <= f.capacity) format = &f;
  }
  if (!format) return *error = "--images: no floppy format holds DiskSize " + std::to_string(diskSize), false;
  std::string text;
  ReadFileBytes(fs::path(outDir) / "DISK1" / "SETUP.INF", &text);
  SetupInf inf;
  if (!ParseSetupInf(text, &inf, error)) return *error = "--images: DISK1/SETUP.INF " + *error, false;
  const long long epoch = EpochOf(time.empty() ? "19940601T120000" : time);
  const PrivateFolder place;
  if (place.path.empty()) return *error = "--images: no private temporary folder can be made", false;
  for (size_t d = 0; d < inf.disks.size(); ++d) {
    const fs::path folder = fs::path(outDir) / inf.disks[d].folder;
    const fs::path image = fs::path(outDir) / (inf.disks[d].folder + ".IMG");
    const fs::path partial = ImageIn(place);
    std::error_code ignored;
    fs::remove(partial, ignored);
    const std::string label = VolumeLabel(inf.disks[d].label, static_cast<int>(d) + 1);
    DateFolders(folder, epoch);
    std::vector<std::string> copy = {"mcopy", "-i", partial.string(), "-s", "-m", "-Q"};
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    copy.insert(copy.end(), entries.begin(), entries.end());
    copy.push_back("::/");
    const int formatted = Run({"mformat", "-i", partial.string(), "-C", "-f", format->size, "-N",
                               "4C584C4D", "-v", label, "::"},
                              epoch);
    const int copied = formatted == 0 ? Run(copy, epoch) : -1;
    if (formatted != 0 || copied != 0) {
      fs::remove(partial, ignored);
      *error = "--images: " + std::string(formatted != 0 ? "mformat" : "mcopy") + " failed for " +
               inf.disks[d].folder + (formatted == -1 ? " (is mtools installed?)" : "");
      return false;
    }
    if (!MoveInto(partial, image, ignored)) return *error = image.string() + ": " + ignored.message(), false;
    progress << inf.disks[d].folder << ".IMG: " << format->size << " KB floppy, label \"" << label << "\"\n";
  }
  return true;
}

// The single download: sound (its disks as written) and, with a signer, signed by a
// chain to it; then its disks, unpacked into a private folder, checked as a set.
bool CheckDownload(const std::string& exe, const CheckLimits& limits, std::ostream& report) {
  const PrivateFolder place;
  std::string error;
  if (place.path.empty() || !UnpackDownload(exe, (place.path / "SET").string(), &error)) {
    report << (place.path.empty() ? exe + ": no private temporary folder can be made to read it into" : error) << "\n";
    return false;
  }
  bool sound = true;
  std::string image;
  if (!limits.signer.empty() && (!ReadFileBytes(exe, &image) ||
                                 CheckSignature(image, limits.signer) != SignatureState::Signed)) {
    report << exe << ": not signed by a chain to " << limits.signer << "\n";
    sound = false;
  }
  return CheckDisks((place.path / "SET").string(), limits, report) && sound;
}

bool CheckImages(const std::string& image, const CheckLimits& limits, std::ostream& report) {
  if (UpperAscii(fs::path(image).extension().string()) == ".EXE") return CheckDownload(image, limits, report);
#ifdef _WIN32
  report << image << ": reading an image needs the Linux build of mkdisks (mtools, xorriso)\n";
  return false;
#endif
  const PrivateFolder place;
  std::error_code ignored;
  const fs::path set = place.path / "SET";
  if (place.path.empty() || !fs::create_directories(set, ignored)) {
    report << image << ": no private temporary folder can be made to read it into\n";
    return false;
  }
  const fs::path given(image);
  std::string said;
  if (UpperAscii(given.extension().string()) == ".ISO") {
    if (RunTool({"xorriso", "-no_rc", "-osirrox", "on", "-indev", image, "-extract", "/", set.string()}, {}, &said) != 0) {
      report << image << ": xorriso cannot read it as a CD image (is xorriso installed?)\n" << said;
      return false;
    }
    return CheckDisks(set.string(), limits, report);
  }
  // The set's images as --images names them, else the one given as disk 1.
  const std::string name = UpperAscii(given.filename().string());
  const bool numbered = name == "DISK1.IMG";
  for (int d = 1;; ++d) {
    const fs::path each = numbered ? given.parent_path() / ("DISK" + std::to_string(d) + ".IMG") : given;
    if (d > 1 && (!numbered || !fs::exists(each, ignored))) break;
    const std::string disk = "DISK" + std::to_string(d);
    // mtools hands an image's name to the shell: it reads a copy of a fixed plain name.
    if (!fs::copy_file(each, ImageIn(place), fs::copy_options::overwrite_existing, ignored) ||
        !fs::create_directories(set / disk, ignored) ||
        RunTool({"mcopy", "-s", "-n", "-m", "-i", ImageIn(place).string(), "::", (set / disk).string()},
                {"MTOOLS_SKIP_CHECK=1"}, &said) != 0) {
      report << each.string() << ": mtools cannot read it as a floppy image (is mtools installed?)\n" << said;
      return false;
    }
  }
  return CheckDisks(set.string(), limits, report);
}
