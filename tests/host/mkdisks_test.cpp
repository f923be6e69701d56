// mkdisks on small products: the disks it writes read back whole (every file at the
// size and CRC that SETUP.INF gives, packed files expanding), the same input gives the
// same bytes, and a bad manifest gets a message that names the file and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "diskbuilder.h"
#include "diskcheck.h"
#include "diskimages.h"
#include "download.h"
#include "manifest.h"
#include "runtool.h"
#include "sealedprogram.h"
#include "signing.h"
#include "setupinf.h"
#include "szdd.h"
#include "textroom.h"
#include "unsqzfile.h"

namespace fs = std::filesystem;

// The product file this mkdisks holds manifests against when they name none.
extern const char kBuiltProductPath[];

namespace {

// A file that cannot be opened reads as "", the same as an empty one. Binary mode keeps CR LF
// pairs as they are on the disk.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folders are made first because ofstream creates none. An existing file is replaced, and the
// stream is closed at the end of the statement, so the next call reads the whole file.
void Spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The standard fixes the numbers that mt19937 gives for a seed, so the same arguments give the
// same bytes on every run. Each byte is the low 8 bits of a number, and such data does not get
// smaller by packing.
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// Gives each test a small product in a folder of its own: programs in bin, source files in
// product. Manifest supplies the text that describes it, with lines added at the end when wanted,
// and Build writes that text to product.ini, reads it and makes the disks in a folder beside it.
class Product : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/mkdisksXXXXXX";
    root_ = mkdtemp(name);
    Spill(root_ / "bin/SETUP.EXE", "MZ setup " + Noise(3000, 1));
    Spill(root_ / "bin/UNSQZ.DLL", "MZ unsqz " + std::string(5000, 'u'));
    Spill(root_ / "bin/MAIN.EXE", "MZ main " + std::string(8000, 'm'));
    Spill(root_ / "bin/CORE.LIB", std::string(9000, 'l'));
    Spill(root_ / "product/READ.ME", std::string(3000, 'r'));
    Spill(root_ / "product/NOISE.BIN", Noise(20000, 2));  // does not pack: stored plain
    // 30000 bytes are more than a disk of 24576 holds, but a run of one letter packs to far less.
    // HUGE.BIN, noise of the same size, is refused in a later test.
    Spill(root_ / "product/BIG.TXT", std::string(30000, 'b'));
    Spill(root_ / "product/SUB/NOTES.TXT", std::string(2000, 'n'));
    Spill(root_ / "product/DOS/TOOL.EXE", Noise(6000, 3));
  }
  // gtest calls this also after an ASSERT has ended the test early, so the folder goes in every
  // case.
  void TearDown() override { fs::remove_all(root_); }

  std::string Manifest(const std::string& extra = "") const {
    return "[Product]\nName=Probe 1.0\nUninstall=no\nLabel=Probe - Disk %d\nDiskSize=24576\nClusterSize=512\n"
           "Time=19940601T120000\nPrograms=bin\nSource=product\n\n[System]\nMAIN.EXE\n\n"
           "[Component MAIN]\nMethod=SZDD\nREAD.ME\nNOISE.BIN\nBIG.TXT\nSUB\\NOTES.TXT\nLIB\\CORE.LIB=programs:CORE.LIB\n"
           "\n[Component DOS]\nMethod=UNSQZ\nDOS\\TOOL.EXE\n" + extra;
  }

  // Builds from a manifest text: true, or false with the message.
  bool Build(const std::string& text, const std::string& out, std::string* error, bool allowX64 = false) {
    Spill(root_ / "product.ini", text);
    ::Manifest manifest;
    if (!ReadManifest((root_ / "product.ini").string(), "", &manifest, error)) return false;
    // Not a key of the manifest text: it is set on the struct after reading, since BuildDisks is
    // what acts on it.
    manifest.allowX64 = allowX64;
    std::ostringstream progress;
    DiskSummary summary;
    return BuildDisks(manifest, (root_ / out).string(), progress, &summary, error);
  }

  // Everything a test makes lies below this folder, the outputs, keys and images too, so removing
  // it is the whole clean-up.
  fs::path root_;
};

TEST_F(Product, DisksReadBackWholeAndSpanAsTheSizeAllows) {
  std::string error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  const fs::path disk1 = root_ / "disks/DISK1";
  EXPECT_EQ(Slurp(root_ / "bin/SETUP.EXE"), Slurp(disk1 / "SETUP.EXE"));
  EXPECT_EQ("[Files]\r\nFile1=MAIN.EXE\r\n", Slurp(disk1 / "SETUP.LST"));
  std::string expanded;
  SzddError szddError;
  // The two system files use different methods: UNSQZ.DLL itself is packed as SZDD, MAIN.EXE with
  // the method that UnsqzDecode reads. The DLL can therefore be expanded without being there
  // already.
  ASSERT_TRUE(SzddDecode(Slurp(disk1 / "UNSQZ.XXX"), &expanded, &szddError));
  EXPECT_EQ(Slurp(root_ / "bin/UNSQZ.DLL"), expanded);
  UnsqzResult unsqzError;
  ASSERT_TRUE(UnsqzDecode(Slurp(disk1 / "MAIN.EX_"), &expanded, &unsqzError));
  EXPECT_EQ(Slurp(root_ / "bin/MAIN.EXE"), expanded);

  SetupInf inf;
  ASSERT_TRUE(ParseSetupInf(Slurp(disk1 / "SETUP.INF"), &inf, &error)) << error;
  EXPECT_EQ("Probe 1.0", inf.product);
  // NOISE.BIN and TOOL.EXE do not pack and need 26000 bytes together, more than one disk of 24576.
  // An assertion, because disks[1] is read next.
  ASSERT_GE(inf.disks.size(), 2u);
  EXPECT_EQ("Probe - Disk 2", inf.disks[1].label);
  int files = 0;
  for (const InfSection& section : inf.sections) {
    for (const InfFile& file : section.files) {
      ++files;
      std::string relative = file.diskName;
      // SETUP.INF writes folders with backslashes, which are ordinary characters in a file name on
      // the host.
      for (char& c : relative) c = c == '\\' ? '/' : c;
      // Disk numbers in SETUP.INF count from 1, the vector from 0.
      const std::string stored = Slurp(root_ / "disks" / inf.disks[file.disk - 1].folder / relative);
      // A file stored plain is its own content; the two branches below replace it for a packed
      // one. Size and CRC are then compared with the expanded bytes, never the packed ones.
      std::string content = stored;
      if (file.method == PackMethod::Szdd) {
        ASSERT_TRUE(SzddDecode(stored, &content, &szddError)) << relative;
      } else if (file.method == PackMethod::Unsqz) {
        ASSERT_TRUE(UnsqzDecode(stored, &content, &unsqzError)) << relative;
      }
      EXPECT_EQ(file.size, content.size()) << relative;
      EXPECT_EQ(file.crc, Crc32(content)) << relative;
      EXPECT_EQ("19940601T120000", file.time);
    }
  }
  // Five files of MAIN and one of DOS. With Uninstall=no there is no section for the uninstaller,
  // and the system files are listed in SETUP.LST, not here.
  EXPECT_EQ(6, files);
  // The files keep the manifest's order, so in MAIN 1 is NOISE.BIN, 2 is BIG.TXT and 3 is
  // SUB\NOTES.TXT.
  const InfFile& noise = inf.Find("MAIN")->files[1];
  EXPECT_EQ(PackMethod::None, noise.method);  // packing would not save space
  EXPECT_EQ("NOISE.BIN", noise.diskName);
  EXPECT_EQ("SUB\\NOTES.TX_", inf.Find("MAIN")->files[3].diskName);

  // Every disk within its size, counted in whole clusters.
  for (const InfDisk& disk : inf.disks) {
    unsigned long long used = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "disks" / disk.folder)) {
      // Sizes are rounded up to whole clusters: 513 bytes count as (513 + 511) / 512 * 512 = 1024,
      // and an empty file as 0. A folder counts as one cluster; the disk's own top folder is not
      // visited and not counted.
      used += entry.is_regular_file() ? (entry.file_size() + 511) / 512 * 512 : 512;
    }
    EXPECT_LE(used, 24576u) << disk.folder;
  }
}

// Text files whose lines end in LF alone are named (Notepad before Windows 10 1809 shows
// them on one line); CR LF text and binary files with LF bytes are not.
TEST_F(Product, TextWithLinesEndingInLfAloneIsNamed) {
  Spill(root_ / "product/LF.TXT", "one\ntwo\n");
  Spill(root_ / "product/CRLF.TXT", "one\r\ntwo\r\n");
  Spill(root_ / "product/BINARY.DAT", std::string("\x01\n\x02\n", 4));
  Spill(root_ / "product.ini", Manifest("[Component MORE]\nMethod=NONE\nLF.TXT\nCRLF.TXT\nBINARY.DAT\n"));
  ::Manifest manifest;
  std::string error;
  ASSERT_TRUE(ReadManifest((root_ / "product.ini").string(), "", &manifest, &error)) << error;
  DiskSummary summary;
  std::ostringstream progress;
  manifest.diskSize = 0;
  ASSERT_TRUE(BuildDisks(manifest, (root_ / "disks").string(), progress, &summary, &error)) << error;
  const std::vector<std::string> named = {
      (root_ / "product.ini").string() + ":27: " + (root_ / "product/LF.TXT").string() +
      ": its lines end in LF alone, and Notepad before Windows 10 1809 shows it on one line: write it with CR LF"};
  EXPECT_EQ(named, summary.warnings);
}

TEST_F(Product, TheSameInputGivesTheSameBytes) {
  std::string error;
  ASSERT_TRUE(Build(Manifest(), "first", &error)) << error;
  ASSERT_TRUE(Build(Manifest(), "second", &error)) << error;
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "first")) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), root_ / "first");
    EXPECT_EQ(Slurp(entry.path()), Slurp(root_ / "second" / relative)) << relative;
    // The times are compared too. They can only agree because they come from the manifest's Time=
    // and not from the clock of each build.
    EXPECT_EQ(fs::last_write_time(entry.path()), fs::last_write_time(root_ / "second" / relative));
    ++compared;
  }
  // Guards against a loop that compared next to nothing. Disk 1 alone has SETUP.EXE, SETUP.LST,
  // SETUP.INF, UNSQZ.XXX and MAIN.EX_, and the components add six files.
  EXPECT_GT(compared, 8);
}

TEST_F(Product, OneUnlimitedDisk) {
  std::string error;
  std::string text = Manifest();
  // 14 is the length of "DiskSize=24576". If the size in Manifest changes, find gives npos and
  // replace throws, so the text and the length have to be changed here and in the other tests that
  // do this.
  text.replace(text.find("DiskSize=24576"), 14, "DiskSize=0");
  ASSERT_TRUE(Build(text, "disks", &error)) << error;
  EXPECT_TRUE(fs::exists(root_ / "disks/DISK1/DOS/TOOL.EXE"));  // noise: stored plain
  EXPECT_FALSE(fs::exists(root_ / "disks/DISK2"));
}

// Every file under `dir` with its bytes: a set of disks as it stands.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Folders are entered as well, with the word "folder" for their contents, so two trees also
    // differ when only an empty folder was added or lost.
    files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? Slurp(entry.path()) : "folder";
  }
  return files;
}

// The output folder holds the vendor's own things beside the disks: only the disks
// that mkdisks made there are ever replaced, and a DISKn folder it did not make stops it.
TEST_F(Product, OnlyItsOwnEarlierDisksAreReplaced) {
  Spill(root_ / "disks/Diskette-images/master.img", "the vendor's image");
  Spill(root_ / "disks/disk-notes.txt", "the vendor's notes");
  std::string error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  EXPECT_EQ("the vendor's image", Slurp(root_ / "disks/Diskette-images/master.img"));
  EXPECT_EQ("the vendor's notes", Slurp(root_ / "disks/disk-notes.txt"));
  for (const auto& entry : fs::directory_iterator(root_ / "disks")) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find("~mkdisks")) << "nothing of the build is left";
  }
  Spill(root_ / "mine/DISK1/MINE.TXT", "not a disk of mkdisks'");
  EXPECT_FALSE(Build(Manifest(), "mine", &error));
  EXPECT_NE(std::string::npos, error.find("is not a disk mkdisks made")) << error;
  EXPECT_EQ("not a disk of mkdisks'", Slurp(root_ / "mine/DISK1/MINE.TXT"));

  // A SETUP.INF "written by mkdisks" planted in DISK1 names the vendor's folders as its
  // disks, or a DISK2 that holds a file of the vendor's: none of them is touched.
  const std::string planted = Slurp(root_ / "disks/DISK1/SETUP.INF");
  std::string naming = planted;
  naming.replace(naming.find("2=DISK2"), 7, "2=SRC");
  const struct {
    std::string script, folder;
  } plantings[] = {{naming, "SRC"}, {planted, "DISK2"}};
  for (const auto& p : plantings) {
    fs::remove_all(root_ / "planted");
    Spill(root_ / "planted/DISK1/SETUP.INF", p.script);
    Spill(root_ / "planted" / p.folder / "MAIN.CPP", "the vendor's source");
    EXPECT_FALSE(Build(Manifest(), "planted", &error)) << p.folder;
    EXPECT_NE(std::string::npos, error.find("is not a disk mkdisks made")) << error;
    EXPECT_EQ("the vendor's source", Slurp(root_ / "planted" / p.folder / "MAIN.CPP")) << p.folder;
  }
}

#ifndef _WIN32
// What mkdisks writes before it puts it in place goes into a private folder of its own:
// links planted at the names it used to write (a CD image's AUTORUN.INF and its image,
// the single download beside its name) lead nowhere it writes.
TEST_F(Product, NothingIsWrittenThroughALinkAtANameItUses) {
  std::string error, said;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  Spill(root_ / "victim.txt", "the vendor's file");
  const fs::path victim = root_ / "victim.txt";
  for (const fs::path& link : {root_ / "disks/~mkdisks-AUTORUN.INF", root_ / "disks/~mkdisks-DISKS.ISO",
                               root_ / "PROBE.EXE.tmp"}) {
    fs::create_symlink(victim, link);
  }
  std::ostringstream progress;
  if (RunTool({"xorriso", "-version"}, {}, &said) == 0) {
    EXPECT_TRUE(WriteIso((root_ / "disks").string(), "Probe 1.0", "19940601T120000", progress, &error)) << error;
  }
  Spill(root_ / "bin/DOWNLOAD.EXE", SealedProgram());
  EXPECT_TRUE(WriteDownload((root_ / "disks").string(), (root_ / "bin").string(), (root_ / "PROBE.EXE").string(), {},
                            progress, &error))
      << error;
  EXPECT_EQ("the vendor's file", Slurp(victim));
}
#endif

// A manifest that fails, however late, leaves the earlier set exactly as it was, and
// the error names the line; what the engine would refuse is refused here.
TEST_F(Product, AFailedBuildLeavesTheEarlierSetAsItWas) {
  std::string error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  const auto before = Tree(root_ / "disks");
  // The folder exists, so the entry DOCS is found and the error has to come from its being a
  // folder.
  fs::create_directories(root_ / "product/DOCS");
  const std::string ini = (root_ / "product.ini").string();
  std::string repeated = Manifest();
  repeated += "[Component MAIN]\nREAD.ME\n";
  const struct {
    std::string from, to;
    std::string error;
  } cases[] = {
      {"Time=19940601T120000", "Time=1995-03-01", ini + ":7: bad time \"1995-03-01\""},
      {"Time=19940601T120000", "Time=ABCDEFGHIJKLMNO", ini + ":7: bad time"},
      {"Time=19940601T120000", "Time=19951341T250000", ini + ":7: bad time"},
      {"SUB\\NOTES.TXT\n", "SUB\\NOTES.TXT\nDOCS\n", ini + ":20: " + (root_ / "product/DOCS").string() + " is a folder"},
  };
  for (const auto& c : cases) {
    std::string text = Manifest();
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(Build(text, "disks", &error)) << c.to;
    // find giving 0 means that the message begins with the expected text; what follows it is left
    // open.
    EXPECT_EQ(0u, error.find(c.error)) << error << "\n  wanted: " << c.error;
    EXPECT_EQ(before, Tree(root_ / "disks")) << c.to;
  }
  EXPECT_FALSE(Build(repeated, "disks", &error));
  EXPECT_EQ(0u, error.find(ini + ":25: [Component MAIN] comes twice")) << error;
  EXPECT_EQ(before, Tree(root_ / "disks"));
}

// --check reads a set as the installation will: a sound set passes; a damaged, missing
// or oversized piece is named.
// A name with a character beyond ASCII, written in UTF-8 as editors write it: SETUP.INF
// holds it in code page 1252 (what the engine reads), and the disk's file carries it
// as a name on the host (where Wine and Windows find it), so the check finds it too.
TEST_F(Product, AUtf8NameIsWrittenInCodePage1252AndFoundOnTheDisk) {
  Spill(root_ / "product/Donn\xC3\xA9" "es.txt", std::string(700, 'd'));
  std::string error;
  ASSERT_TRUE(Build(Manifest("[Component EXTRAS]\nMethod=SZDD\nDonn\xC3\xA9" "es.txt\n"), "disks", &error)) << error;
  std::string inf;
  for (int d = 1; d <= 3; ++d) inf += Slurp(root_ / "disks" / ("DISK" + std::to_string(d)) / "SETUP.INF");
  EXPECT_NE(std::string::npos, inf.find("\r\nDonn\xE9" "es.txt=")) << inf;
  EXPECT_NE(std::string::npos, inf.find(",DONN\xE9" "ES.TX_,SZDD,700,")) << inf;
  fs::path packed;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "disks")) {
    if (entry.path().filename() == "DONN\xC3\xA9" "ES.TX_") packed = entry.path();
  }
  ASSERT_FALSE(packed.empty()) << "the packed file under its Unicode name";
  std::ostringstream report;
  CheckLimits limits;
  limits.diskSize = 24576;
  EXPECT_TRUE(CheckDisks((root_ / "disks").string(), limits, report)) << report.str();
  // A copy whose tool wrote the name's UTF-8 bytes as code page 1252 characters: the
  // check finds the name SETUP.INF gives missing, and the other one on the disk.
  fs::rename(packed, packed.parent_path() / "DONN\xC3\x83\xC2\xA9" "ES.TX_");
  std::ostringstream changed;
  EXPECT_FALSE(CheckDisks((root_ / "disks").string(), limits, changed));
  EXPECT_NE(std::string::npos, changed.str().find("DONN\xE9" "ES.TX_ ([EXTRAS] Donn\xE9" "es.txt) is missing"))
      << changed.str();
  EXPECT_NE(std::string::npos, changed.str().find("/DONN\xC3\x83\xC2\xA9" "ES.TX_ is on the disk, but SETUP.INF and "
                                                  "SETUP.LST name no such file"))
      << changed.str();
}

// Two components' files of one name on the disks (each installed into its component's
// folder), whichever disks they fall on: the later one lies in a folder of its
// component's number.
TEST_F(Product, TwoComponentsFilesOfOneNameLieApartOnTheDisks) {
  Spill(root_ / "product/A.TXT", std::string(900, 'a'));
  Spill(root_ / "product/A.TXX", std::string(900, 'x'));
  std::string error;
  ASSERT_TRUE(Build(Manifest("[Component MORE]\nMethod=SZDD\nLATE\\A.TXX=A.TXX\n[Component LAST]\nMethod=SZDD\n"
                             "LATE\\A.TXT=A.TXT\n"),
                    "disks", &error))
      << error;
  std::string inf;
  for (int d = 1; d <= 3; ++d) inf += Slurp(root_ / "disks" / ("DISK" + std::to_string(d)) / "SETUP.INF");
  EXPECT_NE(std::string::npos, inf.find(",LATE\\A.TX_,SZDD,900,")) << inf;
  EXPECT_NE(std::string::npos, inf.find(",C4\\LATE\\A.TX_,SZDD,900,")) << inf;
  std::ostringstream report;
  CheckLimits limits;
  limits.diskSize = 24576;
  EXPECT_TRUE(CheckDisks((root_ / "disks").string(), limits, report)) << report.str();
}

// --check reads a set as the installation will: a sound set passes; a damaged, missing
// or oversized piece is named.
TEST_F(Product, TheCheckFindsWhatTheInstallationWouldFailOn) {
  std::string error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  const fs::path disks = root_ / "disks";
  // A `diskSize` of 0 stands for no --disk-size given. The report is filled in whether the set is
  // sound or not, so a failed expectation can print it.
  auto check = [&](unsigned long long diskSize, std::string* report) {
    std::ostringstream out;
    CheckLimits limits;
    limits.diskSize = diskSize;
    const bool sound = CheckDisks(disks.string(), limits, out);
    *report = out.str();
    return sound;
  };
  std::string report;
  ASSERT_TRUE(check(24576, &report)) << report;
  EXPECT_NE(std::string::npos, report.find("DISK2 \"Probe - Disk 2\": ")) << report;
  EXPECT_FALSE(check(4096, &report));
  EXPECT_NE(std::string::npos, report.find("problem: DISK1: ")) << report;
  EXPECT_NE(std::string::npos, report.find("more than the disk's 4096")) << report;
  // Without --disk-size, the size the set was made for, which disk 1 records.
  ASSERT_TRUE(check(0, &report)) << report;
  // The extra file fills 24576 bytes by itself, so with what DISK2 already holds it is over the
  // recorded size. It is removed again below, because each later step must find only its own
  // damage.
  Spill(disks / "DISK2/EXTRA.BIN", std::string(24576, 'x'));
  EXPECT_FALSE(check(0, &report));
  EXPECT_NE(std::string::npos, report.find("more than the disk's 24576")) << report;
  fs::remove(disks / "DISK2/EXTRA.BIN");

  SetupInf inf;
  ASSERT_TRUE(ParseSetupInf(Slurp(disks / "DISK1/SETUP.INF"), &inf, &error)) << error;
  const InfFile& big = inf.Find("MAIN")->files[2];  // BIG.TXT, packed
  const fs::path stored = disks / inf.disks[big.disk - 1].folder / big.diskName;
  const std::string bytes = Slurp(stored);
  // One byte less is enough: the name and place are right, and only expanding the file shows the
  // damage.
  Spill(stored, bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(check(0, &report));
  EXPECT_NE(std::string::npos, report.find(big.diskName + " does not expand (SZDD)")) << report;
  fs::remove(stored);
  EXPECT_FALSE(check(0, &report));
  EXPECT_NE(std::string::npos, report.find("([MAIN] BIG.TXT) is missing")) << report;
  // The whole file is put back before the system file is removed, so that the set has one problem
  // at a time.
  Spill(stored, bytes);
  fs::remove(disks / "DISK1/MAIN.EX_");
  EXPECT_FALSE(check(0, &report));
  EXPECT_NE(std::string::npos, report.find("problem: DISK1: the system file MAIN.EXE is missing")) << report;
  // This step comes last, since without a readable SETUP.INF nothing else about the set could be
  // checked.
  Spill(disks / "DISK1/SETUP.INF", "[Setup]\r\nFormat=2\r\n");
  EXPECT_FALSE(check(0, &report));
  EXPECT_NE(std::string::npos, report.find("not a SETUP.INF of format 1")) << report;
}

// Every folder on a disk takes a cluster, also one that holds only folders (DOS holds
// DEEP alone): at every disk size the builder fills a disk no fuller than the check,
// which counts each folder, finds it.
TEST_F(Product, EveryDiskTheBuilderCallsFullIsOneTheCheckFindsWithinItsSize) {
  Spill(root_ / "product/DOS/DEEP/TOOL.EXE", Noise(6000, 3));
  std::string text = Manifest();
  // 12 is the length of "DOS\TOOL.EXE". The file now lies two folders down, and DOS holds nothing
  // but DEEP.
  text.replace(text.find("DOS\\TOOL.EXE"), 12, "DOS\\DEEP\\TOOL.EXE");
  int built = 0;
  // Steps of one cluster, 49 sizes in all, so that a disk which is one cluster too full shows at
  // some size.
  for (unsigned long long size = 16384; size <= 40960; size += 512) {
    SCOPED_TRACE(size);
    std::string manifest = text, error;
    manifest.replace(manifest.find("DiskSize=24576"), 14, "DiskSize=" + std::to_string(size));
    // Removed before each build, so a size that fails leaves nothing behind from the size before.
    fs::remove_all(root_ / "disks");
    // A size too small for the product is passed over. NOISE.BIN needs 40 clusters, 20480 bytes,
    // so the first 8 sizes cannot work, and the count after the loop makes sure that most others
    // did.
    if (!Build(manifest, "disks", &error)) continue;
    ++built;
    std::ostringstream report;
    CheckLimits limits;
    limits.diskSize = size;
    limits.clusterSize = 512;
    EXPECT_TRUE(CheckDisks((root_ / "disks").string(), limits, report)) << report.str();
  }
  EXPECT_GT(built, 30);
}

// A PE image's first bytes, for the processor `machine`.
std::string Program(unsigned machine, const std::string& rest) {
  std::string image(0x100, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  // The four bytes at 0x3C give the offset of the PE header. 0x80 fits in the lowest one, and the
  // others are already zero.
  image[0x3C] = static_cast<char>(0x80);
  // The length is given because the literal holds zeros, which would otherwise end the string
  // after "PE".
  image.replace(0x80, 4, std::string("PE\0\0", 4));
  // The machine field follows the four signature bytes, low byte first: 0x8664 is stored as 0x64,
  // 0x86.
  image[0x84] = static_cast<char>(machine & 0xFF);
  image[0x85] = static_cast<char>(machine >> 8);
  return image + rest;
}

// The disks' programs are for x86, which every Windows starts: a program for x86-64
// among them is refused, named, unless asked for (a set for 64-bit Windows only), and
// never with x86 ones; the check says which processor a set's programs are for.
TEST_F(Product, ProgramsForX8664AreRefusedUnlessAskedAndTheCheckNamesTheSetsProcessor) {
  // SETUP.EXE and UNSQZ.DLL share one processor and MAIN.EXE has its own, so a set can be made
  // mixed. 0x14C is the PE number for x86 and 0x8664 the one for x86-64.
  const auto programs = [&](unsigned setup, unsigned main) {
    Spill(root_ / "bin/SETUP.EXE", Program(setup, Noise(3000, 1)));
    Spill(root_ / "bin/UNSQZ.DLL", Program(setup, std::string(5000, 'u')));
    Spill(root_ / "bin/MAIN.EXE", Program(main, std::string(8000, 'm')));
  };
  const auto check = [&](bool allowX64, std::string* report) {
    std::ostringstream out;
    CheckLimits limits;
    limits.allowX64 = allowX64;
    const bool sound = CheckDisks((root_ / "disks").string(), limits, out);
    *report = out.str();
    return sound;
  };
  std::string error, report;
  programs(0x14C, 0x14C);
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  EXPECT_TRUE(check(false, &report)) << report;
  EXPECT_NE(std::string::npos, report.find("programs: x86\n")) << report;

  // A mixed set fails with and without the option, but for different reasons: without it any
  // x86-64 program is refused, with it only the mixture is.
  programs(0x14C, 0x8664);
  EXPECT_FALSE(Build(Manifest(), "disks", &error));
  EXPECT_NE(std::string::npos, error.find("MAIN.EXE: a program for x86-64; the disks' programs are for x86")) << error;
  EXPECT_FALSE(Build(Manifest(), "disks", &error, true));
  EXPECT_NE(std::string::npos, error.find("MAIN.EXE: a program for x86-64, the set's others are for x86")) << error;

  programs(0x8664, 0x8664);
  EXPECT_FALSE(Build(Manifest(), "disks", &error));
  EXPECT_NE(std::string::npos, error.find("SETUP.EXE: a program for x86-64")) << error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error, true)) << error;
  // The same option counts for the check: a set built with it does not pass unless the check is
  // given it too.
  EXPECT_FALSE(check(false, &report));
  EXPECT_NE(std::string::npos, report.find("DISK1: SETUP.EXE is a program for x86-64, not x86 (32-bit)")) << report;
  EXPECT_NE(std::string::npos, report.find("DISK1: MAIN.EXE is a program for x86-64")) << report;
  EXPECT_TRUE(check(true, &report)) << report;
  EXPECT_NE(std::string::npos, report.find("programs: x86-64\n")) << report;
}

// Signing: the programs signed with a certificate that the test's own CA issued (made
// with openssl), the set checked against that CA, against another, unsigned, and with a
// program changed after signing. Needs osslsigncode, openssl and the x86 programs.
TEST_F(Product, SignedProgramsAreCheckedAgainstTheirSigner) {
  const fs::path programs = fs::path(LX_SOURCE_DIR) / "build/win-x86/bin";
  std::string said;
  if (RunTool({"osslsigncode", "--version"}, {}, &said) != 0 || RunTool({"openssl", "version"}, {}, &said) != 0 ||
      !fs::exists(programs / "UNINSTAL.EXE")) {
    GTEST_SKIP() << "no osslsigncode, openssl or x86 programs";
  }
  // Signing needs real PE images, and the fixture's programs have only the letters "MZ" in front
  // of filler.
  for (const char* name : {"SETUP.EXE", "UNSQZ.DLL", "MAIN.EXE"}) {
    fs::copy_file(programs / name, root_ / "bin" / name, fs::copy_options::overwrite_existing);
  }
  const auto path = [&](const char* name) { return (root_ / name).string(); };
  // A CA, a code-signing certificate it issued, in a PKCS#12 file under a password; and
  // a CA of somebody else.
  Spill(root_ / "pass.txt", "a secret\n");
  // The extensions are handed to the certificate when the CA issues it; codeSigning marks it as
  // one for signing programs.
  Spill(root_ / "ext.cnf", "extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n");
  // Makes a self-signed CA certificate with its key and returns openssl's exit code. -nodes leaves
  // the key without a password, so that openssl asks for nothing during the test.
  const auto ca = [&](const char* key, const char* cert, const char* name) {
    return RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path(key), "-out",
                    path(cert), "-days", "3650", "-subj", std::string("/CN=") + name, "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"}, {}, &said);
  };
  ASSERT_EQ(0, ca("ca.key", "ca.pem", "Probe CA")) << said;
  ASSERT_EQ(0, ca("other.key", "other.pem", "Another CA")) << said;
  // Three steps that build on each other: a key with its request, the certificate that the CA
  // issues for that request, and the PKCS#12 file with the key and both certificates. Only this
  // last file and its password are given to the build.
  ASSERT_EQ(0, RunTool({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("sign.key"), "-out",
                        path("sign.csr"), "-subj", "/CN=Probe Software"}, {}, &said)) << said;
  ASSERT_EQ(0, RunTool({"openssl", "x509", "-req", "-in", path("sign.csr"), "-CA", path("ca.pem"), "-CAkey",
                        path("ca.key"), "-CAcreateserial", "-out", path("sign.pem"), "-days", "3650", "-extfile",
                        path("ext.cnf")}, {}, &said)) << said;
  ASSERT_EQ(0, RunTool({"openssl", "pkcs12", "-export", "-out", path("sign.pfx"), "-inkey", path("sign.key"), "-in",
                        path("sign.pem"), "-certfile", path("ca.pem"), "-passout", "file:" + path("pass.txt")}, {},
                       &said)) << said;
  // Does the work of the fixture's Build but sets `manifest.sign` between reading and building.
  // The earlier set is removed first, so a failed build leaves no old disks for the check to read.
  const auto build = [&](const SignOptions& sign, std::string* error) {
    std::string text = Manifest();
    text.replace(text.find("DiskSize=24576"), 14, "DiskSize=0");  // the real programs: one disk
    Spill(root_ / "product.ini", text);
    ::Manifest manifest;
    if (!ReadManifest(path("product.ini"), "", &manifest, error)) return false;
    manifest.sign = sign;
    std::ostringstream progress;
    DiskSummary summary;
    fs::remove_all(root_ / "disks");
    return BuildDisks(manifest, path("disks"), progress, &summary, error);
  };
  // An empty `signer` asks only that the signatures that are there match their bytes; a path also
  // demands that each program is signed under that CA.
  const auto check = [&](const std::string& signer, std::string* report) {
    std::ostringstream out;
    CheckLimits limits;
    limits.signer = signer;
    const bool sound = CheckDisks(path("disks"), limits, out);
    *report = out.str();
    return sound;
  };
  std::string error, report;
  SignOptions sign;
  sign.pfx = path("sign.pfx");
  sign.passwordFile = path("pass.txt");
  ASSERT_TRUE(build(sign, &error)) << error;
  EXPECT_TRUE(check(path("ca.pem"), &report)) << report;
  // The three are SETUP.EXE, MAIN.EXE and UNSQZ.DLL. The last two lie packed on the disk, so the
  // check has to expand them to see their signatures.
  EXPECT_NE(std::string::npos, report.find("signatures: 3 signed\n")) << report;
  EXPECT_TRUE(check("", &report)) << report;
  EXPECT_FALSE(check(path("other.pem"), &report));
  EXPECT_NE(std::string::npos, report.find("DISK1: SETUP.EXE: its signature does not lead to " + path("other.pem")))
      << report;
  // A byte of a signed program changed on the disk.
  std::string setup = Slurp(root_ / "disks/DISK1/SETUP.EXE");
  // XOR with a value other than 0 always changes the byte. The middle of the file lies in the
  // program itself; the signature is appended at the end.
  setup[setup.size() / 2] ^= 0x55;
  Spill(root_ / "disks/DISK1/SETUP.EXE", setup);
  EXPECT_FALSE(check("", &report));
  EXPECT_NE(std::string::npos, report.find("DISK1: SETUP.EXE: its signature does not match its bytes")) << report;

  // The wrong password, and no signing at all.
  Spill(root_ / "wrong.txt", "not it\n");
  sign.passwordFile = path("wrong.txt");
  EXPECT_FALSE(build(sign, &error));
  EXPECT_NE(std::string::npos, error.find("SETUP.EXE: osslsigncode could not sign")) << error;
  // Default options name no certificate, so nothing is signed. Such a set passes without a signer,
  // with the unsigned files listed, and fails once a signer is demanded.
  ASSERT_TRUE(build(SignOptions(), &error)) << error;
  EXPECT_TRUE(check("", &report)) << report;
  EXPECT_NE(std::string::npos,
            report.find("signatures: 0 signed; unsigned: DISK1: SETUP.EXE, DISK1: MAIN.EXE, DISK1: UNSQZ.XXX\n"))
      << report;
  EXPECT_FALSE(check(path("ca.pem"), &report));
  EXPECT_NE(std::string::npos, report.find("DISK1: MAIN.EXE is not signed")) << report;
}

// --images: each disk as a FAT12 floppy image that mtools reads back as the disk's
// folder, with the disk's label, the same bytes from the same input.
TEST_F(Product, FloppyImagesHoldTheDisksAndTheirLabels) {
  if (std::system("command -v mformat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mtools";
  std::string text = Manifest();
  text.replace(text.find("DiskSize=24576"), 14, "DiskSize=362496");
  std::string error;
  for (const char* out : {"a", "b"}) {
    ASSERT_TRUE(Build(text, out, &error)) << error;
    std::ostringstream progress;
    ASSERT_TRUE(WriteImages((root_ / out).string(), 362496, "19940601T120000", progress, &error)) << error;
  }
  EXPECT_EQ(Slurp(root_ / "a/DISK1.IMG"), Slurp(root_ / "b/DISK1.IMG"));
  EXPECT_EQ(368640u, fs::file_size(root_ / "a/DISK1.IMG"));
  // Every image read back is its disk, and the set read back is sound as the
  // installation reads it.
  const fs::path back = root_ / "back";
  for (int d = 1; fs::exists(root_ / "a" / ("DISK" + std::to_string(d) + ".IMG")); ++d) {
    const std::string disk = "DISK" + std::to_string(d);
    fs::create_directories(back / disk);
    ASSERT_EQ(0, std::system(("mcopy -s -n -m -i '" + (root_ / "a" / (disk + ".IMG")).string() + "' :: '" +
                              (back / disk).string() + "'")
                                 .c_str()));
    EXPECT_EQ(Tree(root_ / "a" / disk), Tree(back / disk)) << disk;
  }
  std::ostringstream report;
  EXPECT_TRUE(CheckDisks(back.string(), CheckLimits{362496, 512}, report)) << report.str();
  // --check reads the images themselves: the set from DISK1.IMG, and one damaged.
  std::ostringstream fromImages, damaged;
  EXPECT_TRUE(CheckImages((root_ / "a/DISK1.IMG").string(), CheckLimits{362496, 512}, fromImages)) << fromImages.str();
  Spill(root_ / "b/DISK1.IMG", "not a floppy image");
  EXPECT_FALSE(CheckImages((root_ / "b/DISK1.IMG").string(), CheckLimits{362496, 512}, damaged));
  EXPECT_NE(std::string::npos, damaged.str().find("DISK1.IMG: mtools cannot read it as a floppy image")) << damaged.str();
  const std::string labelFile = (root_ / "label.txt").string();
  ASSERT_EQ(0, std::system(("mlabel -i '" + (root_ / "a/DISK1.IMG").string() + "' -s :: > '" + labelFile + "'").c_str()));
  EXPECT_NE(std::string::npos, Slurp(labelFile).find("PROBE - D 1")) << Slurp(labelFile);
  // A size that no floppy has: refused.
  std::ostringstream progress;
  EXPECT_FALSE(WriteImages((root_ / "a").string(), 2000000, "19940601T120000", progress, &error));
}

// mtools hands an image's name to the shell: an output folder whose name is a command
// (and has blanks and quotes) runs nothing, and gets its images.
TEST_F(Product, AnOutputFolderNamedLikeACommandRunsNothing) {
  if (std::system("command -v mformat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mtools";
  std::string text = Manifest();
  text.replace(text.find("DiskSize=24576"), 14, "DiskSize=362496");
  const std::string marker = "mkdisks-shell-marker";
  fs::remove(fs::current_path() / marker);
  for (const std::string out : {"dir $(touch " + marker + ")", "it's \"a\" `touch " + marker + "` dir"}) {
    std::string error;
    ASSERT_TRUE(Build(text, out, &error)) << error;
    std::ostringstream progress;
    EXPECT_TRUE(WriteImages((root_ / out).string(), 362496, "19940601T120000", progress, &error)) << out << ": " << error;
    EXPECT_TRUE(fs::exists(root_ / out / "DISK1.IMG")) << out;
    EXPECT_FALSE(fs::exists(fs::current_path() / marker)) << out;
  }
}

// A manifest that names its product file is held against it: what the manifest leaves
// out is the product's, every mismatch an error naming the line on its side.
TEST_F(Product, AManifestIsHeldAgainstTheProductFileItNames) {
  const std::string product =
      "[Product]\nName=Probe 1.0\nShort=Probe\nVersion=1.0\nPublisher=Probe Makers\nCopyright=(c)\n"
      "SetupTitle=Probe\nBoxTitle=Probe\nOptionsTitle=Probe\nDestinationTitle=Probe\nLogFile=SETUP.LOG\n"
      "FinalFile=READ.ME\n[Destination]\nFolder=PROBE\n"
      "[Component MAIN]\nDescription=Main files.\nDescriptionFr=Fichiers principaux.\nSelected=yes\n"  // 15
      "[Component DOS]\nDescription=DOS.\nDescriptionFr=DOS.\n"                                      // 19
      "[Icon SUB\\NOTES.TXT]\nGroup=Probe\nTitle=Notes\nGroupFr=Probe\nTitleFr=Notes\n";              // 22
  // The fixture's manifest without its Name= line, naming the product file.
  std::string manifest = Manifest();
  manifest.replace(manifest.find("Name=Probe 1.0\n"), 15, "ProductFile=probe.product\n");
  const std::string ini = (root_ / "product.ini").string(), file = (root_ / "probe.product").string();
  const auto With = [&](const std::string& from, const std::string& to) {
    std::string text = product;
    return text.replace(text.find(from), from.size(), to);
  };
  const struct {
    std::string product, manifest, error;
  } cases[] = {
      {product, manifest, ""},
      {product, "[Product]\nName=Probe 2.0\n" + manifest.substr(10),
       ini + ":2: [Product] Name=Probe 2.0, and the product file " + file + " says Probe 1.0"},
      {product, manifest + "[Component EXTRAS]\nE.TXT=READ.ME\n",
       ini + ":25: [Component EXTRAS] is no component of the product file " + file + ": MAIN would never install it"},
      {With("[Component DOS]", "[Component DOCS]"), manifest,
       ini + ":22: [Component DOS] is no component of the product file " + file + ": MAIN would never install it"},
      {product + "[Component DOCS]\nDescription=x\nDescriptionFr=x\n", manifest,
       file + ":27: MAIN offers the component DOCS, which " + ini + " lacks: choosing it makes the installation fail"},
      {product, manifest + "READ.ME\n",
       ini + ":25: READ.ME is in [Component MAIN] too (line 16): installed into one folder, the second replaces the first"},
      {With("[Component DOS]\n", "[Component DOS]\nFolder=MORE\\\n"), manifest + "READ.ME\n", ""},
      {With("FinalFile=READ.ME", "FinalFile=PROBE.HLP"), manifest,
       file + ":12: the final file PROBE.HLP is installed by no component of " + ini},
      {With("FinalFile=READ.ME", "FinalFile=HELP.HLP\nHtmlHelp=HELP.CHM"), manifest + "HELP.HLP=READ.ME\n",
       file + ":13: the HTML Help file HELP.CHM is installed by no component of " + ini},
      {With("[Icon SUB\\NOTES.TXT]", "[Icon NOTES.TXT]"), manifest,
       file + ":22: [Icon NOTES.TXT] is for a file no component of " + ini + " installs"},
      {With("Short=Probe", "Short=Probe Tools"), manifest,
       file + ":3: Short= is one word of letters, digits, \"-\" and \"_\" (at most 40)"},
      {With("Description=Main files.", "Description=Main files with every sample"), manifest,
       file + ":15: [Component MAIN] Description=Main files with every sample is " +
           std::to_string(CheckBoxTextWidth("Main files with every sample")) +
           " pixels wide in the options dialog's check box, which shows " + std::to_string(kCheckBoxTextRoom) +
           " (\"Main files with every sa\"): shorten it"},
      {With("DescriptionFr=DOS.", "DescriptionFr=La version DOS, pour les programmes DOS"), manifest,
       file + ":19: [Component DOS] DescriptionFr=La version DOS, pour les programmes DOS is " +
           std::to_string(CheckBoxTextWidth("La version DOS, pour les programmes DOS")) +
           " pixels wide in the options dialog's check box, which shows " + std::to_string(kCheckBoxTextRoom) +
           " (\"La version DOS, pour le\"): shorten it"},
  };
  // MAIN.EXE says in its version resource which product it was built from.
  const auto VersionString = [](const std::string& key, const std::string& value) {
    const auto Wide = [](const std::string& text) {
      std::string wide;
      for (const char c : text + '\0') wide += std::string{c, '\0'};
      return wide;
    };
    std::string block = std::string("\0\0", 2) + static_cast<char>(value.size() + 1) + std::string("\0\1\0", 3) +
                        Wide(key);
    block.append((4 - block.size() % 4) % 4, '\0');
    return block + Wide(value);
  };
  for (const auto& c : cases) {
    Spill(root_ / "bin/MAIN.EXE", "MZ main " + VersionString("ProductName", "Probe 1.0"));
    Spill(root_ / "probe.product", c.product);
    Spill(root_ / "product.ini", c.manifest);
    ::Manifest read;
    std::string error;
    EXPECT_EQ(c.error.empty(), ReadManifest(ini, "", &read, &error)) << c.error;
    EXPECT_EQ(c.error, error);
    if (!c.error.empty()) continue;
    EXPECT_EQ("Probe 1.0", read.name);
    EXPECT_EQ("1.0", read.version);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
  }
  Spill(root_ / "bin/MAIN.EXE", "MZ main " + VersionString("ProductName", "Lexiloom 2.0"));
  Spill(root_ / "probe.product", product);
  Spill(root_ / "product.ini", manifest);
  ::Manifest read;
  std::string error;
  EXPECT_FALSE(ReadManifest(ini, "", &read, &error));
  EXPECT_EQ(ini + ":12: " + (root_ / "bin/MAIN.EXE").string() + " is a program of \"Lexiloom 2.0\", not of " + file +
                " (\"Probe 1.0\" 1.0): build the programs from it (LX_PRODUCT)",
            error);
  // Every program of the disks, and without a product file of the manifest's own, against
  // the product this mkdisks was built with.
  Spill(root_ / "bin/MAIN.EXE", "MZ main " + VersionString("ProductName", "Probe 1.0"));
  Spill(root_ / "bin/SETUP.EXE", "MZ setup " + VersionString("ProductName", "Probe 0.9"));
  EXPECT_FALSE(ReadManifest(ini, "", &read, &error));
  EXPECT_EQ((root_ / "bin/SETUP.EXE").string() + " is a program of \"Probe 0.9\", not of " + file +
                " (\"Probe 1.0\" 1.0): build the programs from it (LX_PRODUCT)",
            error);
  Spill(root_ / "bin/SETUP.EXE", "MZ setup");
  Spill(root_ / "product.ini", "[Product]\nName=Probe\nUninstall=no\nPrograms=bin\n[System]\nMAIN.EXE\n"
                               "[Component MAIN]\nREAD.ME=bin/SETUP.EXE\n");
  EXPECT_FALSE(ReadManifest(ini, "", &read, &error));
  EXPECT_EQ(ini + ":6: " + (root_ / "bin/MAIN.EXE").string() + " is a program of \"Probe 1.0\", not of " +
                kBuiltProductPath + " (\"Lexiloom 2.0\" 2.0): build the programs from it (LX_PRODUCT), or name the "
                "product file they were built from (ProductFile=)",
            error);
}

// --iso: the whole set (here three disks) as one CD image, the same bytes from the same
// input, read back (xorriso) as the disks' folders, the product as its label.
TEST_F(Product, OneCdImageHoldsTheWholeSetTheSameEachTime) {
  std::string said;
  if (RunTool({"xorriso", "-version"}, {}, &said) != 0) GTEST_SKIP() << "no xorriso";
  std::string error;
  for (const char* out : {"a", "b"}) {
    ASSERT_TRUE(Build(Manifest(), out, &error)) << error;
    std::ostringstream progress;
    ASSERT_TRUE(WriteIso((root_ / out).string(), "Probe 1.0", "19940601T120000", progress, &error)) << error;
    EXPECT_EQ("DISKS.ISO: 3 disks, label \"PROBE_1_0\"\n", progress.str());
  }
  EXPECT_EQ(Slurp(root_ / "a/DISKS.ISO"), Slurp(root_ / "b/DISKS.ISO"));
  const fs::path iso = root_ / "a/DISKS.ISO", back = root_ / "back";
  ASSERT_EQ(0, RunTool({"xorriso", "-no_rc", "-osirrox", "on", "-indev", iso.string(), "-extract", "/",
                        back.string()}, {}, &said)) << said;
  for (const char* disk : {"DISK1", "DISK2", "DISK3"}) EXPECT_EQ(Tree(root_ / "a" / disk), Tree(back / disk)) << disk;
  // It starts by itself, and from its root.
  EXPECT_EQ("[autorun]\r\nopen=SETUP.EXE\r\nicon=SETUP.EXE,0\r\nlabel=Probe 1.0\r\n", Slurp(back / "AUTORUN.INF"));
  EXPECT_EQ(Slurp(root_ / "a/DISK1/SETUP.EXE"), Slurp(back / "SETUP.EXE"));
  EXPECT_FALSE(fs::exists(root_ / "a/~mkdisks-AUTORUN.INF"));
  std::ostringstream fromImage;
  EXPECT_TRUE(CheckImages(iso.string(), CheckLimits{24576, 512}, fromImage)) << fromImage.str();
  ASSERT_EQ(0, RunTool({"xorriso", "-no_rc", "-indev", iso.string(), "-pvd_info"}, {}, &said)) << said;
  EXPECT_NE(std::string::npos, said.find("Volume Id    : PROBE_1_0")) << said;
}

// A dialog's caption wider than the dialog is refused at its line, with the width, the
// room and what would show.
TEST_F(Product, ACaptionWiderThanItsDialogIsRefused) {
  const std::string title = "Probe 1.0 Professional Edition for Windows - Installation options";
  const std::string product =
      "[Product]\nName=Probe 1.0\nShort=Probe\nVersion=1.0\nPublisher=Probe Makers\nCopyright=(c)\n"
      "SetupTitle=Probe\nBoxTitle=Probe\nOptionsTitle=" + title + "\nDestinationTitle=Probe\nLogFile=SETUP.LOG\n"
      "[Destination]\nFolder=PROBE\n[Component MAIN]\nDescription=Main.\nDescriptionFr=Main.\nSelected=yes\n"
      "[Component DOS]\nDescription=DOS.\nDescriptionFr=DOS.\n";
  Spill(root_ / "probe.product", product);
  std::string manifest = Manifest();
  manifest.replace(manifest.find("Name=Probe 1.0\n"), 15, "ProductFile=probe.product\n");
  std::string error;
  EXPECT_FALSE(Build(manifest, "disks", &error));
  const std::string start = (root_ / "probe.product").string() + ":9: OptionsTitle=" + title + " is " +
                            std::to_string(CaptionTextWidth(title)) + " pixels wide in the options dialog's caption, " +
                            "which shows " + std::to_string(kOptionsCaptionRoom) + " (\"Probe 1.0 Professional";
  EXPECT_EQ(start, error.substr(0, start.size()));
  EXPECT_EQ("\"): shorten it", error.substr(error.size() - 14));
  EXPECT_GT(CaptionTextWidth(title), kOptionsCaptionRoom);
}

// A PE image of the smallest kind the download's program is read as: DOS header, PE
// signature, file header, a PE32 optional header with no directories set.
// mkdisks --exe: the set after the download's program, which it seals with the set; read
// back (the check's unpack) it is the set, file for file; cut short, changed, or another
// set after the same program (what the program, which trusts only its seal, would refuse
// too), it is refused, named. A program without a seal makes no download.
TEST_F(Product, TheSingleDownloadHoldsTheSetAndIsRefusedDamaged) {
  std::string error;
  ASSERT_TRUE(Build(Manifest(), "disks", &error)) << error;
  const std::string unsealed = SealedProgram().replace(0x200, 8, std::string(8, '\0'));
  Spill(root_ / "bin/DOWNLOAD.EXE", unsealed);
  std::ostringstream progress;
  EXPECT_FALSE(WriteDownload((root_ / "disks").string(), (root_ / "bin").string(), (root_ / "NO.EXE").string(), {},
                             progress, &error));
  EXPECT_EQ((root_ / "bin").string() + "/DOWNLOAD.EXE has no seal to write: build it again with the programs", error);
  EXPECT_FALSE(fs::exists(root_ / "NO.EXE"));
  Spill(root_ / "bin/DOWNLOAD.EXE", SealedProgram());
  const std::string exe = (root_ / "PROBE.EXE").string();
  ASSERT_TRUE(WriteDownload((root_ / "disks").string(), (root_ / "bin").string(), exe, {}, progress, &error)) << error;
  EXPECT_EQ(0u, fs::file_size(exe) % 8);
  ASSERT_TRUE(UnpackDownload(exe, (root_ / "back").string(), &error)) << error;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "disks")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(Slurp(entry.path()), Slurp(root_ / "back" / entry.path().lexically_relative(root_ / "disks")))
        << entry.path();
  }
  CheckLimits limits;
  std::ostringstream report;
  EXPECT_TRUE(CheckImages(exe, limits, report)) << report.str();

  const std::string whole = Slurp(exe);
  std::string changed = whole, other;
  changed[whole.size() / 2] ^= 1;
  ASSERT_TRUE(WithSet(SealedProgram(), "another set", &other));
  const std::string program = whole.substr(0, SealedProgram().size());
  const std::string otherSet = program + other.substr(SealedProgram().size());
  const struct {
    std::string bytes, error;
  } damaged[] = {
      {whole.substr(0, whole.size() - 100), exe + " is no download mkdisks --exe wrote, or it was cut short"},
      {changed, exe + ": its disks are not the ones it was written with (changed or damaged)"},
      {otherSet, exe + ": its program is not sealed with its disks (a set put after another program)"},
      {SealedProgram(), exe + " is no download mkdisks --exe wrote, or it was cut short"},
  };
  for (const auto& d : damaged) {
    Spill(exe, d.bytes);
    EXPECT_FALSE(UnpackDownload(exe, (root_ / "again").string(), &error));
    EXPECT_EQ(d.error, error);
  }
}

// Letters become capitals and the result is cut to the 32 characters of the field; an empty name
// gets a fixed label instead of none.
TEST(IsoLabel, WhatAnIsoVolumeIdentifierHolds) {
  EXPECT_EQ("LEXILOOM_2_0", IsoLabel("Lexiloom 2.0"));
  EXPECT_EQ("DISKS", IsoLabel(""));
  EXPECT_EQ(std::string(32, 'A'), IsoLabel(std::string(40, 'a')));
}

// A FAT label has 11 characters. A longer one is cut to 9 and gets a blank and the disk number, so
// that the disks stay apart: "PROBE - D" and " 2". In the first case the ninth character is a
// blank and is dropped, which leaves "LEXILOOM 1". A label that fits gets no number.
TEST(VolumeLabel, WhatAFatLabelHolds) {
  EXPECT_EQ("LEXILOOM 1", VolumeLabel("Lexiloom 2.0 - Disk 1", 1));
  EXPECT_EQ("PROBE - D 2", VolumeLabel("Probe - Disk 2", 2));
  EXPECT_EQ("SHORT", VolumeLabel("short", 1));
  EXPECT_EQ("T", VolumeLabel("\xE9t\xE9", 3));  // what a label cannot hold goes
  EXPECT_EQ("DISK 3", VolumeLabel("\xE9\xE9", 3));
}

TEST_F(Product, BadManifestsAreRefusedWithTheirLine) {
  Spill(root_ / "product/HUGE.BIN", Noise(30000, 4));
  Spill(root_ / "product/A.TXT", std::string(900, 'a'));
  Spill(root_ / "product/A.TXX", std::string(900, 'x'));
  const std::string ini = (root_ / "product.ini").string();
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {Manifest("MISSING.TXT\n"), ini + ":25: " + (root_ / "product/MISSING.TXT").string() + " not found"},
      {Manifest("..\\ESCAPE.TXT\n"), ini + ":25: \"..\\ESCAPE.TXT\" is not a valid destination on a disk"},
      {Manifest("C:\\ABS.TXT\n"), ini + ":25: \"C:\\ABS.TXT\" is not a valid destination on a disk"},
      {Manifest("SUB\\NUL.TXT\n"), ini + ":25: \"SUB\\NUL.TXT\" is not a valid destination on a disk"},
      {Manifest("HUGE.BIN\n"), ini + ":25: HUGE.BIN (30000 bytes) is larger than a disk: give a DiskSize= of at "
                                "least 30208, or DiskSize=0 for one disk of no limit (a CD)"},
      {Manifest("A.TXT\nA.TXX\n"), ini + ":26: A.TX_ would stand twice on the disks (see line 25): give one of the "
                                 "two files another name, or store one plain (Method=NONE in its component)"},
      {Manifest("[Component MORE]\nMethod=ZIP\n"), ini + ":26: unknown method \"ZIP\" (SZDD, UNSQZ or NONE)"},
      {Manifest("Method=SZDD\n"), ini + ":25: Method= comes twice in [Component DOS] (see line 23)"},
      {Manifest("[Component EMPTY]\n"), ini + ":25: [Component EMPTY] has no files: it would be offered and install nothing"},
      {Manifest("[Component EMPTY]\nMethod=NONE\n[Component MORE]\nREAD.ME\n"),
       ini + ":25: [Component EMPTY] has no files: it would be offered and install nothing"},
      {Manifest("[Extras]\n"), ini + ":25: unknown section [Extras] (Product, System or Component NAME)"},
      {Manifest("[Component Setup]\n"), ini + ":25: \"Setup\" cannot name a component"},
      {"[Product]\nName=X\nDiskSize=1440K\n", ini + ":3: DiskSize=1440K is no number of bytes: give the bytes a "
                                                   "disk holds for files (1457664 for a 1.44 MB floppy, 362496 for a "
                                                   "360 KB one), or 0 for one disk of no limit (a CD)"},
      {"[Product]\nLabel=X\n", ini + ": [Product] Name= is missing"},
      {"[Product]\nName=X\n[System]\nSUB\\MAIN.EXE\n", ini + ":4: \"SUB\\MAIN.EXE\" is not a system file name (8.3, no folder)"},
      {"[Product]\nName=X\nPrograms=bin\n[System]\nNONE.EXE\n", ini + ":5: NONE.EXE not found in " + (root_ / "bin").string()},
      {"MAIN.EXE\n", ini + ":1: a line before any section"},
      {Manifest("[Component Uninstall]\n"), ini + ":25: \"Uninstall\" cannot name a component"},
      // What SETUP.INF could not carry: the engine's reader would refuse the disks.
      {Manifest("[Component D\x01S]\n"), ini + ":25: \"D\x01S\" cannot name a component"},
      {"[Product]\nName=X\nVersion=1.0\rB\n", ini + ":3: a [Product] value holds a control character"},
      {Manifest("A,B.TXT\n"), ini + ":25: \"A,B.TXT\" is not a valid destination on a disk"},
      {Manifest("dos\\tool.exe\n"), ini + ":25: \"dos\\tool.exe\" comes twice in [Component DOS] (see line 24)"},
      {Manifest("Methd=SZDD\n"), ini + ":25: unknown key \"Methd\" (a component has Method=)"},
      {Manifest("X.TXT=/etc/hostname\n"), ini + ":25: \"/etc/hostname\" lies outside Source"},
      {Manifest("X.TXT=../bin/MAIN.EXE\n"), ini + ":25: \"../bin/MAIN.EXE\" lies outside Source"},
      {Manifest("X.TXT=programs:../product/READ.ME\n"), ini + ":25: \"programs:../product/READ.ME\" lies outside Programs"},
      {"[Product]\nName=X\nUninstall=maybe\n", ini + ":3: bad [Product] line \"Uninstall=maybe\""},
      // The manifest is UTF-8, and what reaches the disks must exist in code page 1252.
      {Manifest("Donn\xE9" "es.txt\n"), ini + ":25: the byte 0xE9 at column 5 is not UTF-8: save the manifest as UTF-8"},
      {Manifest("\xE4\xB8\xAD.TXT\n"), ini + ":25: \"\xE4\xB8\xAD\" at column 1 is a character that code page 1252 "
                                       "lacks (the disks and the programs use it): write it without"},
      {"[Product]\nName=Probe \xF0\x9F\x93\x9A\n", ini + ":2: \"\xF0\x9F\x93\x9A\" at column 7 is a character"},
      {"[Product]\nName=X\nPrograms=bin\n",
       (root_ / "bin/UNINSTAL.EXE").string() + ": not found (the built programs; [Product] Uninstall=no leaves it out)"},
  };
  std::string error;
  EXPECT_FALSE(Build("[Product]\nName=X\nUninstall=no\nDiskSize=4096\nClusterSize=512\nPrograms=bin\nSource=product\n"
                     "[System]\nMAIN.EXE\n[Component MAIN]\nREAD.ME\n",
                     "disks", &error));
  EXPECT_EQ("SETUP.EXE, UNSQZ.XXX, SETUP.LST, SETUP.INF and the system files do not fit disk 1: they take 6144 "
            "bytes of its 4096. The smallest DiskSize= that holds them is 6144 (signing adds a few KB to each "
            "program); DiskSize=0 makes one disk of no limit, a CD",
            error);
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Build(c.text, "disks", &error)) << c.text;
    EXPECT_EQ(0u, error.find(c.error)) << error << "\n  wanted: " << c.error;
  }
  error.clear();
  ::Manifest manifest;
  // What may be meant is taken, with a warning that names the line.
  Spill(root_ / "product.ini", "[Product]\nName=X\nLabel=The disk\n[Product]\nSourcesOutside=yes\n"
                               "[Component MAIN]\nX.TXT=../bin/MAIN.EXE\n");
  ASSERT_TRUE(ReadManifest(ini, "", &manifest, &error)) << error;
  const std::vector<std::string> label = {
      ini + ":3: the label has no %d: every disk gets the same one",
      ini + ": MAIN offers the component DOS, which the manifest lacks: choosing it makes the installation fail"};
  EXPECT_EQ(label, manifest.warnings);
  Spill(root_ / "product.ini", "[Product]\nName=X\n[Component MAIN]\nUSERGUIDE.TEXT\nMY GUIDE.TXT\nDOCS\\GUIDE.TXT\n"
                               "[Component DOS]\nD.TXT\nDOCS\\GUIDE.TXT\n[Component EXTRAS]\nE.TXT\n");
  ASSERT_TRUE(ReadManifest(ini, "", &manifest, &error)) << error;
  const std::vector<std::string> names = {
      ini + ":4: \"USERGUIDE.TEXT\" is no 8.3 name: the product's DOS version and DOS tools cannot use it",
      ini + ":5: \"MY GUIDE.TXT\" is no 8.3 name: the product's DOS version and DOS tools cannot use it",
      ini + ":9: DOCS\\GUIDE.TXT is in [Component MAIN] too (line 6): installed into one folder, the second replaces "
            "the first",
      ini + ": [Component EXTRAS] is no component this build of MAIN offers (" + std::string(kBuiltProductPath) + "): it is never installed"};
  EXPECT_EQ(names, manifest.warnings);
  EXPECT_FALSE(ReadManifest((root_ / "none.ini").string(), "", &manifest, &error));
  EXPECT_EQ((root_ / "none.ini").string() + ": cannot be read", error);
}

}  // namespace

namespace {

// The Lexiloom 2.0 demo manifest and product tree, with stand-ins for the programs.
TEST(DemoDisks, TheDemoManifestBuildsTheSameDisksTwice) {
  char name[] = "/tmp/demodisksXXXXXX";
  const fs::path root = mkdtemp(name);
  for (const char* program :
       {"SETUP.EXE", "UNSQZ.DLL", "MAIN.EXE", "INSTENG.DLL", "UNINSTAL.EXE", "LXLM.LIB", "LXDOS.LIB"}) {
    Spill(root / "bin" / program, std::string("stand-in for ") + program + std::string(20000, program[0]));
  }
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ReadManifest(DEMO_DIR "/lexiloom.ini", (root / "bin").string(), &manifest, &error)) << error;
  DiskSummary summary;
  std::ostringstream progress;
  ASSERT_TRUE(BuildDisks(manifest, (root / "a").string(), progress, &summary, &error)) << error;
  ASSERT_TRUE(BuildDisks(manifest, (root / "b").string(), progress, &summary, &error)) << error;
  EXPECT_TRUE(summary.warnings.empty()) << summary.warnings.front();  // its text files end their lines in CR LF
  SetupInf inf;
  ASSERT_TRUE(ParseSetupInf(Slurp(root / "a/DISK1/SETUP.INF"), &inf, &error)) << error;
  EXPECT_EQ("Lexiloom 2.0", inf.product);
  // Its entry in Add/Remove Programs, and the uninstaller first on disk 1.
  EXPECT_EQ("Lexiloom", inf.uninstallKey);  // the identity, which its versions share
  EXPECT_EQ("2.0", inf.version);
  EXPECT_EQ("Lexiloom Software", inf.publisher);
  ASSERT_NE(nullptr, inf.Find("Uninstall"));
  EXPECT_EQ("UNINSTAL.EXE", inf.Find("Uninstall")->files.at(0).destination);
  EXPECT_EQ(1, inf.Find("Uninstall")->files.at(0).disk);
  ASSERT_NE(nullptr, inf.Find("MAIN"));
  ASSERT_NE(nullptr, inf.Find("DOS"));
  EXPECT_EQ("LXLM.HLP", inf.Find("MAIN")->files[0].destination);
  EXPECT_EQ("[Files]\r\nFile1=MAIN.EXE\r\nFile2=INSTENG.DLL\r\n", Slurp(root / "a/DISK1/SETUP.LST"));
  for (const auto& entry : fs::recursive_directory_iterator(root / "a")) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(Slurp(entry.path()), Slurp(root / "b" / fs::relative(entry.path(), root / "a")));
    }
  }
  fs::remove_all(root);
}

}  // namespace
