// The whole installation under Wine: the real SETUP.EXE from the demo disks that
// mkdisks makes, the real MAIN.EXE and INSTENG.DLL, the UI robot answering.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <fstream>
#include <sstream>

#include "e2esupport.h"
#include "robot.h"
#include "setupinf.h"
#include "testfiles.h"

namespace {

// What a snapshot of the processes says of one (empty when it is gone).
PROCESSENTRY32 ProcessEntry(DWORD process) {
  PROCESSENTRY32 entry{}, found{};
  entry.dwSize = sizeof entry;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == process) found = entry;
  }
  CloseHandle(snapshot);
  return found;
}

// The demo product's source tree as the test program sees it (Wine's Z: is /).
std::string SourcePath(const std::string& relative) {
  std::string path = std::string("Z:") + LX_SOURCE_DIR + "/" + relative;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// The demo disks, made once for the test program with mkdisks from the demo manifest.
const std::string& DemoDisk1() {
  static TempDir folder;
  static const std::string disk1 = [] {
    // No backslash before a closing quote: the C run time would read it as a quote.
    const std::string programs = ProgramDir().substr(0, ProgramDir().size() - 1);
    const std::string line = "\"" + programs + "\\mkdisks.exe\" \"" + SourcePath("demo/lexiloom.ini") +
                             "\" --programs \"" + programs + "\" --out \"" + folder.path() + "DISKS\"";
    return RunAndWait(line) == 0 ? folder.path() + "DISKS\\DISK1\\" : std::string();
  }();
  return disk1;
}

std::string ProgramsMenu() {
  char dir[MAX_PATH];
  SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, dir);
  return std::string(dir) + "\\";
}

std::string Scenario(const std::string& name) {
  return ReadBytes(ProgramDir() + "scenarios\\" + name + ".txt");
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(DemoDisk1().empty()) << "mkdisks did not make the demo disks";
    SetLanguage("ENU");
    Clean();
  }
  void TearDown() override {
    SetLanguage("ENU");
    Clean();
  }
  void Clean() {
    for (const std::string& dir : {std::string("C:\\LXLM20"), std::string("C:\\OTHER"), staging_, group_}) {
      RemoveTree(dir);
    }
    if (HasSmallDrive()) {
      RemoveTree("S:\\LX");
      DeleteFileA("S:\\FILLER.BIN");
    }
  }
  static bool HasSmallDrive() { return GetDriveTypeA("S:\\") != DRIVE_NO_ROOT_DIR; }
  // Leaves about `k` K free on S:.
  static void FillSmallDrive(ULONGLONG k) {
    ULARGE_INTEGER free;
    GetDiskFreeSpaceExA("S:\\", &free, nullptr, nullptr);
    const ULONGLONG filler = (free.QuadPart - k * 1024) / 4096 * 4096;
    WriteBytes("S:\\FILLER.BIN", std::string(static_cast<size_t>(filler), 'f'));
  }

  // A component's size as the options dialog shows it (the engine's count from the
  // script: each file rounded up to whole K); the programs' sizes differ by architecture.
  static uint64_t SectionK(const char* section) {
    SetupInf script;
    std::string error;
    EXPECT_TRUE(ParseSetupInf(ReadBytes(DemoDisk1() + "SETUP.INF"), &script, &error)) << error;
    uint64_t k = 0;
    for (const InfFile& file : script.Find(section)->files) k += (file.size + 1023) / 1024;
    return k;
  }

  // SETUP.EXE from disk 1 under the scenario; true when the robot got through it.
  bool Runs(const std::string& scenario) {
    Robot robot;
    robot.Define("mainsize", std::to_string(SectionK("MAIN")));
    robot.Define("dossize", std::to_string(SectionK("DOS")));
    robot.Define("bothsize", std::to_string(SectionK("MAIN") + SectionK("DOS")));
    const bool ran = robot.Load(Scenario(scenario)) && robot.Run("\"" + DemoDisk1() + "SETUP.EXE\"", DemoDisk1());
    if (!ran) ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript();
    return ran;
  }
  // What the product tree holds, as installed.
  std::string Product(const std::string& name) { return ReadBytes(SourcePath("demo/product/" + name)); }
  static std::string Log(const std::string& dir) { return ReadBytes(dir + "SETUP.LOG"); }

  const std::string staging_ = WindowsDir() + "\\~SETUPS";
  const std::string group_ = ProgramsMenu() + "Lexiloom 2.0";
};

TEST_F(Install, ACompleteInstallationInEnglish) {
  ASSERT_TRUE(Runs("install-english"));
  for (const char* name : {"READ.ME", "LXLM.HLP", "INCLUDE\\LXSTR.H", "SAMPLES\\MAKEFILE"}) {
    EXPECT_EQ(Product(name), ReadBytes(std::string("C:\\LXLM20\\") + name)) << name;
  }
  EXPECT_EQ(ReadBytes(ProgramDir() + "LXLM.LIB"), ReadBytes("C:\\LXLM20\\LIB\\LXLM.LIB"));
  EXPECT_FALSE(Exists("C:\\LXLM20\\DOS"));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(Exists(group_ + "\\Lexiloom Help.lnk"));
  EXPECT_TRUE(Exists(group_ + "\\READ ME.lnk"));
  EXPECT_TRUE(GoneWithin(staging_, 10000));  // the helper goes after MAIN

  // The installed help file opens in the system's help program, which shows its window
  // only for a file it could read (a damaged one brings its error box instead). It is
  // started by name here, not through the help offer: Wine's WinHelp now and then looks
  // for the help program's window before there is one, and then sends it nothing.
  Robot help;
  EXPECT_TRUE(help.Load("window MS_WINHELP\nclose\nend 0\n") &&
              help.Run("winhlp32.exe C:\\LXLM20\\LXLM.HLP", "C:\\LXLM20"))
      << help.Failure() << "\ntranscript:\n" << help.Transcript();
}

TEST_F(Install, ACompleteInstallationInFrench) {
  SetLanguage("FRA");
  ASSERT_TRUE(Runs("install-french"));
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(Exists(group_ + "\\Aide Lexiloom.lnk"));
  EXPECT_TRUE(Exists(group_ + "\\LISEZ MOI.lnk"));
  EXPECT_TRUE(GoneWithin(staging_, 10000));  // the helper goes after MAIN
}

TEST_F(Install, AbortAnsweredNoThenYesInEachDialogCopiesNothing) {
  for (const char* scenario : {"abort-destination", "abort-options"}) {
    SCOPED_TRACE(scenario);
    ASSERT_TRUE(Runs(scenario));
    EXPECT_FALSE(Exists("C:\\LXLM20"));
    EXPECT_FALSE(Exists(group_));
    EXPECT_TRUE(GoneWithin(staging_, 10000));  // the helper goes after MAIN
  }
}

TEST_F(Install, ChangePathToAnotherDirectory) {
  CreateDirectoryA("C:\\OTHER", nullptr);
  ASSERT_TRUE(Runs("change-path"));
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\OTHER\\LXLM\\READ.ME"));
  EXPECT_FALSE(Exists("C:\\LXLM20"));
  EXPECT_FALSE(Exists(group_));  // the icons were declined
}

// The help offer taken: MAIN runs elevated (as Wine's processes do), so the help
// program is started by the desktop's shell as the signed-in user, not by MAIN with the
// installer's rights.
TEST_F(Install, OnlyTheDosVersionAsksNoIconsButOffersTheHelpFile) {
  CreateDirectoryA("C:\\LXLM20", nullptr);
  WriteBytes("C:\\LXLM20\\LXLM.HLP", Product("LXLM.HLP"));  // an earlier installation's
  ASSERT_TRUE(Runs("dos-only"));
  EXPECT_EQ(Product("DOS\\READ.ME"), ReadBytes("C:\\LXLM20\\DOS\\READ.ME"));
  EXPECT_FALSE(Exists("C:\\LXLM20\\READ.ME"));
  EXPECT_FALSE(Exists(group_));

  HWND help = nullptr;
  for (int waited = 0; waited < 20000 && !help; waited += 100, Sleep(100)) help = FindWindowA("MS_WINHELP", nullptr);
  ASSERT_TRUE(help) << "the help program shows the file";
  DWORD process = 0;
  GetWindowThreadProcessId(help, &process);
  PROCESSENTRY32 parent = ProcessEntry(ProcessEntry(process).th32ParentProcessID);
  EXPECT_STREQ("explorer.exe", CharLowerA(parent.szExeFile));
  PostMessageA(help, WM_CLOSE, 0, 0);
  for (int waited = 0; waited < 10000 && IsWindow(help); waited += 100) Sleep(100);
}

TEST_F(Install, ASelectionTooLargeForTheDriveIsRefusedThenMadeToFit) {
  if (!HasSmallDrive()) GTEST_SKIP() << "no small drive S: (needs root)";
  FillSmallDrive(SectionK("MAIN") + 3);  // less than both components, more than DOS
  ASSERT_TRUE(Runs("small-drive"));
  EXPECT_EQ(Product("DOS\\LXDOS.H"), ReadBytes("S:\\LX\\DOS\\LXDOS.H"));
  EXPECT_FALSE(Exists("S:\\LX\\READ.ME"));
  EXPECT_NE(std::string::npos, Log("S:\\LX\\").find("RESULT\tCOMPLETE"));
}

TEST_F(Install, ADriveThatFillsUpDuringTheCopyLeavesTheDestinationAsItWas) {
  if (!HasSmallDrive()) GTEST_SKIP() << "no small drive S: (needs root)";
  FillSmallDrive(SectionK("MAIN") + 1);  // room enough by the count, not by the clusters
  ASSERT_TRUE(Runs("incomplete"));
  // Only the log, in the folder that holds it.
  std::vector<std::string> left;
  ForEachEntry("S:\\LX\\", [&](const WIN32_FIND_DATAA& entry) { left.push_back(entry.cFileName); });
  EXPECT_EQ(std::vector<std::string>{"SETUP.LOG"}, left);
  EXPECT_NE(std::string::npos, Log("S:\\LX\\").find("RESULT\tFAILED"));
  EXPECT_FALSE(Exists(group_));
  EXPECT_TRUE(GoneWithin(staging_, 10000));  // the helper goes after MAIN
}

}  // namespace
