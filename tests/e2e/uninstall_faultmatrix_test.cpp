// The uninstaller (its copy's removal run, "UNINSTAL.EXE /run 0 0 KEY") with each of its
// mutating calls as the place of a fault (faultstart.h): failed as Windows would fail
// it, or the process killed just before or just after it. The installation: two files
// and a folder of them, the installed uninstaller and SETUP.LOG, with a log line that
// names a file outside. For each call k of the K that a clean removal makes, the
// faulted run and then, while the entry is still there, a second run leave no file of
// the installation, no entry, and everything outside as it was; a faulted run never
// leaves a file half removed.
//
// LX_FAULT_EVERY=N takes every N-th k only (and always the last).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <set>

#include "crc32.h"
#include "faultstart.h"
#include "testfiles.h"

namespace {

constexpr char kKey[] = "LX Uninstall Fault Matrix";
constexpr char kEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LX Uninstall Fault Matrix";
const std::string kRoot = "C:\\LXUFM\\";
const std::string kOutside = "C:\\LXUFMOUT\\";

const struct {
  const char* name;
  const char* bytes;
} kInstalled[] = {{"A.TXT", "alpha"}, {"SUB\\B.TXT", "beta, in a folder"}, {"UNINSTAL.EXE", "a stand-in uninstaller"}};

std::string Line(const std::string& path, const std::string& bytes) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", Crc32(bytes));
  return "COPIED\t" + std::to_string(bytes.size()) + "\t" + crc + "\t" + path + "\r\n";
}

bool HasEntry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class UninstallFaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = temp_ / "FAULTS.TXT";
    CreateDirectoryA(kOutside.c_str(), nullptr);
    WriteBytes(kOutside + "VICTIM.TXT", "another program's file");
    outsideBefore_ = Listing(kOutside);
    Prepare();
    const FaultRun clean = Run(FaultMode::Count, 0);
    ASSERT_EQ(0u, clean.exitCode);
    ExpectRemoved();
    const std::string report = ReadBytes(report_);
    calls_ = std::atol(report.c_str());
    ASSERT_GT(calls_, 0) << report;
    for (size_t start = report.find('\n') + 1; start < report.size();) {
      const size_t end = report.find('\n', start);
      trace_.push_back(report.substr(start, end - start));
      start = end + 1;
    }
    std::printf("K = %ld mutating calls\n", calls_);
    if (std::getenv("LX_FAULT_TRACE")) {
      for (long k = 1; k <= calls_; ++k) std::printf("%s\n", Call(k).c_str());
    }
  }
  void TearDown() override {
    RemoveTree(kRoot);
    RemoveTree(kOutside);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry);
  }

  static FileListing Listing(const std::string& dir) {
    FileListing listing;
    ForEachEntry(dir, [&](const WIN32_FIND_DATAA& found) { listing[found.cFileName] = ReadBytes(dir + found.cFileName); });
    return listing;
  }

  // The installation as the engine leaves it: its files, its log and its entry.
  void Prepare() {
    RemoveTree(kRoot);
    CreateDirectoryA(kRoot.c_str(), nullptr);
    CreateDirectoryA((kRoot + "SUB").c_str(), nullptr);
    std::string log = "; Lexiloom 2.0 setup log\r\nLOG\t1\r\nFOLDER\tC:\\LXUFM\r\nFOLDER\tC:\\LXUFM\\SUB\r\n";
    for (const auto& file : kInstalled) {
      ASSERT_TRUE(WriteBytes(kRoot + file.name, file.bytes));
      log += Line(kRoot + file.name, file.bytes);
    }
    log += Line(kOutside + "VICTIM.TXT", "another program's file") + "RESULT\tCOMPLETE\r\n";
    ASSERT_TRUE(WriteBytes(kRoot + "SETUP.LOG", log));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                             nullptr));
    const std::string root = kRoot.substr(0, kRoot.size() - 1);
    RegSetValueExA(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                   static_cast<DWORD>(root.size() + 1));
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Fault Matrix"), 13);
    RegCloseKey(key);
  }

  // The removal run of a fresh copy of the uninstaller (it removes itself at its end).
  FaultRun Run(FaultMode mode, long at) {
    const std::string copy = temp_ / ("~LU" + std::to_string(++runs_) + ".EXE");
    EXPECT_TRUE(CopyFileA((ProgramDir() + "UNINSTAL.EXE").c_str(), copy.c_str(), FALSE));
    const FaultRun end = RunAnsweringYes("\"" + copy + "\" /run 0 0 \"" + kKey + "\"", temp_.path(), mode, at, report_);
    EXPECT_NE(0u, end.process) << "the uninstaller could not be started with the fault points";
    EXPECT_FALSE(end.timedOut) << "the uninstaller did not end";
    return end;
  }

  void ExpectRemoved() {
    EXPECT_FALSE(Exists(kRoot)) << "the installation's folder";
    EXPECT_FALSE(HasEntry()) << "the entry";
    EXPECT_EQ(outsideBefore_, Listing(kOutside)) << "nothing outside changed";
  }

  // After a faulted run: nothing outside changed, and each installed file is whole or gone.
  void ExpectNothingHalfDone() {
    EXPECT_EQ(outsideBefore_, Listing(kOutside));
    for (const auto& file : kInstalled) {
      if (Exists(kRoot + file.name)) EXPECT_EQ(file.bytes, ReadBytes(kRoot + file.name)) << file.name;
    }
  }

  std::string Call(long k) const {
    return "call " + std::to_string(k) + " of " + std::to_string(calls_) + ": " +
           (k <= static_cast<long>(trace_.size()) ? trace_[k - 1] : "?");
  }
  std::set<long> Points() const {
    std::set<long> points = {calls_};
    for (long k = 1; k <= calls_; k += FaultEvery()) points.insert(k);
    return points;
  }

  void FaultEverywhere(FaultMode mode) {
    for (long k : Points()) {
      SCOPED_TRACE(Call(k));
      Prepare();
      Run(mode, k);
      ExpectNothingHalfDone();
      if (HasEntry()) {
        std::string asked;
        for (const std::string& box : Run(FaultMode::Count, 0).asked) asked += "\n[" + box + "]";
        SCOPED_TRACE("the second run asked:" + asked);
        ExpectRemoved();
      } else {
        ExpectRemoved();
      }
    }
  }

  TempDir temp_;
  std::string report_;
  FileListing outsideBefore_;
  long calls_ = 0;
  int runs_ = 0;
  std::vector<std::string> trace_;
};

// Every file under `dir`, with its content, by its path below `dir`.
FileListing Tree(const std::string& dir, const std::string& shown = "") {
  FileListing listing;
  ForEachEntry(dir, [&](const WIN32_FIND_DATAA& found) {
    const std::string name = shown + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      listing[name + "\\"] = "folder";
      for (const auto& inner : Tree(dir + found.cFileName + "\\", name + "\\")) listing.insert(inner);
    } else {
      listing[name] = ReadBytes(dir + found.cFileName);
    }
  });
  return listing;
}

// A local user renames the installation's folder, and its folder SUB, away (through
// the Win32 API, as on Windows) and puts a link to a folder outside in their place, and
// back, in a loop, while the uninstaller removes 1,000 files of SUB: the folder outside
// holds files of the same names and contents (and a SETUP.LOG), and keeps them. (This
// Wine makes no link through the Win32 API and renames what a link leads to: the links
// are made and removed natively; the renames that matter, of the folders the
// uninstaller holds, are Win32's, and fail while it holds them.)
TEST_F(UninstallFaultMatrix, FoldersSwappedForLinksDuringTheRemovalLeadNothingOutside) {
  const std::string mirror = kOutside + "MIRROR\\";
  CreateDirectoryA(mirror.c_str(), nullptr);
  CreateDirectoryA((mirror + "SUB").c_str(), nullptr);
  Prepare();
  std::string log = ReadBytes(kRoot + "SETUP.LOG");
  std::string lines;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "SUB\\C" + std::to_string(i) + ".TXT", bytes = "file " + std::to_string(i);
    WriteBytes(kRoot + name, bytes);
    WriteBytes(mirror + name, bytes);
    WriteBytes(mirror + name.substr(4), bytes);  // where SUB's files lead when SUB is the link
    lines += Line(kRoot + name, bytes);
  }
  log.insert(log.find("RESULT\t"), lines);
  WriteBytes(kRoot + "SETUP.LOG", log);
  for (const auto& file : kInstalled) WriteBytes(mirror + file.name, file.bytes);
  WriteBytes(mirror + "SETUP.LOG", "another program's log");
  if (!MakeLink(temp_ / "PROBE", mirror)) GTEST_SKIP() << "no links here";
  RemoveLink(temp_ / "PROBE");
  const FileListing outside = Tree(kOutside);

  struct Swapper {
    std::string mirror;
    volatile LONG stop = 0;
    LONG made = 0, tried = 0;
    static DWORD WINAPI Loop(void* data) {
      auto* self = static_cast<Swapper*>(data);
      const std::string folders[] = {kRoot.substr(0, kRoot.size() - 1), kRoot + "SUB"};
      while (!self->stop) {
        for (const std::string& folder : folders) {
          ++self->tried;
          if (!MoveFileA(folder.c_str(), (folder + ".OLD").c_str())) continue;
          if (MakeLink(folder, self->mirror)) ++self->made;
          RemoveLink(folder);
          MoveFileA((folder + ".OLD").c_str(), folder.c_str());
        }
        Sleep(0);
      }
      return 0;
    }
  } swapper;
  swapper.mirror = mirror;
  HANDLE thread = CreateThread(nullptr, 0, &Swapper::Loop, &swapper, 0, nullptr);
  const FaultRun run = Run(FaultMode::Count, 0);
  InterlockedExchange(&swapper.stop, 1);
  WaitForSingleObject(thread, 30000);
  CloseHandle(thread);
  std::printf("swapper: %ld links put in place, %ld renames tried\n", swapper.made, swapper.tried);
  EXPECT_EQ("", ListingDifferences(outside, Tree(kOutside))) << "outside";
}

TEST_F(UninstallFaultMatrix, EveryFailedCallIsFinishedByTheNextRun) { FaultEverywhere(FaultMode::Fail); }
TEST_F(UninstallFaultMatrix, AKillJustBeforeAnyCallIsFinishedByTheNextRun) { FaultEverywhere(FaultMode::KillBefore); }
TEST_F(UninstallFaultMatrix, AKillJustAfterAnyCallIsFinishedByTheNextRun) { FaultEverywhere(FaultMode::KillAfter); }

}  // namespace
