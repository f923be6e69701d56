// REPAIRSETUP on an installation that GOSETUP made: the files chosen are put back from
// the disks, the others keep what the log said of them; Cancel leaves the installation
// and its log as they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "copyfixture.h"
#include "msgboxscript.h"
#include "repair.h"

namespace {

class Repair : public Copy {
 protected:
  // The installation the repairs start from: MAIN and DOS, complete.
  void Install() {
    MessageBoxScript none;
    ASSERT_EQ(1, Go({"MAIN", "DOS"}));
    installedLog_ = Log();
  }
  // REPAIRSETUP as the repair calls it: the log's sections queued, `chosen` put back.
  int Run(const std::vector<std::string>& chosen) {
    const auto repair = reinterpret_cast<RepairSetupFunction>(
        GetProcAddress(GetModuleHandleA("INSTENG.DLL"), "REPAIRSETUP"));
    if (!repair) return -1;
    std::string list;
    for (const std::string& name : chosen) list += target_ + name + std::string(1, '\0');
    list += '\0';
    for (const char* section : {"MAIN", "DOS"}) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    return repair(owner_, list.c_str());
  }
  // A file damaged where it lies: a byte changed, its time kept.
  void DamageInstalled(const std::string& name) {
    std::string bytes = Installed(name);
    bytes[bytes.size() / 3] ^= 0x20;
    WriteBytes(target_ + name, bytes);
    SetWriteTime(target_ + name, ScriptTime());
  }
  // A file the user changed: other bytes, today's time.
  void ChangeInstalled(const std::string& name) { WriteBytes(target_ + name, "the user's own text\r\n"); }

  std::string installedLog_;
};

TEST_F(Repair, PutsBackTheChosenFilesAndKeepsWhatTheLogSaidOfTheRest) {
  Install();
  DeleteFileA((target_ + "READ.ME").c_str());
  DamageInstalled("BIG.BIN");
  ChangeInstalled("DOS\\DOS.TXT");
  const ULONGLONG changedAt = WriteTime(target_ + "DOS\\DOS.TXT");

  MessageBoxScript boxes;
  ASSERT_EQ(1, Run({"READ.ME", "BIG.BIN"}));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(ProductFiles().at("READ.ME"), Installed("READ.ME"));
  EXPECT_EQ(ProductFiles().at("BIG.BIN"), Installed("BIG.BIN"));
  EXPECT_EQ("the user's own text\r\n", Installed("DOS\\DOS.TXT"));
  EXPECT_EQ(changedAt, WriteTime(target_ + "DOS\\DOS.TXT"));
  EXPECT_TRUE(NoTemporaryFiles(target_));
  // The log says what it said: every file as installed, once; the folders still there.
  EXPECT_EQ(Lines(installedLog_, "COPIED"), Lines(Log(), "COPIED"));
  EXPECT_EQ(Lines(installedLog_, "FOLDER"), Lines(Log(), "FOLDER"));
  EXPECT_EQ(Lines(installedLog_, "SECTION"), Lines(Log(), "SECTION"));
  EXPECT_EQ("RESULT\tCOMPLETE\n", Lines(Log(), "RESULT"));

  // Chosen, a file the user changed is put back too.
  ASSERT_EQ(1, Run({"DOS\\DOS.TXT"}));
  EXPECT_EQ(ProductFiles().at("DOS\\DOS.TXT"), Installed("DOS\\DOS.TXT"));
  EXPECT_EQ(Lines(installedLog_, "COPIED"), Lines(Log(), "COPIED"));
}

TEST_F(Repair, AFileKeptAsNewerStaysEvenWhenChosen) {
  Existing("READ.ME", "my newer one", 2030);
  Install();
  ASSERT_NE(std::string::npos, installedLog_.find("KEPTNEWER"));
  DeleteFileA((target_ + "BIG2.BIN").c_str());
  MessageBoxScript boxes;
  ASSERT_EQ(1, Run({"READ.ME", "BIG2.BIN"}));
  EXPECT_EQ("my newer one", Installed("READ.ME"));
  EXPECT_EQ(ProductFiles().at("BIG2.BIN"), Installed("BIG2.BIN"));
  EXPECT_EQ(Lines(installedLog_, "KEPTNEWER"), Lines(Log(), "KEPTNEWER"));
}

// Cancel at the prompt for disk 2 (BIG2.BIN lies there), after READ.ME from disk 1 was
// put back: READ.ME is missing again, the damaged file damaged, and the log the same.
TEST_F(Repair, CancelLeavesTheInstallationAndItsLogAsTheyWere) {
  Install();
  DeleteFileA((target_ + "READ.ME").c_str());
  DamageInstalled("BIG2.BIN");
  const auto before = TreeListing(place_.path());
  const std::string disk2 = disks_ / "DISK2";
  const std::string hidden = disks_ / "LATER";
  ASSERT_TRUE(MoveFileA(disk2.c_str(), hidden.c_str()));
  MessageBoxScript boxes;
  boxes.OnDialog(kDiskPrompt, [&](HWND prompt) { PressButton(prompt, IDCANCEL); });
  EXPECT_EQ(0, Run({"READ.ME", "BIG2.BIN"}));
  MoveFileA(hidden.c_str(), disk2.c_str());
  EXPECT_EQ(before, TreeListing(place_.path()));
  EXPECT_EQ(installedLog_, Log());
}

}  // namespace
