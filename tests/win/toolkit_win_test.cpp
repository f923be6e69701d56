// The toolkit routines that ask Windows: the file-exists test and DirPart.
#include <gtest/gtest.h>

#include <string>

#include "testfiles.h"
#include "toolkit.h"

namespace {

TEST(FileExists, CountsEveryKindOfFileButNoFolder) {
  TempDir dir;
  const struct {
    const char* name;
    DWORD attributes;
  } files[] = {{"PLAIN.DLL", FILE_ATTRIBUTE_NORMAL},   {"RO.DLL", FILE_ATTRIBUTE_READONLY},
               {"HIDDEN.DLL", FILE_ATTRIBUTE_HIDDEN},  {"SYSTEM.DLL", FILE_ATTRIBUTE_SYSTEM},
               {"ARCHIVE.DLL", FILE_ATTRIBUTE_ARCHIVE}};
  for (const auto& f : files) {
    const std::string path = dir / f.name;
    ASSERT_TRUE(WriteBytes(path, "x"));
    SetFileAttributesA(path.c_str(), f.attributes);
    EXPECT_EQ(1, FileExists(path.c_str())) << f.name;
  }
  CreateDirectoryA((dir / "SUB").c_str(), nullptr);
  EXPECT_EQ(0, FileExists((dir / "SUB").c_str()));
  EXPECT_EQ(0, FileExists((dir / "NONE.DLL").c_str()));
  // The folder holds five DLLs by now, so a lookup that expanded wildcards would find one and
  // answer 1.
  EXPECT_EQ(0, FileExists((dir / "*.DLL").c_str()));  // no wildcard matching
  EXPECT_EQ(0, FileExists(""));
  EXPECT_EQ(0, FileExists(nullptr));
}

TEST(FileExists, LooksInTheRootOrTheCurrentFolderAndLeavesTheCurrentFolderAlone) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "SUB").c_str(), nullptr));
  const std::string before = CurrentDir();
  ASSERT_TRUE(SetCurrentDirectoryA((dir / "SUB").c_str()));
  // Read back from Windows, so the check at the end compares two spellings from the same source.
  const std::string inside = CurrentDir();

  // A root path looks in the root, whatever the drive's current folder.
  ASSERT_TRUE(WriteBytes("C:\\LXTEST.DL_", "x"));
  EXPECT_EQ(1, FileExists("C:\\LXTEST.DL_"));
  EXPECT_EQ(0, FileExists("C:\\LXNONE.DL_"));
  // This file lies outside the TempDir, so the test deletes it itself.
  DeleteFileA("C:\\LXTEST.DL_");

  // A bare name looks in the current folder.
  ASSERT_TRUE(WriteBytes(dir / "SUB\\HERE.TXT", "x"));
  EXPECT_EQ(1, FileExists("HERE.TXT"));
  EXPECT_EQ(0, FileExists("THERE.TXT"));
  EXPECT_EQ(inside, CurrentDir());
  // Windows does not remove a folder that is a process's current one, so the test leaves SUB
  // before dir goes out of scope.
  SetCurrentDirectoryA(before.c_str());
}

// The folder part keeps its closing backslash and comes back in upper case; a bare file name gives
// an empty string.
TEST(DirPart, TableOfCases) {
  const struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"c:\\a\\b.txt", "C:\\A\\"},
      {"B.TXT", ""},
      {"C:\\", "C:\\"},
      {"c:\\r\xe9pertoire\\x.dll", "C:\\R\xc9PERTOIRE\\"},  // ANSI upper-casing of é
      {"a:\\x.dl_", "A:\\"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.dir, DirPart(c.path)) << c.path;
}

TEST(DirPart, AResultLongerThan179IsCutTo178) {
  const std::string dir179 = "C:\\" + std::string(175, 'D') + "\\";  // 179 characters
  EXPECT_EQ(dir179, DirPart((dir179 + "F.TXT").c_str()));
  // One character more, 3 + 176 + 1 = 180, and the result drops to 178, not 179: the closing
  // backslash and the last D are both lost, so it no longer ends as a folder path.
  const std::string dir180 = "C:\\" + std::string(176, 'D') + "\\";
  EXPECT_EQ(dir180.substr(0, 178), DirPart((dir180 + "F.TXT").c_str()));
}

}  // namespace
