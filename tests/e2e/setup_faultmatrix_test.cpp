// SETUP's staging and system file transfer with each of its mutating file-system calls
// as the place of a fault, in the real SETUP.EXE (the fault points are loaded into it
// before it starts: faultstart.h). The disk stages MAIN and a helper packed for the
// library, replaces an older read-only custom control that has a backup already, adds
// a packed control and keeps a newer hidden one. For each call k of the K that a clean
// run makes:
//   - failed as Windows would fail it: every question SETUP asks is answered Yes, and
//     the run ends as the clean run did;
//   - the place of a kill, just before it and just after it: no control that was
//     installed is ever missing, each is whole (the old one or the new one), and SETUP
//     run again (Yes to deleting the old staging directory) ends as the clean run did.
// The library's expansion is one call of its own (faultdll.cpp).
//
// LX_FAULT_EVERY=N takes every N-th k only (and always the last).
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <vector>

#include "e2esupport.h"
#include "faultstart.h"
#include "testfiles.h"
#include "unsqzfile.h"

namespace {

constexpr ULONGLONG kDay = kFileTimeDay;
const ULONGLONG kSourceTime = LocalNoon();

std::string SystemDir() {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\";
}

// Whether a program that `parent` started under this name is still running.
bool ChildRunning(DWORD parent, const char* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  bool running = false;
  for (BOOL more = Process32First(snapshot, &entry); more && !running; more = Process32Next(snapshot, &entry)) {
    running = entry.th32ParentProcessID == parent && !lstrcmpiA(entry.szExeFile, name);
  }
  CloseHandle(snapshot);
  return running;
}

// `told`: a box had OK only, SETUP stopped after it.
using SetupEnd = FaultRun;

class SetupFaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage("ENU");
    disk_ = temp_ / "DISK1\\";
    report_ = temp_ / "FAULTS.TXT";
    ASSERT_TRUE(MakeSetupDisk(disk_));
    Put("LXFGRID.VBX", "the new grid control", kSourceTime);
    Put("LXFCHART.VB_", UnsqzEncode("the new chart control"), kSourceTime);
    Put("LXFKEEP.VBX", "an older keep control", kSourceTime);
    Put("SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\nFile2=HELPER.DLL\r\nFile3=LXFGRID.VBX\r\n"
                     "File4=LXFCHART.VBX\r\nFile5=LXFKEEP.VBX\r\n");
    diskBefore_ = Listing(disk_, "");
    Prepare();
    before_ = Now();
    const SetupEnd clean = Run(FaultMode::Count, 0);
    ASSERT_EQ(0u, clean.exitCode);
    ASSERT_TRUE(clean.asked.empty()) << clean.asked[0];
    complete_ = Now();
    ASSERT_EQ("the new grid control", ReadBytes(system_ + "LXFGRID.VBX"));
    ASSERT_EQ("old grid control", ReadBytes(system_ + "LXFGRID.001"));
    ASSERT_EQ("the new chart control", ReadBytes(system_ + "LXFCHART.VBX"));
    const std::string report = ReadBytes(report_);
    calls_ = std::atol(report.c_str());
    ASSERT_GT(calls_, 0) << report;
    for (size_t start = report.find('\n') + 1; start < report.size();) {
      const size_t end = report.find('\n', start);
      trace_.push_back(report.substr(start, end - start));
      start = end + 1;
    }
    std::printf("K = %ld mutating calls\n", calls_);
    // Nothing is ever written in the system directory: the controls are renamed into it
    // whole (a kill in the middle of the library's expansion, one call here, leaves part
    // of a file in the staging directory only).
    std::string system = system_;
    CharUpperA(&system[0]);
    for (const std::string& call : trace_) {
      std::string upper = call;
      CharUpperA(&upper[0]);
      if (upper.find(system) == std::string::npos) continue;
      EXPECT_TRUE(call.rfind("MoveFileExA ", 0) == 0 || call.rfind("SetFileAttributesA ", 0) == 0) << call;
    }
    if (std::getenv("LX_FAULT_TRACE")) {
      for (long k = 1; k <= calls_; ++k) std::printf("%s\n", Call(k).c_str());
    }
  }
  void TearDown() override {
    EXPECT_EQ("", ListingDifferences(diskBefore_, Listing(disk_, ""))) << "the disk is never written";
    RemoveTree(staging_);
    RemoveControls();
  }

  void Put(const std::string& name, const std::string& bytes, ULONGLONG time = 0) {
    ASSERT_TRUE(WriteBytes(disk_ + name, bytes));
    if (time) SetWriteTime(disk_ + name, time);
  }
  void RemoveControls() {
    ForEachEntry(system_, [&](const WIN32_FIND_DATAA& found) {
      if (_strnicmp(found.cFileName, "LXF", 3) != 0) return;
      SetFileAttributesA((system_ + found.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((system_ + found.cFileName).c_str());
    });
  }
  void Install(const std::string& name, const std::string& bytes, ULONGLONG time, DWORD attributes) {
    WriteBytes(system_ + name, bytes);
    SetWriteTime(system_ + name, time);
    SetFileAttributesA((system_ + name).c_str(), attributes);
  }
  // The system directory as the user had it: an older read-only grid control with a
  // backup of an older one still, and a newer hidden keep control.
  void Prepare() {
    RemoveTree(staging_);
    RemoveControls();
    Install("LXFGRID.VBX", "old grid control", kSourceTime - 2 * kDay, FILE_ATTRIBUTE_READONLY);
    Install("LXFGRID.000", "an older backup", kSourceTime - 9 * kDay, FILE_ATTRIBUTE_ARCHIVE);
    Install("LXFKEEP.VBX", "newer keep control", kSourceTime + 9 * kDay, FILE_ATTRIBUTE_HIDDEN);
  }

  // Files under `dir` whose names begin with `prefix`, as they stand.
  static FileListing Listing(const std::string& dir, const char* prefix) {
    FileListing listing;
    ForEachEntry(dir, [&](const WIN32_FIND_DATAA& found) {
      if (_strnicmp(found.cFileName, prefix, lstrlenA(prefix)) != 0) return;
      const std::string path = dir + found.cFileName;
      listing[found.cFileName] = std::to_string(found.dwFileAttributes) + " " + std::to_string(WriteTime(path)) +
                                 " " + ReadBytes(path);
    });
    return listing;
  }
  // The staging directory and the test's controls in the system directory.
  FileListing Now() {
    FileListing now;
    for (const auto& [name, entry] : Listing(staging_, "")) now["~SETUPS\\" + name] = entry;
    // What MAIN (the probe) wrote: its time is that of the run.
    now["~SETUPS\\CMDLINE.TXT"] = ReadBytes(staging_ + "CMDLINE.TXT");
    for (const auto& [name, entry] : Listing(system_, "LXF")) now["SYSTEM\\" + name] = entry;
    return now;
  }

  // SETUP from the disk with the fault `mode` at call `at`, every question answered Yes;
  // once it has ended, the MAIN it started has ended too.
  SetupEnd Run(FaultMode mode, long at) {
    const SetupEnd end = RunAnsweringYes("\"" + disk_ + "SETUP.EXE\"", disk_, mode, at, report_);
    EXPECT_NE(0u, end.process) << "SETUP.EXE could not be started with the fault points";
    for (int i = 0; i < 3000 && ChildRunning(end.process, "MAIN.EXE"); ++i) Sleep(20);
    EXPECT_FALSE(end.timedOut) << "SETUP did not end";
    return end;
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
  static std::string Asked(const SetupEnd& end) {
    std::string text;
    for (const std::string& box : end.asked) text += "\n[" + box + "]";
    return text;
  }

  // Each control that was installed before the run is there, whole: the old one or
  // the new one.
  void ExpectEveryControlInstalled() {
    const std::string grid = ReadBytes(system_ + "LXFGRID.VBX");
    EXPECT_TRUE(grid == "old grid control" || grid == "the new grid control") << grid;
    EXPECT_EQ("newer keep control", ReadBytes(system_ + "LXFKEEP.VBX"));
  }

  void KillEverywhere(FaultMode mode) {
    for (long k : Points()) {
      SCOPED_TRACE(Call(k));
      Prepare();
      const SetupEnd killed = Run(mode, k);
      ASSERT_EQ(kFaultKillCode, killed.exitCode) << Asked(killed);
      EXPECT_TRUE(killed.asked.empty()) << Asked(killed);
      ExpectEveryControlInstalled();
      const SetupEnd again = Run(FaultMode::Count, 0);
      EXPECT_EQ(0u, again.exitCode) << Asked(again);
      EXPECT_EQ("", ListingDifferences(complete_, Now())) << Asked(again);
    }
  }

  TempDir temp_;
  std::string disk_, report_;
  const std::string staging_ = WindowsDir() + "\\~SETUPS\\";
  const std::string system_ = SystemDir();
  FileListing diskBefore_, before_, complete_;
  long calls_ = 0;
  std::vector<std::string> trace_;
};

// Where SETUP can only tell (the library cannot be staged), it stops, and the next run
// ends as the clean one did.
TEST_F(SetupFaultMatrix, EveryFailedCallIsAskedAboutAndYesEndsAsACleanRun) {
  for (long k : Points()) {
    SCOPED_TRACE(Call(k));
    Prepare();
    const SetupEnd end = Run(FaultMode::Fail, k);
    ExpectEveryControlInstalled();
    if (end.told) {
      const SetupEnd again = Run(FaultMode::Count, 0);
      EXPECT_EQ(0u, again.exitCode) << Asked(again);
    } else {
      // A failure that changes nothing (the attributes of a file not there yet) is not
      // asked about; any other shows in what the run left.
      EXPECT_EQ(0u, end.exitCode) << Asked(end);
    }
    EXPECT_EQ("", ListingDifferences(complete_, Now())) << Asked(end);
  }
}

TEST_F(SetupFaultMatrix, AKillJustBeforeAnyCallIsRepairedByTheNextRun) { KillEverywhere(FaultMode::KillBefore); }

TEST_F(SetupFaultMatrix, AKillJustAfterAnyCallIsRepairedByTheNextRun) { KillEverywhere(FaultMode::KillAfter); }

}  // namespace
