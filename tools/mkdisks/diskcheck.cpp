/*
 * Verifies a finished set of disks and reports what is wrong with it. Run parses DISK1's
 * SETUP.INF, checks the system files that SETUP.LST names, then the script's files, and last walks
 * each disk folder for strays and for space used. Along the way Known collects the path of every
 * file the set names, so the walk has to come after both lists. Problem writes each finding,
 * clears the overall result and counts it against its disk. HoldsOnlyItsFiles drives the same
 * class in a lighter mode that looks at names and ignores the verdict.
 */
#include "diskcheck.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "filebytes.h"
#include "filenames.h"
#include "listreader.h"
#include "pearch.h"
#include "privatefolder.h"
#include "setupinf.h"
#include "signing.h"
#include "szdd.h"
#include "textline.h"
#include "unsqzfile.h"

namespace fs = std::filesystem;

namespace {

// The file as the engine will have it: expanded by its method.
bool Expand(const std::string& stored, PackMethod method, std::string* out) {
  // Storing plain cannot fail here, so a damaged plain file shows up only in the size and CRC-32
  // comparison that CheckScript makes afterwards.
  SzddError szdd;
  UnsqzResult unsqz;
  switch (method) {
    case PackMethod::Szdd: return SzddDecode(stored, out, &szdd);
    case PackMethod::Unsqz: return UnsqzDecode(stored, out, &unsqz);
    case PackMethod::None: *out = stored; return true;
  }
  return false;
}

// One check of one set: the counters, the known names and the reference architecture build up
// during Run and are never reset, so each check needs a new object.
class Checker {
 public:
  // `namesOnly`: only which files the set names, none read.
  Checker(const std::string& dir, const CheckLimits& limits, std::ostream& report, bool namesOnly = false)
      : dir_(dir), limits_(limits), report_(report), namesOnly_(namesOnly) {}
  bool Run();
  // Whether the script was read, and how many files on the disks it and the list do not name.
  bool read() const { return read_; }
  int strays() const { return strays_; }

 private:
  // A problem of disk `disk` (1-based).
  void Problem(int disk, const std::string& what) {
    // Disk 0 stands for a problem of the set as a whole. It still makes the result false but is
    // counted for no disk, as is anything found before Run has sized problems_.
    report_ << "problem: " << what << "\n";
    ok_ = false;
    if (disk >= 1 && disk <= static_cast<int>(problems_.size())) ++problems_[disk - 1];
  }
  void CheckList(const fs::path& disk1);
  void CheckProgram(int disk, const std::string& where, const std::string& image);
  void CheckScript(const SetupInf& inf);
  // `path`, a file of the set, is one SETUP.INF or SETUP.LST names (or SETUP's own).
  void Known(const fs::path& path) { known_.insert(path.lexically_normal().string()); }
  void CheckUnknown(int disk, const fs::path& folder);

  fs::path dir_;
  CheckLimits limits_;
  std::ostream& report_;
  bool ok_ = true;
  // Both are indexed by disk number minus one and sized by Run once the script tells how many
  // disks there are.
  std::vector<int> files_, problems_;
  PeArch arch_ = PeArch::NotAProgram;  // of the programs seen so far
  int signed_ = 0;
  std::string unsigned_;  // the programs without a signature, named
  bool unchecked_ = false;
  std::set<std::string> known_;  // the files the script and the list name, as host paths
  int strays_ = 0;                // files on the disks that neither names
  bool namesOnly_;
  bool read_ = false;
};

// A file the script does not name is no file of this set: left from another one, or
// a copy that changed its name (a tool that wrote its characters beyond ASCII in
// another code page). The installation would ask for the one it names.
void Checker::CheckUnknown(int disk, const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    // Paths are compared as text. Both sides are built from dir_ and normalized the same way, so a
    // name matches only when it is spelled exactly as Known recorded it.
    if (!entry.is_regular_file(ignored) || known_.count(entry.path().lexically_normal().string())) continue;
    ++strays_;
    Problem(disk, folder.filename().string() + "/" + fs::relative(entry.path(), folder, ignored).generic_string() +
                      " is on the disk, but SETUP.INF and SETUP.LST name no such file: a file of another set, or a "
                      "copy that changed its name");
  }
}

// The first program seen sets the architecture the later ones are compared with, even if that
// first one was itself reported. Files that are no programs leave before the signature check and
// count neither as signed nor as unsigned.
void Checker::CheckProgram(int disk, const std::string& where, const std::string& image) {
  if (namesOnly_) return;
  const PeArch arch = ArchitectureOf(image);
  if (arch == PeArch::NotAProgram) return;
  if (arch != PeArch::X86 && !(arch == PeArch::X64 && limits_.allowX64)) {
    Problem(disk, where + " is a program for " + ArchitectureName(arch) + ", not x86 (32-bit): 32-bit Windows cannot start it");
  } else if (arch_ != PeArch::NotAProgram && arch != arch_) {
    Problem(disk, where + " is a program for " + ArchitectureName(arch) + ", the set's others for " + ArchitectureName(arch_));
  }
  if (arch_ == PeArch::NotAProgram) arch_ = arch;
  switch (CheckSignature(image, limits_.signer)) {
    case SignatureState::Signed: ++signed_; break;
    case SignatureState::Unsigned:
      // Without a signer an unsigned program is only named in the summary; with one it is a
      // problem too.
      unsigned_ += (unsigned_.empty() ? "" : ", ") + where;
      if (!limits_.signer.empty()) Problem(disk, where + " is not signed");
      break;
    case SignatureState::Damaged: Problem(disk, where + ": its signature does not match its bytes"); break;
    case SignatureState::Untrusted: Problem(disk, where + ": its signature does not lead to " + limits_.signer); break;
    case SignatureState::Unchecked: unchecked_ = true; break;
  }
}

// A return before the loop leaves the system files out of known_, so CheckUnknown then reports
// them as strays, and HoldsOnlyItsFiles answers false for such a set.
void Checker::CheckList(const fs::path& disk1) {
  // SETUP's reader works on a file: an SZDD list is read as SETUP stages it, expanded.
  std::string list;
  if (!ReadFileBytes(disk1 / "SETUP.LST", &list)) return Problem(1, "DISK1\\SETUP.LST cannot be read");
  std::string expanded;
  SzddError szdd;
  std::error_code ignored;
  const PrivateFolder place;
  if (place.path.empty()) return Problem(1, "no private temporary folder can be made to read DISK1\\SETUP.LST in");
  const fs::path plain = place.path / "SETUP.LST";
  // The stream is a temporary that closes at the end of this statement, so the list is completely
  // written before FindSection opens it by name.
  std::ofstream(plain, std::ios::binary) << (SzddDecode(list, &expanded, &szdd) ? expanded : list);
  const int32_t header = FindSection(plain.string().c_str(), "[Files]");
  const ListScan scan = header ? ScanSystemFileList(plain.string().c_str(), header) : ListScan{ListProblem::Unreadable};
  if (!header) return Problem(1, "DISK1\\SETUP.LST has no [Files] section");
  if (scan.problem != ListProblem::Ok) {
    return Problem(1, "DISK1\\SETUP.LST line " + std::to_string(scan.line) + ": SETUP refuses \"" + scan.entry + "\"");
  }
  static const std::set<std::string> kSkipped = {"SETUP.INF", "SETUP.LST", "SETUP.EXE", "FINISH.EXE", "UNSQZ.XXX"};
  for (int i = 0; i < SystemFileCount; ++i) {
    const std::string name = UpperAscii(SystemFileList[i]);
    if (kSkipped.count(name)) continue;
    char compressed[32];
    // The compressed name wins when both forms are on the disk; the plain one is then not marked
    // as known.
    const bool packed = CompressedName(name.c_str(), compressed, sizeof compressed) &&
                        fs::exists(OnDisk(disk1, compressed), ignored);
    std::string stored, image;
    Known(OnDisk(disk1, packed ? compressed : name));
    if (!packed && !fs::exists(OnDisk(disk1, name), ignored)) {
      // A file under its plain name may still be packed, so both methods are tried before its
      // bytes are taken as they stand.
      Problem(1, "DISK1: the system file " + name + " is missing");
    } else if (ReadFileBytes(OnDisk(disk1, packed ? compressed : name), &stored) &&
               (Expand(stored, PackMethod::Unsqz, &image) || Expand(stored, PackMethod::Szdd, &image) || !packed)) {
      CheckProgram(1, "DISK1: " + name, image.empty() ? stored : image);
    }
  }
}

// Each entry is marked as known and counted before its file is opened, so a missing file still
// appears in the disk's count.
void Checker::CheckScript(const SetupInf& inf) {
  for (const InfSection& section : inf.sections) {
    for (const InfFile& file : section.files) {
      const fs::path disk = dir_ / inf.disks[file.disk - 1].folder;
      std::string where = inf.disks[file.disk - 1].folder + "\\" + file.diskName;
      ++files_[file.disk - 1];
      Known(OnDisk(disk, file.diskName));
      std::string stored, content;
      if (namesOnly_) continue;
      if (!ReadFileBytes(OnDisk(disk, file.diskName), &stored)) {
        Problem(file.disk, where + " ([" + section.name + "] " + file.destination + ") is missing");
      } else if (!Expand(stored, file.method, &content)) {
        Problem(file.disk, where + " does not expand (" + PackMethodName(file.method) + ")");
      } else if (content.size() != file.size || Crc32(content) != file.crc) {
        // Size and CRC-32 describe the expanded content, not the bytes stored on the disk.
        Problem(file.disk, where + " is not the file SETUP.INF describes (size or CRC-32)");
      } else if (UpperAscii(file.destination) == "UNINSTAL.EXE") {
        CheckProgram(file.disk, where, content);
      }
    }
  }
}

bool Checker::Run() {
  const fs::path disk1 = dir_ / "DISK1";
  std::string text, error;
  SetupInf inf;
  if (!ReadFileBytes(disk1 / "SETUP.INF", &text)) {
    Problem(0, (disk1 / "SETUP.INF").string() + " cannot be read");
    return false;
  }
  if (!ParseSetupInf(text, &inf, &error)) {
    Problem(0, "DISK1\\SETUP.INF " + error);
    return false;
  }
  read_ = true;
  const unsigned long long diskSize = limits_.diskSize ? limits_.diskSize : inf.diskSize;
  // The caller's size comes first, then the script's, then 512. The result is never 0, which
  // DiskBytesUsed needs because it divides by it.
  const unsigned long long clusterSize = limits_.clusterSize ? limits_.clusterSize : inf.clusterSize ? inf.clusterSize : 512;
  files_.assign(inf.disks.size(), 0);
  problems_.assign(inf.disks.size(), 0);
  std::error_code ignored;
  for (const char* name : {"SETUP.EXE", "UNSQZ.XXX", "SETUP.INF", "SETUP.LST"}) Known(disk1 / name);
  for (const char* name : {"SETUP.EXE", "UNSQZ.XXX"}) {
    if (!fs::is_regular_file(disk1 / name, ignored)) Problem(1, std::string("DISK1: ") + name + " is missing");
  }
  std::string setup;
  // Checked ahead of the lists, so SETUP.EXE normally provides the architecture for the others to
  // match.
  if (ReadFileBytes(disk1 / "SETUP.EXE", &setup)) CheckProgram(1, "DISK1: SETUP.EXE", setup);
  CheckList(disk1);
  CheckScript(inf);
  std::string unsqz, library;
  SzddError szdd;
  if (ReadFileBytes(disk1 / "UNSQZ.XXX", &unsqz) && SzddDecode(unsqz, &library, &szdd)) {
    CheckProgram(1, "DISK1: UNSQZ.XXX", library);
  }
  report_ << "programs: " << ArchitectureName(arch_) << "\n";
  if (unchecked_) {
    report_ << "signatures: not checked (osslsigncode cannot be started)\n";
  } else {
    report_ << "signatures: " << signed_ << " signed" << (unsigned_.empty() ? "" : "; unsigned: " + unsigned_) << "\n";
  }
  for (size_t d = 0; d < inf.disks.size(); ++d) {
    const fs::path disk = dir_ / inf.disks[d].folder;
    if (!fs::is_directory(disk, ignored)) {
      Problem(static_cast<int>(d) + 1, inf.disks[d].folder + " is missing");
      continue;
    }
    CheckUnknown(static_cast<int>(d) + 1, disk);
    const unsigned long long used = DiskBytesUsed(disk.string(), clusterSize);
    // A disk size of 0 from both the caller and the script turns this check off.
    if (diskSize && used > diskSize) {
      Problem(static_cast<int>(d) + 1, inf.disks[d].folder + ": " + std::to_string(used) + " bytes used, more than the disk's " +
              std::to_string(diskSize));
    }
    report_ << inf.disks[d].folder << " \"" << inf.disks[d].label << "\": " << files_[d] << " files of the script, "
            << used << " bytes used: " << (problems_[d] ? "problems " + std::to_string(problems_[d]) : std::string("ok"))
            << "\n";
  }
  return ok_;
}

}  // namespace

unsigned long long DiskBytesUsed(const std::string& disk, unsigned long long cluster) {
  unsigned long long used = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(disk, error)) {
    // Rounds up to whole clusters: with 512-byte clusters, 1000 bytes become (1000 + 511) / 512 =
    // 2 clusters, or 1024 bytes, while an empty file takes 0.
    used += entry.is_regular_file() ? (entry.file_size() + cluster - 1) / cluster * cluster : cluster;
  }
  return used;
}

bool CheckDisks(const std::string& dir, const CheckLimits& limits, std::ostream& report) {
  return Checker(dir, limits, report).Run();
}

bool HoldsOnlyItsFiles(const std::string& dir) {
  std::ostringstream ignored;
  Checker checker(dir, CheckLimits(), ignored, true);
  // The result is dropped on purpose, since missing files do not matter here. read() is needed
  // because a script that could not be parsed also leaves strays at 0.
  checker.Run();
  return checker.read() && checker.strays() == 0;
}
