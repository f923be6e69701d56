// DELETESYSTEMDIR: the staging directory goes once the program that called it has
// ended, and nothing that is not a staging directory is ever removed.
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
