// The step that keeps the engine and its script with an installation (an installation
// with an entry in Add/Remove Programs) is part of the copy's undo: each mutating call
// from the first in ~SETUP\ to the commit is, in turn,
//   - failed: the run asks; Cancel leaves the target as before, Retry ends complete
//     with the engine kept;
//   - the place of a kill, just before it and just after it: the next run's recovery
//     leaves the target as before the killed run (as complete, once it had committed).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "matrixfixture.h"

namespace {

constexpr char kProduct[] = "Keep Probe 1.0";
constexpr char kEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Keep Probe 1.0";

const char kManifest[] =
    "[Product]\r\nName=Keep Probe 1.0\r\nLabel=Keep Probe 1.0 - Disk %d\r\nDiskSize=0\r\n"
    "Time=19940601T120000\r\nPrograms=PROGRAMS\r\nSource=SOURCE\r\n"
    "[System]\r\nMAIN.EXE\r\n"
    "[Component MAIN]\r\nMethod=NONE\r\nREAD.ME\r\nSUB\\DEEP\\TEXT.TXT\r\n";

// The disks, with the real uninstaller, built once for the test program.
const std::string& KeepDisks() {
  static TempDir folder;
  static const std::string built = [] {
    const std::string root = folder.path();
    CreateDirectoryA((root + "PROGRAMS").c_str(), nullptr);
    CopyFileA((ProgramDir() + "UNINSTAL.EXE").c_str(), (root + "PROGRAMS\\UNINSTAL.EXE").c_str(), FALSE);
    std::map<std::string, std::string> files;
    for (const char* name : {"READ.ME", "SUB\\DEEP\\TEXT.TXT"}) files[name] = ProductFiles().at(name);
    return MakeDisks(root, kManifest, files);
  }();
  return built;
}

class KeepMatrix : public CopyMatrix {
 protected:
  void SetUp() override {
    ASSERT_FALSE(KeepDisks().empty());
    Place(KeepDisks() + "DISK1\\", "KEEP\\");
    Prepare();
    before_ = Now();
    CountCleanRun(0);
    complete_ = Now();
    ASSERT_TRUE(Exists(target_ + "~SETUP\\INSTENG.DLL"));
    ASSERT_TRUE(Exists(target_ + "~SETUP\\SETUP.INF"));
    for (size_t i = 0; i < trace_.size() && !keepFirst_; ++i) {
      if (trace_[i].find("\\~SETUP\\") != std::string::npos) keepFirst_ = static_cast<long>(i) + 1;
    }
    ASSERT_GT(keepFirst_, 0);
    ASSERT_GT(commitCall_, keepFirst_) << "the engine is kept before the commit";
  }
  void TearDown() override {
    CopyMatrix::TearDown();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry);
  }

  void Prepare() override {
    RemoveTree(target_);
    CreateDirectoryA(target_.c_str(), nullptr);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry);
  }
  bool Registered() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // The tree, the kept engine's files without their times (they are written now, not
  // with the script's time as the product's files are).
  FileListing Now() {
    FileListing listing = TreeListing(place_.path());
    for (auto& [name, value] : listing) {
      const size_t space = value.find(' ');
      if (name.find("\\~SETUP\\") != std::string::npos && space != std::string::npos) {
        value = value.substr(0, space) + " -" + value.substr(value.find(' ', space + 1));
      }
    }
    return listing;
  }

  FileListing before_, complete_;
  long keepFirst_ = 0;
};

TEST_F(KeepMatrix, EveryFailedCallOfTheKeepIsAskedAboutAndCancelOrRetryEndsWhole) {
  std::printf("%s: the keep from call %ld, the commit at %ld, of %ld\n", kProduct, keepFirst_, commitCall_, calls_);
  for (long k = keepFirst_; k < commitCall_; ++k) {
    SCOPED_TRACE(Call(k));
    for (int answer : {IDCANCEL, IDRETRY}) {
      SCOPED_TRACE(answer == IDCANCEL ? "Cancel" : "Retry");
      std::string problem;
      const int result = Failed(k, answer, &problem);
      ASSERT_NE(-1, result);
      if (problem.empty() || answer == IDRETRY) {
        EXPECT_EQ(1, result) << problem;
        EXPECT_EQ("", ListingDifferences(complete_, Now())) << problem;
        EXPECT_TRUE(Registered());
        if (problem.empty()) break;
      } else {
        EXPECT_EQ(0, result) << problem;
        EXPECT_EQ("", ListingDifferences(before_, Now())) << problem;
        EXPECT_FALSE(Registered());
      }
    }
  }
}

TEST_F(KeepMatrix, AKillAnywhereInTheKeepIsUndoneByTheNextRun) {
  for (const char* mode : {"kill-before", "kill-after"}) {
    for (long k = keepFirst_; k <= commitCall_; ++k) {
      SCOPED_TRACE(std::string(mode) + " " + Call(k));
      Prepare();
      const bool committed = KillAndRecover(mode, k);
      EXPECT_EQ("", ListingDifferences(committed ? complete_ : before_, Now()));
    }
  }
}

}  // namespace
