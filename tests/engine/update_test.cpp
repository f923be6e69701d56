// A copy over an earlier installation of the product whose log is in the log's folder:
// its files still as installed are replaced whatever their dates, those the user changed
// stay as they are (this version's beside them), and those this version no longer has
// go with the run (back again when it is rolled back); the user is told what was kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "copyfixture.h"
#include "crc32.h"
#include "faultpoints.h"
#include "msgboxscript.h"

namespace {

constexpr char kKeptText[] = "You had changed these files of the earlier version: they were kept as you left them.";

class Update : public Copy {
 protected:
  // The earlier installation's file `name`: `bytes` on disk now (of `year`), and on
  // record as `installed`.
  void Earlier(const std::string& name, const std::string& installed, const std::string& bytes, WORD year = 2030) {
    Existing(name, bytes, year);
    char crc[9];
    Crc32Text(Crc32(installed), crc);
    lines_ += "COPIED\t" + std::to_string(installed.size()) + "\t" + crc + "\t" + Sha256Hex(installed) + "\t" +
              target_ + name + "\r\n";
  }
  // Its log, as the engine writes it.
  void WriteEarlierLog() {
    CreateDirectoryA(target_.c_str(), nullptr);
    earlierLog_ = "; Probe 1.0 setup log\r\nLOG\t2\r\nSECTION\tMAIN\t" + target_ + "\r\n" + lines_ + "RESULT\tCOMPLETE\r\n";
    WriteBytes(target_ + "SETUP.LOG", earlierLog_);
  }
  std::string lines_, earlierLog_;
};

TEST_F(Update, AFileAsInstalledIsReplacedWhateverItsDateAndOneTheUserChangedStaysWithTheNewBesideIt) {
  Earlier("READ.ME", "1.0's read me", "1.0's read me");
  CreateDirectoryA((target_ + "SUB").c_str(), nullptr);
  CreateDirectoryA((target_ + "SUB\\DEEP").c_str(), nullptr);
  Earlier("SUB\\DEEP\\TEXT.TXT", "1.0's text", "the user's own text");
  WriteEarlierLog();
  MessageBoxScript boxes;
  boxes.Answer(IDOK);
  EXPECT_EQ(1, Go({"MAIN"}));
  EXPECT_EQ(ProductFiles().at("READ.ME"), Installed("READ.ME"));
  EXPECT_EQ("the user's own text", Installed("SUB\\DEEP\\TEXT.TXT"));
  EXPECT_EQ(ProductFiles().at("SUB\\DEEP\\TEXT.TXT"), Installed("SUB\\DEEP\\TEXT.TXT.NEW"));
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ(std::string(kKeptText) + "\n" + target_ + "SUB\\DEEP\\TEXT.TXT (this version's is beside it: " + target_ +
                "SUB\\DEEP\\TEXT.TXT.NEW)",
            boxes.Boxes()[0].text);
  const std::string log = Log();
  // The user's file is on record as theirs, with the hash it has (the uninstaller keeps
  // and names it, a repair never puts it back), this version's beside it as such.
  EXPECT_NE(std::string::npos, log.find("\r\nUSER\t19\t" + Crc32Hex("the user's own text") + "\t" +
                                        Sha256Hex("the user's own text") + "\t")) << log;
  EXPECT_NE(std::string::npos, log.find("\r\nBESIDE\t")) << log;
  EXPECT_NE(std::string::npos, log.find("\t" + target_ + "SUB\\DEEP\\TEXT.TXT.NEW\r\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("EARLIER")) << "no earlier line is left over: " << log;
  EXPECT_NE(std::string::npos, Lines(log, "COPIED").find(target_ + "READ.ME\n")) << log;
  EXPECT_TRUE(NoTemporaryFiles(target_));
}

// An earlier update had kept the user's file and put its version's beside it; this
// version's file is that one again. The next update keeps both, the copy beside on
// record as such (the log of an earlier engine has it as copied): neither removed as a
// file this version does not have, nor named as the user's.
TEST_F(Update, TheCopyBesideAKeptFileStaysThroughTheNextUpdate) {
  const std::string text = ProductFiles().at("SUB\\DEEP\\TEXT.TXT");
  CreateDirectoryA(target_.c_str(), nullptr);
  CreateDirectoryA((target_ + "SUB").c_str(), nullptr);
  CreateDirectoryA((target_ + "SUB\\DEEP").c_str(), nullptr);
  Earlier("SUB\\DEEP\\TEXT.TXT", "1.0's text", "the user's own text");
  Earlier("SUB\\DEEP\\TEXT.TXT.NEW", text, text);
  WriteEarlierLog();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run ? "the same version again" : "the update");
    MessageBoxScript boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(1, Go({"MAIN"}));
    EXPECT_EQ("the user's own text", Installed("SUB\\DEEP\\TEXT.TXT"));
    EXPECT_EQ(text, Installed("SUB\\DEEP\\TEXT.TXT.NEW"));
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("\r\nBESIDE\t" + std::to_string(text.size()) + "\t")) << log;
    EXPECT_NE(std::string::npos, log.find("\r\nUSER\t")) << log;
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text;
    SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str());
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
  }
}

// Files of the earlier version that this one no longer has: the one as installed goes,
// the one the user changed stays with its line and is named, one outside the targets is
// not touched; a rollback after their removal brings the removed one back.
TEST_F(Update, WhatThisVersionNoLongerHasGoesUnlessTheUserChangedIt) {
  const std::string outside = place_ / "ELSEWHERE.TXT";
  const auto prepare = [&] {
    RemoveTree(target_);
    lines_.clear();
    Earlier("OLD.TXT", "1.0's old file", "1.0's old file", 1994);
    Earlier("MINE.TXT", "1.0's other file", "changed by the user", 1994);
    WriteBytes(outside, "not the installation's");
    char crc[9];
    Crc32Text(Crc32("not the installation's"), crc);
    lines_ += std::string("COPIED\t22\t") + crc + "\t" + Sha256Hex("not the installation's") + "\t" + outside + "\r\n";
    WriteEarlierLog();
  };
  prepare();
  long calls = 0;
  std::vector<std::string> trace;
  {
    MessageBoxScript boxes;
    boxes.Answer(IDOK);
    FaultPoints count(GetModuleHandleA("INSTENG.DLL"), FaultMode::Count, 0);
    EXPECT_EQ(1, Go({"MAIN"}));
    calls = count.calls();
    trace = count.trace();
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(std::string(kKeptText) + "\n" + target_ + "MINE.TXT (no longer part of the product)",
              boxes.Boxes()[0].text);
  }
  EXPECT_FALSE(Exists(target_ + "OLD.TXT"));
  EXPECT_EQ("changed by the user", Installed("MINE.TXT"));
  EXPECT_EQ("not the installation's", ReadBytes(outside));
  const std::string log = Log();
  EXPECT_EQ(std::string::npos, log.find("OLD.TXT")) << log;
  EXPECT_NE(std::string::npos, log.find(target_ + "MINE.TXT\r\n")) << log;
  EXPECT_TRUE(NoTemporaryFiles(target_));

  // The commit refused, and the run cancelled: the earlier version is whole again.
  long commit = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].find("~SETUP.JNL COMMITTED") != std::string::npos) commit = static_cast<long>(i) + 1;
  }
  ASSERT_GT(commit, 0);
  prepare();
  SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str());
  SETVERIFYMODE(1);
  SETLOGFILE((target_ + "SETUP.LOG").c_str());
  std::string problem;
  EXPECT_EQ(0, WithCallFailed(GetModuleHandleA("INSTENG.DLL"), commit, IDCANCEL, &problem, [&] { return Go({"MAIN"}); }));
  EXPECT_NE("", problem);
  EXPECT_EQ("1.0's old file", Installed("OLD.TXT"));
  EXPECT_EQ(earlierLog_, Log()) << "the earlier log stays as it was";
  EXPECT_FALSE(Exists(target_ + "READ.ME"));
  EXPECT_TRUE(NoTemporaryFiles(target_));
}

}  // namespace
