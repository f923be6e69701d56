// A copy over an earlier installation (its log in the folder): one file as installed
// with a later date (replaced), one the user changed (kept, this version's beside it),
// one this version no longer has (removed). Each mutating call up to the commit is, in
// turn, failed (Cancel leaves the earlier installation whole, its log too; Retry ends
// complete) and the place of a kill, just before and just after it (the next run's
// recovery leaves the earlier installation whole, or complete once the commit was made).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "crc32.h"
#include "matrixfixture.h"

namespace {

ULONGLONG Year(WORD year) {
  SYSTEMTIME time = {year, 1, 0, 1, 0, 0, 0, 0};
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

class UpdateMatrix : public CopyMatrix {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyDisks(disks_.path()));
    Place(disks_ / "DISK1\\", "LXLM\\");
    Prepare();
    before_ = Now();
    CountCleanRun(1);  // the user is told of the file kept
    complete_ = Now();
    ASSERT_FALSE(complete_.count("LXLM\\OLD.TXT"));
    ASSERT_TRUE(complete_.count("LXLM\\SUB\\DEEP\\TEXT.TXT.NEW"));
  }

  // The earlier installation: READ.ME as it installed it (dated later than this
  // version's), SUB\DEEP\TEXT.TXT changed by the user, OLD.TXT that this version lacks.
  void Prepare() override {
    RemoveTree(target_);
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA((target_ + "SUB").c_str(), nullptr);
    CreateDirectoryA((target_ + "SUB\\DEEP").c_str(), nullptr);
    std::string lines;
    const auto put = [&](const std::string& name, const std::string& installed, const std::string& now) {
      WriteBytes(target_ + name, now);
      SetWriteTime(target_ + name, Year(2030));
      char crc[9];
      Crc32Text(Crc32(installed), crc);
      lines += "COPIED\t" + std::to_string(installed.size()) + "\t" + crc + "\t" + Sha256Hex(installed) + "\t" +
               target_ + name + "\r\n";
    };
    put("READ.ME", "1.0's read me", "1.0's read me");
    put("SUB\\DEEP\\TEXT.TXT", "1.0's text", "the user's own text");
    put("OLD.TXT", "1.0's old file", "1.0's old file");
    earlierLog_ = "; Probe 1.0 setup log\r\nLOG\t2\r\nSECTION\tMAIN\t" + target_ + "\r\n" + lines + "RESULT\tCOMPLETE\r\n";
    WriteBytes(target_ + "SETUP.LOG", earlierLog_);
  }
  FileListing Now() { return TreeListing(place_.path()); }

  TempDir disks_;
  std::string earlierLog_;
  FileListing before_, complete_;
};

TEST_F(UpdateMatrix, EveryFailedCallBeforeTheCommitIsAskedAboutAndCancelLeavesTheEarlierInstallationWhole) {
  std::printf("K = %ld mutating calls of an update, the commit at %ld\n", calls_, commitCall_);
  for (long k = 1; k < commitCall_; ++k) {
    SCOPED_TRACE(Call(k));
    for (int answer : {IDCANCEL, IDRETRY}) {
      SCOPED_TRACE(answer == IDCANCEL ? "Cancel" : "Retry");
      std::string problem;
      const int result = Failed(k, answer, &problem);
      ASSERT_NE(-1, result);
      if (problem.empty()) {
        // Not asked about: a step that goes another way, or leaves the file and its line.
        EXPECT_EQ(1, result);
        break;
      }
      if (answer == IDRETRY) {
        EXPECT_EQ(1, result) << problem;
        EXPECT_EQ("", ListingDifferences(complete_, Now())) << problem;
      } else {
        EXPECT_EQ(0, result) << problem;
        EXPECT_EQ("", ListingDifferences(before_, Now())) << problem;
        EXPECT_EQ(earlierLog_, Log()) << problem;
      }
    }
  }
}

TEST_F(UpdateMatrix, AKillAnywhereBeforeTheLogIsUndoneByTheNextRun) {
  for (const char* mode : {"kill-before", "kill-after"}) {
    for (long k = 1; k <= commitCall_; ++k) {
      SCOPED_TRACE(std::string(mode) + " " + Call(k));
      Prepare();
      const bool committed = KillAndRecover(mode, k);
      EXPECT_EQ("", ListingDifferences(committed ? complete_ : before_, Now()));
      if (!committed) EXPECT_EQ(earlierLog_, Log());
    }
  }
}

}  // namespace
