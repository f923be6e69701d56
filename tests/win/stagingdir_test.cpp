// The staging directory's four directory operations, by full path.
#include <gtest/gtest.h>

#include "dirtree.h"
#include "importpatch.h"
#include "msgboxscript.h"
#include "stagingdir.h"
#include "testfiles.h"

namespace {

TEST(DirOperations, ExistAndCreate) {
  TempDir dir;
  const std::string before = CurrentDir();
  EXPECT_EQ(1, DriveExists("C:\\"));
  EXPECT_EQ(1, DriveExists("c:"));
  EXPECT_EQ(0, DriveExists("Q:\\"));  // the test prefix maps no drive Q:
  EXPECT_EQ(1, DirExists("C:\\"));
  EXPECT_EQ(1, DirExists(dir.path().c_str()));
  EXPECT_EQ(1, DirExists(dir.path().substr(0, dir.path().size() - 1).c_str()));
  EXPECT_EQ(0, DirExists((dir / "NONE").c_str()));
  ASSERT_TRUE(WriteBytes(dir / "FILE", "x"));
  EXPECT_EQ(0, DirExists((dir / "FILE").c_str()));  // a file is no directory

  EXPECT_EQ(1, CreateDirPath((dir / "A\\B\\C\\").c_str()));
  EXPECT_EQ(1, DirExists((dir / "A\\B\\C").c_str()));
  EXPECT_EQ(1, CreateDirPath((dir / "A\\B").c_str()));  // already there
  EXPECT_EQ(0, CreateDirPath((dir / "FILE\\SUB").c_str()));  // a file in the way
  EXPECT_EQ(1, CreateDirPath("C:\\LXDIR1"));  // one level under a root
  EXPECT_EQ(1, DirExists("C:\\LXDIR1"));
  RemoveDirectoryA("C:\\LXDIR1");
  EXPECT_EQ(before, CurrentDir());
}

TEST(DeleteDirTree, EmptiesOneLevelAndRemovesTheDirectory) {
  TempDir dir;
  const std::string tree = dir / "~SETUPS";
  CreateDirectoryA(tree.c_str(), nullptr);
  WriteBytes(tree + "\\A.DLL", "a");
  WriteBytes(tree + "\\B.EXE", "b");
  WriteBytes(tree + "\\HIDDEN.SYS", "h");
  SetFileAttributesA((tree + "\\HIDDEN.SYS").c_str(), FILE_ATTRIBUTE_HIDDEN);
  CreateDirectoryA((tree + "\\EMPTY").c_str(), nullptr);
  EXPECT_EQ(1, DeleteDirTree((tree + "\\").c_str()));
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(0, DeleteDirTree(tree.c_str()));  // already gone
  EXPECT_EQ(0, DeleteDirTree(""));
}

TEST(DeleteDirTree, WhatCannotGoKeepsTheDirectory) {
  TempDir dir;
  const std::string tree = dir / "~SETUPS";
  // A read-only file stays (no attribute is changed), and so does the directory.
  CreateDirectoryA(tree.c_str(), nullptr);
  WriteBytes(tree + "\\RO.DLL", "r");
  WriteBytes(tree + "\\OTHER.DLL", "o");
  SetFileAttributesA((tree + "\\RO.DLL").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(0, DeleteDirTree(tree.c_str()));
  EXPECT_TRUE(Exists(tree + "\\RO.DLL"));
  EXPECT_FALSE(Exists(tree + "\\OTHER.DLL"));
  SetFileAttributesA((tree + "\\RO.DLL").c_str(), FILE_ATTRIBUTE_NORMAL);
  // A non-empty subdirectory is not descended into.
  CreateDirectoryA((tree + "\\SUB").c_str(), nullptr);
  WriteBytes(tree + "\\SUB\\DEEP.DLL", "d");
  EXPECT_EQ(0, DeleteDirTree(tree.c_str()));
  EXPECT_TRUE(Exists(tree + "\\SUB\\DEEP.DLL"));
}

UINT WINAPI NoWindowsDirectory(LPSTR, UINT) { return 300; }  // "a buffer of 300 is needed"

// A Windows directory whose name SETUP cannot read (too long for any buffer): SETUP
// says so, instead of making ~SETUPS in whatever the current directory is.
TEST(PrepareStagingDir, AWindowsDirectoryThatCannotBeReadIsRefused) {
  TempDir temp;
  const std::string before = CurrentDir();
  SetCurrentDirectoryA(temp.path().c_str());
  MessageBoxScript boxes;
  boxes.Answer(IDOK);
  int result = -1;
  {
    const ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "GetWindowsDirectoryA",
                            reinterpret_cast<const void*>(&NoWindowsDirectory));
    ASSERT_GT(patch.count(), 0u);
    result = PrepareStagingDir();
  }
  SetCurrentDirectoryA(before.c_str());
  EXPECT_EQ(0, result);
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("Setup cannot read the name of the Windows directory.\n\nSetup cannot go on from there.",
            boxes.Boxes()[0].text);
  EXPECT_FALSE(Exists(temp / "~SETUPS"));
}

// What Windows (or Wine) may give SETUP as its own path, and whether the folder has a
// short name: SourceDir is the folder as SETUP can hand it on, or SETUP says why not.
const wchar_t* ModulePath = L"";
const wchar_t* ShortPath = nullptr;  // nullptr: the volume has no short names

DWORD WINAPI GivenModulePath(HMODULE, LPWSTR out, DWORD size) {
  lstrcpynW(out, ModulePath, static_cast<int>(size));
  return static_cast<DWORD>(lstrlenW(out));
}

DWORD WINAPI GivenShortPath(LPCWSTR, LPWSTR out, DWORD size) {
  if (!ShortPath) return 0;
  lstrcpynW(out, ShortPath, static_cast<int>(size));
  return static_cast<DWORD>(lstrlenW(out));
}

TEST(FindSourceDir, SharesLongFormsNamesOutsideTheCodePageAndMissingShortNames) {
  const struct {
    const wchar_t* module;
    const wchar_t* shortForm;
    int result;
    const char* sourceDir;
  } cases[] = {
      {L"A:\\SETUP.EXE", nullptr, kSourceFound, "A:\\"},
      {L"d:\\disk1\\setup.exe", nullptr, kSourceFound, "D:\\DISK1\\"},
      {L"\\\\server\\share\\DISK1\\SETUP.EXE", nullptr, kSourceFound, "\\\\SERVER\\SHARE\\DISK1\\"},
      {L"\\\\?\\UNC\\server\\share\\DISK1\\SETUP.EXE", nullptr, kSourceFound, "\\\\SERVER\\SHARE\\DISK1\\"},
      {L"UNC\\server\\share\\DISK1\\SETUP.EXE", nullptr, kSourceFound, "\\\\SERVER\\SHARE\\DISK1\\"},  // Wine 8
      {L"\\\\?\\C:\\DISK1\\SETUP.EXE", nullptr, kSourceFound, "C:\\DISK1\\"},
      {L"C:\\Disk One\\SETUP.EXE", L"C:\\DISKON~1\\", kSourceFound, "C:\\DISKON~1\\"},
      {L"C:\\Disk One\\SETUP.EXE", nullptr, kSourceHasBlank, ""},
      {L"C:\\\x0414\x0438\x0441\x043A\\SETUP.EXE", L"C:\\DISK~14W\\", kSourceFound, "C:\\DISK~14W\\"},
      {L"C:\\\x0414\x0438\x0441\x043A\\SETUP.EXE", nullptr, kSourceNotInCodePage, ""},
      {L"C:\\caf\xE9\\SETUP.EXE", nullptr, kSourceFound, "C:\\CAF\xC9\\"},  // in code page 1252
  };
  const ImportPatch module(GetModuleHandleA(nullptr), "kernel32.dll", "GetModuleFileNameW",
                           reinterpret_cast<const void*>(&GivenModulePath));
  const ImportPatch shortName(GetModuleHandleA(nullptr), "kernel32.dll", "GetShortPathNameW",
                              reinterpret_cast<const void*>(&GivenShortPath));
  ASSERT_GT(module.count(), 0u);
  for (const auto& c : cases) {
    ModulePath = c.module;
    ShortPath = c.shortForm;
    char dir[120] = "x";
    EXPECT_EQ(c.result, FindSourceDir(dir, sizeof dir)) << c.sourceDir;
    EXPECT_STREQ(c.sourceDir, dir);
  }
}

// SETUP says what is wrong with such a folder, instead of looping on files it cannot find.
TEST(PrepareStagingDir, AFolderWithoutAUsableNameIsRefusedWithItsReason) {
  const ImportPatch module(GetModuleHandleA(nullptr), "kernel32.dll", "GetModuleFileNameW",
                           reinterpret_cast<const void*>(&GivenModulePath));
  const ImportPatch shortName(GetModuleHandleA(nullptr), "kernel32.dll", "GetShortPathNameW",
                              reinterpret_cast<const void*>(&GivenShortPath));
  ShortPath = nullptr;
  for (const wchar_t* path : {L"C:\\Disk One\\SETUP.EXE", L"C:\\\x0414\x0438\x0441\x043A\\SETUP.EXE"}) {
    ModulePath = path;
    MessageBoxScript boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(0, PrepareStagingDir());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(0u, boxes.Boxes()[0].text.find("The name of the folder Setup was started from has "))
        << boxes.Boxes()[0].text;
  }
}

// A Windows directory with a blank on a volume without short names: SETUP says so (it
// used to call it too long).
std::string BlankWindowsDir;
UINT WINAPI WindowsDirWithBlank(LPSTR out, UINT size) {
  lstrcpynA(out, BlankWindowsDir.c_str(), static_cast<int>(size));
  return static_cast<UINT>(BlankWindowsDir.size());
}
DWORD WINAPI NoShortNames(LPCSTR path, LPSTR out, DWORD size) {
  lstrcpynA(out, path, static_cast<int>(size));
  return static_cast<DWORD>(lstrlenA(out));
}

TEST(PrepareStagingDir, AWindowsDirectoryWithABlankAndNoShortNameIsRefused) {
  TempDir temp;
  BlankWindowsDir = temp / "MY WINDOWS";
  CreateDirectoryA(BlankWindowsDir.c_str(), nullptr);
  MessageBoxScript boxes;
  boxes.Answer(IDOK);
  int result = -1;
  {
    const ImportPatch windows(GetModuleHandleA(nullptr), "kernel32.dll", "GetWindowsDirectoryA",
                              reinterpret_cast<const void*>(&WindowsDirWithBlank));
    const ImportPatch shortNames(GetModuleHandleA(nullptr), "kernel32.dll", "GetShortPathNameA",
                                 reinterpret_cast<const void*>(&NoShortNames));
    result = PrepareStagingDir();
  }
  EXPECT_EQ(0, result);
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("The name of the Windows directory has a blank, and it has no short name, so Setup cannot hand it to "
            "the setup program:\n" + BlankWindowsDir + "\\~SETUPS\n\nSetup cannot go on from there.",
            boxes.Boxes()[0].text);
}

}  // namespace
