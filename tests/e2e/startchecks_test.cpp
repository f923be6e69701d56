// What SETUP and MAIN check before they write anything, under Wine with the real
// programs: administrator rights (the membership check answered no through their own
// import, as on XP for a limited user or with UAC off), and that no other installation
// runs (two SETUPs started together). The fault points only count their calls: a
// program that stops in time made none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2esupport.h"
#include "faultstart.h"
#include "testfiles.h"

namespace {

const char kNoRightsEnglish[] =
    "Setup must be run by an administrator: it installs for every user of this computer.\n\n"
    "Sign in with an administrator account, or start SETUP.EXE with \"Run as administrator\", then start it again.";
const char kNoRightsFrench[] =
    "L'installation doit \xEAtre lanc\xE9""e par un administrateur : elle installe pour tous les utilisateurs de cet "
    "ordinateur.\n\nOuvrez une session d'administrateur, ou lancez SETUP.EXE avec \xAB Ex\xE9""cuter en tant "
    "qu'administrateur \xBB, puis relancez-la.";
const char kAlreadyRunning[] = "Setup is already running. Wait until it ends before you start it again.";


class StartChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage("ENU");
    RemoveTree(staging_);
    disk_ = temp_ / "DISK1\\";
    ASSERT_TRUE(MakeSetupDisk(disk_));
    ASSERT_TRUE(WriteBytes(disk_ + "SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\nFile2=HELPER.DLL\r\n"));
  }
  void TearDown() override {
    for (PROCESS_INFORMATION& setup : setups_) {
      if (!setup.hProcess) continue;
      TerminateProcess(setup.hProcess, 1);
      CloseHandle(setup.hThread);
      CloseHandle(setup.hProcess);
    }
    SetEnvironmentVariableA("LX_NOT_ADMINISTRATOR", nullptr);
    SetEnvironmentVariableA("LX_HIDDEN_FOLDER", nullptr);
    SetEnvironmentVariableA("LX_GUARD_SQUATTED", nullptr);
    SetLanguage("ENU");
    RemoveTree(staging_);
  }
  std::string Setup() const { return "\"" + disk_ + "SETUP.EXE\""; }

  TempDir temp_;
  std::string disk_;
  PROCESS_INFORMATION setups_[2] = {};  // ended, if still running, at the end
  const std::string staging_ = WindowsDir() + "\\~SETUPS\\";
};

TEST_F(StartChecks, WithoutAdministratorRightsSetupAndMainSaySoAndWriteNothing) {
  const std::string main = "\"" + ProgramDir() + "MAIN.EXE\" " + disk_ + " " + staging_;
  const struct {
    const char* what;
    std::string commandLine;
    const char* language;
    const char* said;
  } cases[] = {
      {"SETUP", Setup(), "ENU", kNoRightsEnglish},
      {"SETUP in French", Setup(), "FRA", kNoRightsFrench},
      {"MAIN", main, "ENU", kNoRightsEnglish},
      {"MAIN in French", main, "FRA", kNoRightsFrench},
  };
  SetEnvironmentVariableA("LX_NOT_ADMINISTRATOR", "1");
  const std::string report = temp_ / "CALLS.TXT";
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    SetLanguage(each.language);
    const FaultRun end = RunAnsweringYes(each.commandLine, disk_, FaultMode::Count, 0, report);
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(std::vector<std::string>{each.said}, end.asked);
    EXPECT_TRUE(end.told) << "told, with OK alone";
    EXPECT_EQ("0\n", ReadBytes(report)) << "no call made";
    EXPECT_FALSE(Exists(staging_));
  }
}

// With UAC, a drive letter the user mapped is not there for the elevated SETUP: the
// folder it runs from cannot be listed. One message says so, then nothing is written.
TEST_F(StartChecks, AFolderSetupCannotReadIsToldOnce) {
  std::string disk = disk_;
  CharUpperA(&disk[0]);
  SetEnvironmentVariableA("LX_HIDDEN_FOLDER", disk_.c_str());
  const std::string report = temp_ / "CALLS.TXT";
  const FaultRun end = RunAnsweringYes(Setup(), disk_, FaultMode::Count, 0, report);
  EXPECT_FALSE(end.timedOut);
  EXPECT_EQ(std::vector<std::string>{"Setup cannot read the folder it was started from:\n" + disk +
                                     "\n\nA network drive that you connected may not be visible to Setup, which runs "
                                     "as an administrator. Start Setup by the network path of the disk "
                                     "(\\\\server\\share\\...), or copy the disks to a folder on this computer "
                                     "and start it from there."},
            end.asked);
  EXPECT_EQ("0\n", ReadBytes(report)) << "no call made";
}

// Another user makes the guard's name first (here the guard that stands reads as
// another user's through SETUP's GetSecurityInfo import): SETUP says so and writes
// nothing, rather than running with no guard at all.
TEST_F(StartChecks, AGuardAnotherUserMadeFirstStopsSetupWithAMessage) {
  HANDLE squatted = CreateMutexA(nullptr, FALSE, "Global\\~SETUPS.Installation");
  ASSERT_TRUE(squatted);
  SetEnvironmentVariableA("LX_GUARD_SQUATTED", "1");
  const std::string report = temp_ / "CALLS.TXT";
  const FaultRun end = RunAnsweringYes(Setup(), disk_, FaultMode::Count, 0, report);
  CloseHandle(squatted);
  EXPECT_FALSE(end.timedOut);
  EXPECT_EQ(std::vector<std::string>{"Another program of this computer holds the name Setup uses to make sure that "
                                     "only one installation runs at a time, so Setup cannot make sure of it. Restart "
                                     "the computer, then start Setup again."},
            end.asked);
  EXPECT_EQ("0\n", ReadBytes(report)) << "no call made";
  EXPECT_FALSE(Exists(staging_));
}

// Two SETUPs started together (a double click): the one that takes the guard first
// meets the staging directory of an earlier run and asks about it; the question stays
// unanswered until the other has ended, which it does having written nothing, its
// first's window brought to the front (or, when that had no window yet, saying so).
// Then the first goes on and starts MAIN.
TEST_F(StartChecks, OfTwoSetupsStartedTogetherOneInstallsAndTheOtherEnds) {
  ASSERT_TRUE(CreateDirectoryA(staging_.c_str(), nullptr));
  WriteBytes(staging_ + "OLD.TXT", "an earlier run's");
  PROCESS_INFORMATION* setups = setups_;
  const std::string reports[2] = {temp_ / "FIRST.TXT", temp_ / "SECOND.TXT"};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(StartWithFaults(Setup(), disk_, FaultMode::Count, 0, reports[i], &setups[i]));
  std::vector<std::string> told;
  int ended = -1;
  HWND question = nullptr;
  for (const DWORD start = GetTickCount(); (ended < 0 || !question) && GetTickCount() - start < 60000; Sleep(20)) {
    for (int i = 0; i < 2; ++i) {
      if (ended < 0 && WaitForSingleObject(setups[i].hProcess, 0) == WAIT_OBJECT_0) ended = i;
      for (HWND box : BoxesOf(setups[i].dwProcessId)) {
        if (GetDlgItem(box, IDYES)) {
          question = box;
          continue;
        }
        char text[512] = "";
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        told.push_back(text);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      }
    }
  }
  ASSERT_GE(ended, 0) << "neither SETUP ended";
  ASSERT_TRUE(question) << "the first SETUP did not ask about the earlier staging directory";
  const int first = 1 - ended;
  DWORD asking = 0;
  GetWindowThreadProcessId(question, &asking);
  EXPECT_EQ(setups[first].dwProcessId, asking);
  EXPECT_EQ("0\n", ReadBytes(reports[ended])) << "no call made";
  EXPECT_LE(told.size(), 1u);
  for (const std::string& text : told) EXPECT_EQ(kAlreadyRunning, text);
  if (told.empty()) {
    DWORD front = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &front);
    EXPECT_EQ(setups[first].dwProcessId, front) << "the running SETUP was brought to the front";
  }
  PostMessageA(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(question, IDYES)));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(setups[first].hProcess, 30000));
  for (int i = 0; i < 50 && !Exists(staging_ + "CMDLINE.TXT"); ++i) Sleep(100);
  EXPECT_TRUE(Exists(staging_ + "CMDLINE.TXT")) << "MAIN was started";
  EXPECT_FALSE(Exists(staging_ + "OLD.TXT"));
}

}  // namespace
