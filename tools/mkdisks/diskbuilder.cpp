#include "diskbuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "allcores.h"
#include "diskcheck.h"
#include "filebytes.h"
#include "filenames.h"
#include "infproduct.h"
#include "pearch.h"
#include "privatefolder.h"
#include "scripttime.h"
#include "textline.h"
#include "szdd.h"
#include "unsqzfile.h"

#ifdef _WIN32
#include <sys/utime.h>
#else
#include <utime.h>
#endif

namespace fs = std::filesystem;

namespace {

// One file on a disk.
struct Piece {
  std::string diskName;  // relative to the disk folder, "\"-separated
  std::string bytes;     // as stored
  std::string time;      // UTC, YYYYMMDDTHHMMSS
  int line = 0;          // the manifest line it comes from (0: made by mkdisks)
  int disk = 1;          // 0 until it is placed
  int component = 0;     // its component's number, from 1 (0: disk 1's own files)
};

std::string FileTime(const Manifest& m, const std::string& path) {
  if (!m.time.empty()) return m.time;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "19800101T000000";
  const std::time_t when = info.st_mtime;
  std::tm* utc = std::gmtime(&when);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", utc);
  return text;
}

void SetTime(const std::string& path, const std::string& t) {
  const std::time_t when = EpochOf(t);
#ifdef _WIN32
  struct _utimbuf times {when, when};
  _utime(path.c_str(), &times);
#else
  struct utimbuf times {when, when};
  utime(path.c_str(), &times);
#endif
}

// The stored form of a file: packed when that saves space, under the compressed name
// form of its last part; else as it is. `run` spreads an SZDD encoder's pieces.
PackMethod Pack(PackMethod method, const std::string& data, const std::string& name, std::string* stored,
                std::string* storedName, const SzddRunner& run = {}) {
  *stored = data;
  *storedName = name;
  if (method == PackMethod::None) return PackMethod::None;
  const std::string packed = method == PackMethod::Szdd ? SzddEncode(data, name.back(), run) : UnsqzEncode(data);
  if (packed.size() >= data.size()) return PackMethod::None;
  const size_t slash = name.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  char compressed[300];
  if (!CompressedName(last.c_str(), compressed, sizeof compressed)) return PackMethod::None;
  *stored = packed;
  *storedName = folder + compressed;
  return method;
}

// A component file read and packed, or not read (no such file, or a folder).
struct PackedFile {
  bool read = false;
  uint64_t size = 0;
  uint32_t crc = 0;
  PackMethod method = PackMethod::None;
  std::string stored, diskName;
  bool lfLines = false;  // a text whose lines end in LF alone
};

// Whether `data` is text (no byte below 32 but TAB, LF, FF and CR) with a line that ends
// in LF alone: Notepad before Windows 10 1809 shows such a file on one line.
bool HasLfOnlyLines(const std::string& data) {
  bool lf = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 32 && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
    if (c == '\n' && (i == 0 || data[i - 1] != '\r')) lf = true;
  }
  return lf;
}

void PackOne(const ManifestFile& file, PackMethod method, PackedFile* out, const SzddRunner& run = {}) {
  std::string data;
  if (!ReadFileBytes(file.source, &data)) return;
  out->read = true;
  out->size = data.size();
  out->crc = Crc32(data);
  out->lfLines = HasLfOnlyLines(data);
  out->method = Pack(method, data, UpperAscii(file.destination), &out->stored, &out->diskName, run);
}

// Every component file in manifest order, packed on all cores: small files one to a
// thread, a file of more than one encoder piece by itself with its pieces spread over
// the cores. The same manifest gives the same bytes however many cores there are.
std::vector<PackedFile> PackComponents(const Manifest& m) {
  std::vector<std::pair<const ManifestFile*, PackMethod>> jobs;
  for (const ManifestComponent& component : m.components) {
    for (const ManifestFile& file : component.files) jobs.push_back({&file, component.method});
  }
  std::vector<PackedFile> out(jobs.size());
  std::vector<size_t> small;
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::error_code error;
    const uintmax_t size = fs::file_size(jobs[i].first->source, error);
    if (!error && SzddPieces(static_cast<size_t>(size)) > 1 && jobs[i].second == PackMethod::Szdd) {
      PackOne(*jobs[i].first, jobs[i].second, &out[i], RunOnAllCores);
    } else {
      small.push_back(i);
    }
  }
  RunOnAllCores(small.size(), [&](size_t k) { PackOne(*jobs[small[k]].first, jobs[small[k]].second, &out[small[k]]); });
  return out;
}

unsigned long long Clusters(unsigned long long bytes, unsigned long long cluster) {
  return (bytes + cluster - 1) / cluster * cluster;
}

// The room one disk's pieces take: whole clusters, and one per folder (also one that
// holds folders only). Grown piece by piece, so that placing a set stays linear.
class DiskUse {
 public:
  explicit DiskUse(unsigned long long cluster) : cluster_(cluster) {}
  unsigned long long Bytes() const { return bytes_ + folders_.size() * cluster_; }
  // What the disk would take with `piece` on it too.
  unsigned long long With(const Piece& piece) const {
    unsigned long long added = Clusters(piece.bytes.size(), cluster_);
    ForEachFolder(piece, [&](const std::string& folder) { added += folders_.count(folder) ? 0 : cluster_; });
    return Bytes() + added;
  }
  void Add(const Piece& piece) {
    bytes_ += Clusters(piece.bytes.size(), cluster_);
    ForEachFolder(piece, [&](const std::string& folder) { folders_.insert(folder); });
  }

 private:
  template <typename Visit>
  static void ForEachFolder(const Piece& piece, Visit visit) {
    // A\B\C.TXT: A and A\B.
    for (size_t slash = piece.diskName.find('\\'); slash != std::string::npos;
         slash = piece.diskName.find('\\', slash + 1)) {
      visit(piece.diskName.substr(0, slash));
    }
  }
  unsigned long long cluster_, bytes_ = 0;
  std::set<std::string> folders_;
};

// Two components may install files of one name into their own folders (README.TXT in
// each): on the disks the later one's goes into a folder of its component's number
// (C2\README.TX_), which no file of another component can stand in. Files of one
// component that share a name on the disks are left to the check that names them.
void SeparateComponents(std::vector<Piece>* pieces, const std::vector<InfFile*>& placed, size_t fixedPieces) {
  std::map<std::string, int> owners;  // a name on the disks, upper-cased: its component
  for (size_t i = 0; i < pieces->size(); ++i) {
    Piece& piece = (*pieces)[i];
    const auto [at, fresh] = owners.insert({UpperAscii(piece.diskName), piece.component});
    if (fresh || at->second == piece.component || piece.component == 0) continue;
    piece.diskName = "C" + std::to_string(piece.component) + "\\" + piece.diskName;
    placed[i - fixedPieces]->diskName = piece.diskName;
    owners.insert({UpperAscii(piece.diskName), piece.component});
  }
}

unsigned long long Used(const std::vector<Piece>& pieces, int disk, unsigned long long cluster) {
  DiskUse use(cluster);
  for (const Piece& p : pieces) {
    if (p.disk == disk) use.Add(p);
  }
  return use.Bytes();
}

std::string Label(const std::string& pattern, int disk) {
  std::string label = pattern;
  const size_t at = label.find("%d");
  if (at != std::string::npos) label.replace(at, 2, std::to_string(disk));
  return label;
}

bool WritePiece(const std::string& folder, const Piece& piece) {
  const fs::path path = OnDisk(folder, piece.diskName);
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(piece.bytes.data(), static_cast<std::streamsize>(piece.bytes.size()));
  out.close();
  if (!out) return false;
  SetTime(path.string(), piece.time);
  return true;
}

// The DISKn folders of the set that mkdisks made in `outDir` before: those its disk 1's
// SETUP.INF declares, when they are DISK1, DISK2, ... in order (the only names mkdisks
// gives) and hold nothing but the set's own files (mkdisks' mark: a folder with anything
// else in it is somebody's, whatever a SETUP.INF there says); none when there is no
// such set.
std::vector<std::string> EarlierSet(const std::string& outDir) {
  std::string text, error;
  SetupInf inf;
  std::vector<std::string> folders;
  const fs::path script = fs::path(outDir) / "DISK1" / "SETUP.INF";
  if (!ReadFileBytes(script.string(), &text) || text.find("written by mkdisks\r\n") == std::string::npos ||
      !ParseSetupInf(text, &inf, &error)) {
    return folders;
  }
  for (size_t d = 0; d < inf.disks.size(); ++d) {
    if (UpperAscii(inf.disks[d].folder) != "DISK" + std::to_string(d + 1)) return {};
    folders.push_back(inf.disks[d].folder);
  }
  if (!HoldsOnlyItsFiles(outDir)) return {};
  return folders;
}

// Puts the `disks` DISKn folders of `fresh` in place in `outDir`: the earlier set that
// mkdisks made goes, and nothing else there is touched. False, with nothing changed,
// when a DISKn folder it did not make stands in the way.
bool ReplaceSet(const std::string& outDir, const std::string& fresh, int disks, std::string* error) {
  const std::vector<std::string> earlier = EarlierSet(outDir);
  auto isEarlier = [&](const std::string& name) {
    for (const std::string& folder : earlier) {
      if (UpperAscii(folder) == UpperAscii(name)) return true;
    }
    return false;
  };
  std::error_code failed;
  for (int d = 1; d <= disks; ++d) {
    const std::string name = "DISK" + std::to_string(d);
    if (fs::exists(fs::path(outDir) / name, failed) && !isEarlier(name)) {
      *error = (fs::path(outDir) / name).string() + " is not a disk mkdisks made: move it away, or choose another --out";
      return false;
    }
  }
  const PrivateFolder old(outDir, "old");
  if (old.path.empty()) return *error = outDir + ": cannot make a folder for the earlier disks in it", false;
  std::vector<std::string> movedAway, placed;
  // A rename that fails half way: what was placed goes, what was moved away comes back.
  auto undo = [&](const fs::path& where) {
    *error = where.string() + ": " + failed.message();
    std::error_code ignored;
    for (const std::string& name : placed) fs::remove_all(fs::path(outDir) / name, ignored);
    for (const std::string& folder : movedAway) fs::rename(old.path / folder, fs::path(outDir) / folder, ignored);
    return false;
  };
  for (const std::string& folder : earlier) {
    if (!fs::exists(fs::path(outDir) / folder, failed)) continue;
    fs::rename(fs::path(outDir) / folder, old.path / folder, failed);
    if (failed) return undo(fs::path(outDir) / folder);
    movedAway.push_back(folder);
  }
  for (int d = 1; d <= disks; ++d) {
    const std::string name = "DISK" + std::to_string(d);
    fs::rename(fs::path(fresh) / name, fs::path(outDir) / name, failed);
    if (failed) return undo(fs::path(outDir) / name);
    placed.push_back(name);
  }
  return true;
}

// The disks' programs are made for x86 (32-bit), which every Windows the disks claim
// runs, XP to 11, 32- or 64-bit: a set for x86-64 is made only when asked, and never a
// set of both. Files that are no programs have no say.
bool ProgramFits(const Manifest& m, const std::string& path, const std::string& image, PeArch* set,
                 std::string* error) {
  const PeArch arch = ArchitectureOf(image);
  if (arch == PeArch::NotAProgram) return true;
  if (arch != PeArch::X86 && !(arch == PeArch::X64 && m.allowX64)) {
    *error = path + ": a program for " + ArchitectureName(arch) +
             "; the disks' programs are for x86 (32-bit), which every Windows runs: use the programs of build/win-x86"
             " (--allow-x64 makes a set for x86-64 Windows only)";
    return false;
  }
  if (*set != PeArch::NotAProgram && *set != arch) {
    *error = path + ": a program for " + ArchitectureName(arch) + ", the set's others are for " + ArchitectureName(*set);
    return false;
  }
  *set = arch;
  return true;
}

// What SETUP.INF keeps of the product file for a change of the installation later:
// the components the disks hold, and the icons; false with why when a text is too long
// for the uninstaller's buffers.
bool ProductSections(const Manifest& m, const SetupInf& inf, InfProduct* out, std::string* error) {
  const Product& product = m.product;
  std::memset(out, 0, sizeof *out);
  const auto put = [&](const std::string& text, char* to, size_t size, int line) {
    if (text.size() < size) return std::memcpy(to, text.c_str(), text.size() + 1), true;
    *error = product.path + ":" + std::to_string(line) + ": \"" + text.substr(0, 40) + "...\" is longer than " +
             std::to_string(size - 1) + " characters";
    return false;
  };
  for (const ProductComponent& c : product.components) {
    if (!inf.Find(c.section)) continue;
    if (out->components == kInfMostComponents) break;
    InfProductComponent& to = out->component[out->components++];
    if (!put(c.section, to.section, kInfName, c.line) || !put(c.folder, to.folder, kInfPath, c.line) ||
        !put(c.description, to.description[0], kInfText, c.line) || !put(c.descriptionFr, to.description[1], kInfText, c.line)) {
      return false;
    }
  }
  for (const ProductIcon& i : product.icons) {
    if (out->icons == kInfMostIcons) return *error = product.path + ": more than " + std::to_string(kInfMostIcons) + " icons", false;
    InfProductIcon& to = out->icon[out->icons++];
    const bool help = !product.htmlHelp.empty() && UpperAscii(i.file) == UpperAscii(product.finalFile);
    if (!put(i.file, to.file, kInfPath, i.line) || !put(i.group, to.group[0], kInfName, i.line) ||
        !put(i.groupFr, to.group[1], kInfName, i.line) || !put(i.title, to.title[0], kInfName, i.line) ||
        !put(i.titleFr, to.title[1], kInfName, i.line) || !put(i.description, to.description[0], kInfText, i.line) ||
        !put(i.descriptionFr, to.description[1], kInfText, i.line) ||
        !put(help ? product.htmlHelp : "", to.htmlHelp, kInfPath, i.line)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool BuildDisks(const Manifest& manifest, const std::string& outDir, std::ostream& progress, DiskSummary* summary,
                std::string* error) {
  *summary = DiskSummary();
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  // Signed copies of the programs stand in for them.
  Manifest m = manifest;
  SignedPrograms signedPrograms;
  if (m.sign.any() && !signedPrograms.Make(m.sign, &m, error)) return false;
  const unsigned long long capacity = m.diskSize;
  const unsigned long long cluster = capacity == 0 ? 1 : m.clusterSize;
  std::vector<Piece> pieces;

  // Disk 1's fixed part.
  std::string setupExe, unsqzDll;
  const std::string setupPath = (fs::path(m.programs) / "SETUP.EXE").string();
  const std::string unsqzPath = (fs::path(m.programs) / "UNSQZ.DLL").string();
  if (!ReadFileBytes(setupPath, &setupExe)) return fail(setupPath + ": not found (the built programs)");
  if (!ReadFileBytes(unsqzPath, &unsqzDll)) return fail(unsqzPath + ": not found (the built programs)");
  PeArch arch = PeArch::NotAProgram;
  if (!ProgramFits(m, setupPath, setupExe, &arch, error) || !ProgramFits(m, unsqzPath, unsqzDll, &arch, error)) {
    return false;
  }
  pieces.push_back({"SETUP.EXE", setupExe, FileTime(m, setupPath), 0, 1});
  pieces.push_back({"UNSQZ.XXX", SzddEncode(unsqzDll, 'X'), FileTime(m, unsqzPath), 0, 1});
  summary->bytesIn += setupExe.size() + unsqzDll.size();

  std::string list = "[Files]\r\n";
  int entry = 0;
  for (const ManifestFile& file : m.system) {
    std::string data, stored, storedName;
    if (!ReadFileBytes(file.source, &data)) {
      return fail(m.path + ":" + std::to_string(file.line) + ": " + file.destination + " not found in " + m.programs);
    }
    if (!ProgramFits(m, file.source, data, &arch, error)) return false;
    Pack(PackMethod::Unsqz, data, UpperAscii(file.destination), &stored, &storedName);
    pieces.push_back({storedName, stored, FileTime(m, file.source), file.line, 1});
    list += "File" + std::to_string(++entry) + "=" + UpperAscii(file.destination) + "\r\n";
    summary->bytesIn += data.size();
  }
  pieces.push_back({"SETUP.LST", list, m.time.empty() ? "19940601T120000" : m.time, 0, 1});

  // The components' files.
  SetupInf inf;
  inf.product = m.name;
  inf.version = m.version;
  inf.publisher = m.publisher;
  inf.diskSize = m.diskSize;
  inf.clusterSize = m.clusterSize;
  if (m.uninstall) inf.uninstallKey = m.id;
  const size_t fixedPieces = pieces.size();
  std::vector<InfFile*> placed;
  std::vector<PackedFile> packed = PackComponents(m);
  size_t next = 0;
  for (const ManifestComponent& component : m.components) {
    inf.sections.push_back({component.section, {}});
    for (const ManifestFile& file : component.files) {
      PackedFile& result = packed[next++];
      std::error_code kind;
      if (fs::is_directory(file.source, kind)) {
        return fail(m.path + ":" + std::to_string(file.line) + ": " + file.source + " is a folder, not a file");
      }
      if (!result.read) {
        if (file.line == 0) return fail(file.source + ": not found (the built programs; [Product] Uninstall=no leaves it out)");
        return fail(m.path + ":" + std::to_string(file.line) + ": " + file.source + " not found");
      }
      if (result.lfLines) {
        summary->warnings.push_back(m.path + ":" + std::to_string(file.line) + ": " + file.source +
                                    ": its lines end in LF alone, and Notepad before Windows 10 1809 shows it on "
                                    "one line: write it with CR LF");
      }
      std::string uninstaller;  // the one built program among the components' files
      if (file.line == 0 && (!ReadFileBytes(file.source, &uninstaller) ||
                             !ProgramFits(m, file.source, uninstaller, &arch, error))) {
        return false;
      }
      InfFile info;
      info.destination = file.destination;
      info.size = result.size;
      info.crc = result.crc;
      info.time = FileTime(m, file.source);
      info.method = result.method;
      info.diskName = result.diskName;
      pieces.push_back({info.diskName, std::move(result.stored), info.time, file.line, 0,  // placed below
                        static_cast<int>(inf.sections.size())});
      inf.sections.back().files.push_back(info);
      summary->bytesIn += result.size;
    }
  }
  for (InfSection& s : inf.sections) {
    for (InfFile& f : s.files) placed.push_back(&f);
  }
  summary->architecture = ArchitectureName(arch);
  SeparateComponents(&pieces, placed, fixedPieces);

  static InfProduct productSections;
  if (!ProductSections(m, inf, &productSections, error)) return false;
  // The script as the layout `disks` would give it (every file on disk 1: a number of
  // one digit is never longer than the real one).
  const auto scriptFor = [&](int disks) {
    for (InfFile* f : placed) f->disk = f->disk ? f->disk : 1;
    inf.disks.clear();
    for (int d = 1; d <= disks; ++d) inf.disks.push_back({"DISK" + std::to_string(d), Label(m.label, d)});
    return WriteSetupInf(inf, &productSections);
  };
  // Room on disk 1 for SETUP.INF: first as one disk would have it; whenever the layout
  // then needs a longer script (more disks, numbers of two digits), laid out again with
  // that room, which only grows, until the script fits the room kept for it.
  for (InfFile* f : placed) f->disk = 0;
  unsigned long long infRoom = Clusters(scriptFor(1).size(), cluster);
  int disk = 1;
  for (;;) {
    for (size_t i = fixedPieces; i < pieces.size(); ++i) pieces[i].disk = 0;  // placed below
    if (capacity != 0 && Used(pieces, 1, cluster) + infRoom > capacity) {
      const std::string need = std::to_string(Used(pieces, 1, cluster) + infRoom);
      return fail("SETUP.EXE, UNSQZ.XXX, SETUP.LST, SETUP.INF and the system files do not fit disk 1: they take " +
                  need + " bytes of its " + std::to_string(capacity) + ". The smallest DiskSize= that holds them is " +
                  need + " (signing adds a few KB to each program); DiskSize=0 makes one disk of no limit, a CD");
    }
    disk = 1;
    DiskUse use(cluster);
    for (size_t i = 0; i < fixedPieces; ++i) use.Add(pieces[i]);
    for (size_t i = fixedPieces; i < pieces.size(); ++i) {
      Piece& piece = pieces[i];
      const unsigned long long need = DiskUse(cluster).With(piece);  // on a disk of its own, with its folders
      if (capacity != 0 && need > capacity) {
        return fail(m.path + ":" + std::to_string(piece.line) + ": " + piece.diskName + " (" +
                    std::to_string(piece.bytes.size()) + " bytes) is larger than a disk: give a DiskSize= of at least " +
                    std::to_string(need) + ", or DiskSize=0 for one disk of no limit (a CD)");
      }
      while (capacity != 0 && use.With(piece) + (disk == 1 ? infRoom : 0) > capacity) {
        ++disk;
        use = DiskUse(cluster);
      }
      piece.disk = disk;
      use.Add(piece);
      placed[i - fixedPieces]->disk = disk;
    }
    const unsigned long long room = Clusters(scriptFor(disk).size(), cluster);
    if (room <= infRoom) break;
    infRoom = room;
  }
  scriptFor(disk);
  pieces.push_back({"SETUP.INF", WriteSetupInf(inf, &productSections), m.time.empty() ? "19940601T120000" : m.time, 0, 1});

  // Two files may not share a name on the disks (A.TXT and A.TXX both pack as A.TX_),
  // whichever disks they fall on: one disk of no limit (a CD) would hold them both.
  std::map<std::string, int> names;
  for (const Piece& p : pieces) {
    auto [at, fresh] = names.insert({UpperAscii(p.diskName), p.line});
    if (!fresh) {
      return fail(m.path + ":" + std::to_string(p.line) + ": " + p.diskName + " would stand twice on the disks (see line " +
                  std::to_string(at->second) + "): give one of the two files another name, or store one plain " +
                  "(Method=NONE in its component)");
    }
  }

  // The new set is written beside the output and put in place only once it is whole:
  // a failure leaves the previous set as it was.
  std::error_code ignored;
  fs::create_directories(outDir, ignored);
  const PrivateFolder fresh(outDir, "new");
  if (fresh.path.empty()) return fail(outDir + ": cannot make a folder for the new disks in it");
  for (int d = 1; d <= disk; ++d) {
    const std::string folder = (fresh.path / ("DISK" + std::to_string(d))).string();
    fs::create_directories(folder, ignored);
    int files = 0;
    for (const Piece& p : pieces) {
      if (p.disk != d) continue;
      if (!WritePiece(folder, p)) {
        return fail((p.line ? m.path + ":" + std::to_string(p.line) + ": " : std::string()) + "cannot write " +
                    p.diskName + " on disk " + std::to_string(d));
      }
      ++files;
      summary->bytesOnDisks += p.bytes.size();
    }
    summary->files += files;
    progress << "DISK" << d << ": " << files << " files, " << Used(pieces, d, cluster) << " bytes used"
             << (capacity ? " of " + std::to_string(capacity) : std::string()) << "\n";
  }
  if (!ReplaceSet(outDir, fresh.path.string(), disk, error)) return false;
  summary->disks = disk;
  return true;
}
