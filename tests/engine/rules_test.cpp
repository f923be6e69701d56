// The engine's functions that MAIN asks before the copy: paths, files, drives,
// associations, the script and the Start menu.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>

#include "enginedisks.h"
#include "insteng.h"
#include "msgboxscript.h"
#include "shortcut.h"
#include "testfiles.h"

namespace {

std::string WindowsDir() {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\";
}

TEST(DestinationRules, WhatIsFileNameAcceptsAndWhatFormatMakesOfIt) {
  TempDir temp;
  CreateDirectoryA((temp / "HAVE").c_str(), nullptr);
  WriteBytes(temp / "AFILE", "x");
  const std::string t = temp.path();
  struct Case {
    std::string typed;
    int accepted;          // ISFILENAME of the text as typed
    std::string formatted; // FORMATFILENAMEVALID of it
    int formattedAccepted;
  } cases[] = {
      {t + "NEW\\", 1, t + "NEW\\", 1},                  // the last folder may be missing
      {t + "NEW", 0, t + "NEW\\", 1},                    // the backslash is added
      {t + "HAVE\\SUB\\", 1, t + "HAVE\\SUB\\", 1},
      {t + "MISSING\\SUB\\", 0, t + "MISSING\\SUB\\", 0},  // folders above must exist
      {t + "AFILE\\", 0, t + "AFILE\\", 0},              // a file is no folder
      {"  " + t + "A*B?\\ ", 0, t + "AB\\", 1},          // blanks and wildcards go
      {t + "..\\..\\X\\", 0, t + "X\\", 1},              // never climbs
      {t + "DOTS...\\", 0, t + "DOTS\\", 1},
      {t + "CON\\", 0, t + "CON\\", 0},                  // a device stays refused
      {"LXLM20", 0, "LXLM20\\", 0},                      // no drive
      {"c:/lxlm20/", 0, "c:\\lxlm20\\", 1},
      {"Q:\\NODRIVE\\", 0, "Q:\\NODRIVE\\", 0},          // the prefix has no drive Q:
      {"C:\\", 1, "C:\\", 1},
      {"C:\\" + std::string(160, 'A') + "\\", 0, "C:\\" + std::string(160, 'A') + "\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.accepted, ISFILENAME(c.typed.c_str(), 1, 2));
    const std::string formatted = FORMATFILENAMEVALID(c.typed.c_str(), 1);
    EXPECT_EQ(c.formatted, formatted);
    EXPECT_EQ(c.formattedAccepted, ISFILENAME(formatted.c_str(), 1, 2));
  }
}

TEST(FilesAndDrives, ExistenceDriveNumbersAndFreeSpace) {
  TempDir temp;
  WriteBytes(temp / "THERE.TXT", "x");
  EXPECT_NE(0, DOESFILEEXIST("win.ini", 0));  // in the Windows directory
  EXPECT_EQ(0, DOESFILEEXIST("NOSUCH.INI", 0));
  EXPECT_EQ(0, DOESFILEEXIST("..\\windows\\win.ini", 0));  // mode 0 takes bare names only
  EXPECT_EQ(0, DOESFILEEXIST("system32", 0));              // a folder is no file
  EXPECT_NE(0, DOESFILEEXIST((temp / "THERE.TXT").c_str(), 1));
  EXPECT_EQ(0, DOESFILEEXIST((temp / "GONE.TXT").c_str(), 1));
  EXPECT_EQ(0, DOESFILEEXIST("THERE.TXT", 1));  // mode 1 takes full paths

  EXPECT_EQ(3, GETDRIVENUMBER("c:\\lxlm20\\"));
  EXPECT_EQ(26, GETDRIVENUMBER("Z:"));
  EXPECT_EQ(0, GETDRIVENUMBER("\\\\server\\share\\"));
  EXPECT_EQ(0, GETDRIVENUMBER(""));

  ULARGE_INTEGER free;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, nullptr, nullptr));
  const long long expected = std::min<long long>(free.QuadPart / 1024, 0x7FFFFFFF);
  EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(ASKFORDRIVESPACE(3)), 4096.0);
  EXPECT_GE(ASKFORDRIVESPACE(3), 0);  // never a negative wrap
  EXPECT_EQ(0, ASKFORDRIVESPACE(17));  // Q: is no drive
  EXPECT_EQ(0, ASKFORDRIVESPACE(0));
}

// A full path on a network share is a full path too. Under Wine a share is a folder
// under the prefix's dosdevices\unc (reached here through Z:, the Unix root).
TEST(FilesAndDrives, AFileOnANetworkShareIsFound) {
  std::string devices = UnixPath("C:\\");
  if (devices.size() < 4) GTEST_SKIP() << "not under Wine";
  devices = devices.substr(0, devices.size() - 3);  // without "c:/"
  for (char& c : devices) c = c == '/' ? '\\' : c;
  const std::string server = "lx" + std::to_string(GetCurrentProcessId());
  const std::string root = "Z:" + devices + "unc\\" + server + "\\";
  CreateDirectoryA(("Z:" + devices + "unc").c_str(), nullptr);
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "share").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(root + "share\\THERE.TXT", "x"));
  const std::string share = "\\\\" + server + "\\share\\";
  EXPECT_NE(0, DOESFILEEXIST((share + "THERE.TXT").c_str(), 1));
  EXPECT_EQ(0, DOESFILEEXIST((share + "GONE.TXT").c_str(), 1));
  EXPECT_EQ(0, DOESFILEEXIST("\\\\?\\C:\\windows\\win.ini", 1));  // not a share: no drive either
  RemoveTree(root);
}

TEST(FileAssociation, FromWinIniThenFromTheRegistry) {
  WriteProfileStringA("Extensions", "lxq", "C:\\LXQ\\LXQ.EXE ^.lxq");
  HKEY key;
  RegCreateKeyA(HKEY_CLASSES_ROOT, ".lxr", &key);
  RegSetValueA(key, nullptr, REG_SZ, "LxrFile", 7);
  RegCloseKey(key);
  RegSetValueA(HKEY_CLASSES_ROOT, "LxrFile\\shell\\open\\command", REG_SZ, "\"C:\\LXR\\LXR.EXE\" \"%1\"", 0);

  EXPECT_STREQ("C:\\LXQ\\LXQ.EXE ^.lxq", GETWINFILEASSOCIATION("lxq"));
  EXPECT_STREQ("\"C:\\LXR\\LXR.EXE\" ^.lxr", GETWINFILEASSOCIATION("lxr"));
  EXPECT_STREQ("", GETWINFILEASSOCIATION("lxnone"));
  EXPECT_STREQ("", GETWINFILEASSOCIATION(""));

  WriteProfileStringA("Extensions", "lxq", nullptr);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".lxr");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "LxrFile\\shell\\open\\command");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "LxrFile\\shell\\open");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "LxrFile\\shell");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "LxrFile");
}

TEST(Initialize, ASoundScriptMakesTheEngineReadyWithItsSectionSizes) {
  TempDir temp;
  SetupInf script;
  ASSERT_TRUE(CopyDisks(temp.path(), &script));
  const std::string disk = temp / "DISK1\\";
  ASSERT_EQ(1, SETUPINITIALIZE(0, disk.c_str(), disk.c_str()));
  // Each file rounded up to whole K: 200 lines of 16-18 bytes, 50 of 12-13, 70000, 40000.
  long main = 0;
  for (const InfFile& file : script.Find("MAIN")->files) main += static_cast<long>((file.size + 1023) / 1024);
  EXPECT_EQ(main, GETSECTIONSIZE("MAIN"));
  EXPECT_EQ(main, GETSECTIONSIZE("main"));
  EXPECT_EQ(3, GETSECTIONSIZE("PLAIN"));  // 3000 bytes
  EXPECT_EQ(0, GETSECTIONSIZE("NOSUCH"));
}

// MAIN adds fifteen rows of section sizes as signed 32-bit numbers: each section is
// clamped so that their sum cannot wrap negative and pass the free-space check.
TEST(Initialize, HugeSectionsAreClampedSoThatFifteenStillAddUp) {
  TempDir temp;
  WriteBytes(temp / "SETUP.INF", "[Setup]\r\nFormat=1\r\n[Disks]\r\n1=DISK1,One\r\n[MAIN]\r\n"
                                 "A.BIN=1,A.BIN,NONE,999999999999999,19940601T120000,00000000\r\n"
                                 "B.BIN=1,B.BIN,NONE,999999999999999,19940601T120000,00000000\r\n");
  ASSERT_EQ(1, SETUPINITIALIZE(0, temp.path().c_str(), temp.path().c_str()));
  const int32_t each = GETSECTIONSIZE("MAIN");
  EXPECT_EQ(0x7FFFFFFF / 15, each);
  int32_t sum = 0;
  for (int row = 0; row < 15; ++row) sum += each;
  EXPECT_GT(sum, 0);
}

// A product of 200,000 files writes a script of about 14 MB (the reader once stopped at
// 4 MiB: about 59,000 files).
TEST(Initialize, AScriptOfTwoHundredThousandFilesIsRead) {
  TempDir temp;
  std::string text = "[Setup]\r\nFormat=1\r\n[Disks]\r\n1=DISK1,One\r\n[MAIN]\r\n";
  constexpr int kFiles = 200000;
  char line[128];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(line, sizeof line, "DIR%02d\\F%06d.TXT=1,DIR%02d\\F%06d.TXT,NONE,4096,19940601T120000,00000000\r\n",
                  i % 20, i, i % 20, i);
    text += line;
  }
  ASSERT_GT(text.size(), 12u << 20);
  WriteBytes(temp / "SETUP.INF", text);
  ASSERT_EQ(1, SETUPINITIALIZE(0, temp.path().c_str(), temp.path().c_str()));
  EXPECT_EQ(4 * kFiles, GETSECTIONSIZE("MAIN"));
}

TEST(Initialize, AMissingOrDamagedScriptIsRefusedWithAMessageInTheLanguageGiven) {
  TempDir temp;
  MessageBoxScript boxes;
  boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  EXPECT_EQ(0, SETUPINITIALIZE(0, temp.path().c_str(), temp.path().c_str()));
  EXPECT_EQ(0, SETUPINITIALIZE(1, temp.path().c_str(), temp.path().c_str()));
  WriteBytes(temp / "SETUP.INF", "[Setup]\r\nFormat=1\r\n[Disks]\r\n1=DISK1,One\r\n[MAIN]\r\n..\\EVIL=1,A,NONE,1,19940601T120000,00000000\r\n");
  EXPECT_EQ(0, SETUPINITIALIZE(0, temp.path().c_str(), temp.path().c_str()));
  EXPECT_EQ(0, GETSECTIONSIZE("MAIN"));
  ASSERT_EQ(3u, boxes.Boxes().size());
  EXPECT_EQ("The installation script " + temp.path() + "SETUP.INF cannot be read.", boxes.Boxes()[0].text);
  EXPECT_EQ("Le script d'installation " + temp.path() + "SETUP.INF est illisible.", boxes.Boxes()[1].text);
  EXPECT_NE(std::string::npos, boxes.Boxes()[2].text.find("(line 6: "));
  for (const SeenBox& box : boxes.Boxes()) EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), box.icon);
  EXPECT_EQ("Setup", boxes.Boxes()[0].caption);  // no title yet, no product
  EXPECT_EQ("Installation", boxes.Boxes()[1].caption);
}

std::string ProgramsDir() {
  char dir[MAX_PATH];
  SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, dir);
  return std::string(dir) + "\\";
}

// In the all-users Programs folder, as the uninstall entry is the machine's.
TEST(StartMenu, GroupsAreFoldersAndItemsShortcutsWithTheirDescriptions) {
  TempDir temp;
  WriteBytes(temp / "LXLM.HLP", "help");
  WriteBytes(temp / "READ.ME", "read me");
  const std::string group = ProgramsDir() + "Probe Group\\";
  RemoveTree(group);

  ADDITEMTOPROGMAN("Probe Group", (temp / "LXLM.HLP").c_str(), "Probe Help", "The help of the probe");
  ADDPROGMANGROUP("Probe Group");
  SHOWPROGMANGROUP("Probe Group");
  ADDPROGMANITEM((temp / "READ.ME").c_str(), "Read me");

  std::string target, comment;
  ASSERT_TRUE(ReadShortcut(group + "Probe Help.lnk", &target, &comment));
  EXPECT_EQ(0, lstrcmpiA((temp / "LXLM.HLP").c_str(), target.c_str())) << target;
  EXPECT_EQ("The help of the probe", comment);
  // No program opens READ.ME: Notepad does, from the Windows directory.
  std::string arguments;
  ASSERT_TRUE(ReadShortcut(group + "Read me.lnk", &target, &comment, &arguments));
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(0, lstrcmpiA((std::string(windows) + "\\notepad.exe").c_str(), target.c_str())) << target;
  EXPECT_EQ("\"" + temp / "READ.ME" + "\"", arguments);
  RemoveTree(group);
}

TEST(StartMenu, ANameThatIsNoPlainNameMakesNothing) {
  TempDir temp;
  WriteBytes(temp / "A.TXT", "a");
  ADDITEMTOPROGMAN("..\\Escaped", (temp / "A.TXT").c_str(), "A", "");
  ADDITEMTOPROGMAN("Probe Safe", (temp / "A.TXT").c_str(), "..\\..\\Escaped", "");
  ADDPROGMANGROUP("C:\\Escaped");
  EXPECT_FALSE(Exists(ProgramsDir() + "..\\Escaped"));
  EXPECT_FALSE(Exists(ProgramsDir() + "..\\Escaped.lnk"));
  EXPECT_FALSE(Exists("C:\\Escaped"));
  RemoveTree(ProgramsDir() + "Probe Safe");
}

}  // namespace
