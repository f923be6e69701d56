// DELETESYSTEMDIR: the staging directory goes once the program that called it has
// ended, and nothing that is not a staging directory is ever removed.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "enginedisks.h"
#include "testfiles.h"

namespace {

// A folder that holds the engine and the driver, as the staging directory holds
// INSTENG.DLL and MAIN.EXE.
std::string Stage(const std::string& dir) {
  CreateDirectoryA(dir.c_str(), nullptr);
  CopyFileA((ProgramDir() + "INSTENG.DLL").c_str(), (dir + "INSTENG.DLL").c_str(), FALSE);
  CopyFileA((ProgramDir() + "enginedriver.exe").c_str(), (dir + "enginedriver.exe").c_str(), FALSE);
  WriteBytes(dir + "SETUP.INF", "[Setup]\r\nFormat=1\r\n[Disks]\r\n1=DISK1,One\r\n");
  return dir;
}

TEST(DeleteSystemDir, TheStagingFolderGoesAfterTheProgramEnds) {
  TempDir temp;
  const std::string staging = Stage(temp / "~SETUPS\\");
  ASSERT_EQ(0, RunAndWait("\"" + staging + "enginedriver.exe\" cleanup"));
  EXPECT_TRUE(GoneWithin(staging, 10000));
}

TEST(DeleteSystemDir, OnlyAStagingDirectoryIsEverRemoved) {
  TempDir temp;
  // The engine in a folder of another name, not initialised: nothing goes.
  const std::string other = Stage(temp / "PRODUCT\\");
  ASSERT_EQ(0, RunAndWait("\"" + other + "enginedriver.exe\" cleanup"));
  // Initialised with a folder that is no staging directory: that folder stays, the
  // engine's own ~SETUPS goes.
  const std::string given = Stage(temp / "GIVEN\\");
  const std::string staging = Stage(temp / "~SETUPS\\");
  ASSERT_EQ(0, RunAndWait("\"" + staging + "enginedriver.exe\" cleanup " + given));
  EXPECT_TRUE(GoneWithin(staging, 10000));
  EXPECT_TRUE(Exists(other + "INSTENG.DLL"));
  EXPECT_TRUE(Exists(given + "INSTENG.DLL"));
}

// A watcher of the folders a helper could be copied into (the user's TEMP, where it once
// was, and the helper's own folder) overwrites every helper copy it can open with a DLL
// of its own. The genuine helper still runs and removes the staging folder; the
// watcher's code never runs, and nothing is left in TEMP.
TEST(DeleteSystemDir, AHelperCopyCannotBeReplacedBeforeItRuns) {
  TempDir temp;
  const std::string staging = Stage(temp / "~SETUPS\\");
  const std::string evil = ReadBytes(ProgramDir() + "EVILHELPER.DLL");
  ASSERT_NE("<missing>", evil);
  DeleteFileA("C:\\LXPWNED.TXT");
  char windows[MAX_PATH], tempDir[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  GetTempPathA(sizeof tempDir, tempDir);
  const std::string folders[] = {std::string(windows) + "\\~LXCLEAN\\", tempDir};
  std::atomic<bool> stop{false};
  std::atomic<int> replaced{0};
  std::thread watcher([&] {
    while (!stop) {
      for (const std::string& folder : folders) {
        ForEachEntry(folder, [&](const WIN32_FIND_DATAA& entry) {
          if (std::strncmp(entry.cFileName, "~LC", 3) != 0) return;
          HANDLE file = CreateFileA((folder + entry.cFileName).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
          if (file == INVALID_HANDLE_VALUE) return;
          DWORD written = 0;
          WriteFile(file, evil.data(), static_cast<DWORD>(evil.size()), &written, nullptr);
          SetEndOfFile(file);
          CloseHandle(file);
          ++replaced;
        });
      }
    }
  });
  const int exitCode = RunAndWait("\"" + staging + "enginedriver.exe\" cleanup");
  const bool gone = GoneWithin(staging, 10000);
  stop = true;
  watcher.join();
  EXPECT_EQ(0, exitCode);
  EXPECT_TRUE(gone) << "the genuine helper ran (copies replaced after it ended: " << replaced << ")";
  EXPECT_FALSE(Exists("C:\\LXPWNED.TXT")) << "the watcher's code ran with the installer's rights";
  ForEachEntry(tempDir, [](const WIN32_FIND_DATAA& entry) {
    EXPECT_NE(0, std::strncmp(entry.cFileName, "~LC", 3)) << entry.cFileName << " in TEMP";
  });
}

// Whatever lies in the helper's folder beforehand (a DLL rundll32 might load from
// beside the helper) is gone once the helper is started.
TEST(DeleteSystemDir, NothingElseStaysBesideTheHelper) {
  TempDir temp;
  const std::string staging = Stage(temp / "~SETUPS\\");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string folder = std::string(windows) + "\\~LXCLEAN\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder + "VERSION.DLL", "planted"));
  ASSERT_EQ(0, RunAndWait("\"" + staging + "enginedriver.exe\" cleanup"));
  EXPECT_TRUE(GoneWithin(staging, 10000));
  EXPECT_FALSE(Exists(folder + "VERSION.DLL"));
}

}  // namespace
