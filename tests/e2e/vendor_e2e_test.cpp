// A product other than Lexiloom, as a vendor ships it: Quillpad 1.5, whose five programs
// the build makes from tests/e2e/quill/quill.product alone (bin/quill/); its disks made
// by the Linux mkdisks with the programs signed and checked against the vendor's CA, on
// one CD image; installed from a CD drive, removed as Add/Remove Programs removes it,
// and after the restart's removals the machine (drive and registry) as it was before.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2esupport.h"
#include "robot.h"
#include "setupinf.h"
#include "testfiles.h"

namespace {

std::string SourcePath(const std::string& relative) {
  std::string path = std::string("Z:") + LX_SOURCE_DIR + "/" + relative;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

using Snapshot = std::map<std::string, std::string>;

// Every file (its size) and folder under `dir`, but those below `skip`.
void TakeFiles(const std::string& dir, const std::string& skip, Snapshot* out) {
  ForEachEntry(dir, [&](const WIN32_FIND_DATAA& found) {
    const std::string path = dir + found.cFileName;
    if (_stricmp(path.c_str(), skip.c_str()) == 0) return;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[path + "\\"] = "folder";
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) TakeFiles(path + "\\", skip, out);
    } else {
      (*out)[path] = std::to_string(found.nFileSizeLow);
    }
  });
}

// Every key and value (its type and data) under `root\path`.
void TakeKeys(HKEY root, const std::string& path, Snapshot* out) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  (*out)[path + "\\"] = "key";
  char name[16384];
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name, dataSize = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
    (*out)[path + "\\" + name] = std::to_string(type) + ":" + std::string(data.begin(), data.begin() + dataSize);
  }
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.push_back(name);
  }
  RegCloseKey(key);
  for (const std::string& child : children) TakeKeys(root, path + "\\" + child, out);
}

// The machine as an installation can change it: drive C: (without this test's own
// temporary folder) and the registry's software keys and the session manager's (the
// restart's removals).
Snapshot Machine(const std::string& temp) {
  Snapshot machine;
  TakeFiles("C:\\", temp.substr(0, temp.size() - 1), &machine);
  Snapshot keys;
  TakeKeys(HKEY_LOCAL_MACHINE, "Software", &keys);
  TakeKeys(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", &keys);
  for (const auto& [name, value] : keys) machine["HKLM\\" + name] = value;
  keys.clear();
  TakeKeys(HKEY_CURRENT_USER, "Software", &keys);
  // Not the machine's: Wine's own record of the Linux desktop's menu entries that it
  // makes for Start-menu shortcuts (winemenubuilder), which it never forgets.
  const std::string wines = "Software\\Wine\\MenuFiles\\";
  for (const auto& [name, value] : keys) {
    if (name.compare(0, wines.size(), wines) != 0) machine["HKCU\\" + name] = value;
  }
  return machine;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
  std::string said;
  for (const auto& [name, value] : before) {
    const auto at = after.find(name);
    if (at == after.end()) said += "gone: " + name + "\n";
    else if (at->second != value) said += "changed: " + name + "\n";
  }
  for (const auto& [name, value] : after) {
    if (!before.count(name)) said += "new: " + name + "\n";
  }
  return said;
}

std::string VersionValue(const std::string& program, const char* name) {
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeA(program.c_str(), &ignored));
  if (info.empty() || !GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) return "";
  char* value = nullptr;
  UINT length = 0;
  const std::string query = std::string("\\StringFileInfo\\040904E4\\") + name;
  if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) return "";
  return std::string(value, length ? length - 1 : 0);
}

struct CaptionSearch {
  int id;
  std::string caption;
};

BOOL CALLBACK TakeCaption(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<CaptionSearch*>(data);
  char text[256] = "";
  if (IsWindowVisible(window) && GetDlgItem(window, search->id) && GetWindowTextA(window, text, sizeof text)) {
    search->caption = text;
  }
  return TRUE;
}

// The caption of the shown top-level window that has control `id`.
std::string CaptionOfDialogWith(int id) {
  CaptionSearch search{id, ""};
  EnumWindows(TakeCaption, reinterpret_cast<LPARAM>(&search));
  return search.caption;
}

uint64_t SectionK(const SetupInf& script, const char* section) {
  uint64_t k = 0;
  if (script.Find(section)) {
    for (const InfFile& file : script.Find(section)->files) k += (file.size + 1023) / 1024;
  }
  return k;
}

class VendorProduct : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override {
    RunUnix("Z:\\bin\\rm -f \"" + link_ + "\"");
    HKEY drives;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", 0, KEY_SET_VALUE, &drives) == ERROR_SUCCESS) {
      RegDeleteValueA(drives, "n:");
      RegCloseKey(drives);
    }
    Clean();
  }
  void Clean() {
    RemoveTree("C:\\QUILL15");
    RemoveTree("C:\\QUILLX");
    RemoveTree(Group());
    RemoveTree(Group("1.6"));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillpad");
  }
  static std::string Group(const std::string& version = "1.5") {
    char dir[MAX_PATH];
    SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, dir);
    return std::string(dir) + "\\Quillpad " + version;
  }
  // Quillpad's disks made by the Windows mkdisks into `out` from quill.ini with its
  // product file, label, source folder and components' lines given; disk 1's folder.
  static std::string QuillDisks(const std::string& out, const std::string& productFile, const std::string& version,
                                const std::string& source, const std::string& examples) {
    std::string manifest = ReadBytes(SourcePath("tests/e2e/quill/quill.ini"));
    const auto swap = [&](const std::string& from, const std::string& to) {
      if (manifest.find(from) != std::string::npos) manifest.replace(manifest.find(from), from.size(), to);
    };
    swap("ProductFile=quill.product", "ProductFile=" + productFile);
    swap("Label=Quillpad 1.5", "Label=Quillpad " + version);
    swap("Source=product", "Source=" + source);
    manifest = manifest.substr(0, manifest.find("FIRST.QPD=")) + examples;
    WriteBytes(out + "QUILL.INI", manifest);
    const std::string programs = ProgramDir() + (version == "1.5" ? "quill" : "quill16");
    const int code = RunAndWait("\"" + ProgramDir() + "mkdisks.exe\" \"" + out + "QUILL.INI\" --programs \"" + programs +
                                "\" --out \"" + out + "DISKS\"");
    return code == 0 ? out + "DISKS\\DISK1\\" : "";
  }
  // The vendor's signed CD, read back into `out`CD; false with the script's log.
  bool MakesTheSignedCd(const std::string& out) {
    const std::string programs = ProgramDir() + "quill";
    if (!RunUnix("Z:\\bin\\sh \"" + UnixPath(SourcePath("tests/e2e/signed-cd.sh")) + "\" \"" LX_HOST_MKDISKS "\" \"" +
                 UnixPath(SourcePath("tests/e2e/quill/quill.ini")) + "\" \"" + UnixPath(programs) + "\" \"" +
                 UnixPath(out) + "\"")) {
      return false;
    }
    for (int waited = 0; waited < 120000 && !Exists(out + "done"); waited += 100) Sleep(100);
    const bool made = ReadBytes(out + "done") == "0\n";
    if (!made) ADD_FAILURE() << ReadBytes(out + "log.txt");
    return made;
  }
  // Wine's drive N: of type cdrom, showing `folder`.
  bool PutsInTheCdDrive(const std::string& folder) {
    if (!RunUnix("Z:\\bin\\ln -sfn \"" + UnixPath(folder) + "\" \"" + link_ + "\"")) return false;
    HKEY drives;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &drives,
                        nullptr) != ERROR_SUCCESS) {
      return false;
    }
    RegSetValueExA(drives, "n:", 0, REG_SZ, reinterpret_cast<const BYTE*>("cdrom"), 6);
    RegCloseKey(drives);
    for (int waited = 0; waited < 10000 && !Exists("N:\\DISK1\\SETUP.EXE"); waited += 100) Sleep(100);
    return Exists("N:\\DISK1\\SETUP.EXE");
  }
  bool Runs(const std::string& steps, const std::string& commandLine, const std::string& folder,
            const std::function<void(Robot&)>& prepare = {}) {
    Robot robot;
    if (prepare) prepare(robot);
    const bool ran = robot.Load(steps) && robot.Run(commandLine, folder);
    if (!ran) ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript();
    return ran;
  }

  const std::string link_ = UnixPath(WindowsDir()) + "/../../dosdevices/n:";
};

TEST_F(VendorProduct, IsBuiltSignedImagedInstalledAndRemovedFromItsOwnProductFile) {
  ASSERT_TRUE(Exists(ProgramDir() + "quill\\MAIN.EXE")) << "the build made no Quillpad programs";
  EXPECT_EQ("Quillpad 1.5", VersionValue(ProgramDir() + "quill\\SETUP.EXE", "ProductName"));
  EXPECT_EQ("Quill Works", VersionValue(ProgramDir() + "quill\\MAIN.EXE", "CompanyName"));
  TempDir out;
  ASSERT_TRUE(MakesTheSignedCd(out.path()));
  // The machine as it stands after a restart: what earlier runs left for the restart
  // to remove goes first.
  ASSERT_EQ(0, RunAndWait("wineboot.exe -r"));
  const Snapshot before = Machine(out.path());
  // The signed single download (checked by mkdisks against the CA) finds its disks
  // before its signature, sound.
  const std::string fromExe = out.path() + "FROMEXE";
  ASSERT_TRUE(Runs("box Quillpad 1.5 | information | ok/ok | none | The disks of Quillpad 1.5 are in " + fromExe +
                       " (DISK1, DISK2, ...). When a repair or a change of the installation asks for disk 1, give " +
                       fromExe + "\\DISK1.\npress ok\nend 0\n",
                   "\"" + out.path() + "SET\\QUILL.EXE\" /extract \"" + fromExe + "\"", out.path()));
  EXPECT_EQ(ReadBytes(out.path() + "SET\\DISK1\\SETUP.INF"), ReadBytes(out.path() + "FROMEXE\\DISK1\\SETUP.INF"));
  ASSERT_TRUE(PutsInTheCdDrive(out.path() + "CD"));

  SetupInf script;
  std::string error;
  ASSERT_TRUE(ParseSetupInf(ReadBytes("N:\\DISK1\\SETUP.INF"), &script, &error)) << error;
  std::string caption;
  ASSERT_TRUE(Runs(ReadBytes(ProgramDir() + "scenarios\\quill-install.txt"), "\"N:\\DISK1\\SETUP.EXE\"", "N:\\DISK1\\",
                   [&](Robot& robot) {
                     robot.Define("coresize", std::to_string(SectionK(script, "CORE")));
                     robot.Define("examplessize", std::to_string(SectionK(script, "EXAMPLES")));
                     robot.Define("bothsize", std::to_string(SectionK(script, "CORE") + SectionK(script, "EXAMPLES")));
                     robot.OnCall("destination-title", [&] { caption = CaptionOfDialogWith(106); });
                   }));
  EXPECT_EQ("Quillpad 1.5 \x96 Destination", caption);
  for (const char* name : {"QUILL.TXT", "QUILL.DAT", "EXAMPLES\\FIRST.QPD", "EXAMPLES\\SECOND.QPD"}) {
    EXPECT_EQ(ReadBytes(SourcePath(std::string("tests/e2e/quill/product/") + name)),
              ReadBytes(std::string("C:\\QUILL15\\") + name))
        << name;
  }
  EXPECT_NE(std::string::npos, ReadBytes("C:\\QUILL15\\SETUP.LOG").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(Exists(Group() + "\\Quillpad notes.lnk"));
  // The installed uninstaller is the vendor's, signed as it was on the CD.
  EXPECT_EQ("Quillpad 1.5 Uninstall", VersionValue("C:\\QUILL15\\UNINSTAL.EXE", "FileDescription"));
  EXPECT_NE(std::string::npos, ReadBytes("C:\\QUILL15\\UNINSTAL.EXE").find("Quill Works CA"));

  // Repaired from its CD (where it was installed from): a file of the component with a
  // folder of its own put back.
  DeleteFileA("C:\\QUILL15\\EXAMPLES\\FIRST.QPD");
  HKEY entry;
  char modify[600] = "";
  DWORD size = sizeof modify;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                         "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillpad", 0,
                                         KEY_QUERY_VALUE, &entry));
  RegQueryValueExA(entry, "ModifyPath", nullptr, nullptr, reinterpret_cast<BYTE*>(modify), &size);
  RegCloseKey(entry);
  ASSERT_TRUE(Runs(std::string("timeout 60\n") + kToTheRepair + "dialog 212\npress ok\n"
                   "box Repair | information | ok | none | Quillpad 1.5 is repaired: 1 file was put back.\n"
                   "press ok\nend 0\n",
                   modify, "C:\\"));
  EXPECT_EQ(ReadBytes(SourcePath("tests/e2e/quill/product/EXAMPLES/FIRST.QPD")),
            ReadBytes("C:\\QUILL15\\EXAMPLES\\FIRST.QPD"));

  RunUnix("Z:\\bin\\rm -f \"" + link_ + "\"");
  ASSERT_TRUE(Runs("timeout 60\n"
                   "box Uninstall | question | yesno/no | none | Remove Quillpad 1.5 and all of its components?\n"
                   "press yes\n"
                   "box Uninstall | information | ok | none | Quillpad 1.5 was removed from this computer.\n"
                   "press ok\nend 0\n",
                   "uninstaller.exe --remove \"Quillpad\"", "C:\\"));
  ASSERT_TRUE(GoneWithin("C:\\QUILL15", 10000));
  // What could not go while it ran goes at the restart (Wine's: wineboot -r).
  HKEY drives;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", 0, KEY_SET_VALUE, &drives) == ERROR_SUCCESS) {
    RegDeleteValueA(drives, "n:");
    RegCloseKey(drives);
  }
  Sleep(2000);
  EXPECT_EQ(0, RunAndWait("wineboot.exe -r"));
  EXPECT_EQ("", Differences(before, Machine(out.path())));
}

// Quillpad 1.5's disks and 1.6's, as their vendor makes them: 1.6 built from the same
// product file with its version raised, a component more (TOOLS, ticked by default);
// 1.6 changed QUILL.TXT, dropped SECOND.QPD and added THIRD.QPD.
class QuillUpdate : public VendorProduct {
 protected:
  void SetUp() override {
    VendorProduct::SetUp();
    ASSERT_TRUE(Exists(ProgramDir() + "quill16\\MAIN.EXE")) << "the build made no Quillpad 1.6 programs";
    const std::string product = SourcePath("tests/e2e/quill/product");
    CreateDirectoryA((out_.path() + "15").c_str(), nullptr);
    disk15_ = QuillDisks(out_.path() + "15\\", SourcePath("tests/e2e/quill/quill.product"), "1.5", product,
                         "FIRST.QPD=EXAMPLES\\FIRST.QPD\r\nSECOND.QPD=EXAMPLES\\SECOND.QPD\r\n");
    ASSERT_FALSE(disk15_.empty());
    const std::string source16 = out_.path() + "SOURCE16\\";
    CreateDirectoryA(source16.c_str(), nullptr);
    CreateDirectoryA((source16 + "EXAMPLES").c_str(), nullptr);
    WriteBytes(source16 + "QUILL.TXT", kNotes16);
    WriteBytes(source16 + "QUILL.DAT", ReadBytes(product + "\\QUILL.DAT"));
    WriteBytes(source16 + "EXAMPLES\\FIRST.QPD", ReadBytes(product + "\\EXAMPLES\\FIRST.QPD"));
    WriteBytes(source16 + "EXAMPLES\\THIRD.QPD", "A third example, new in 1.6.\r\n");
    CreateDirectoryA((source16 + "TOOLS").c_str(), nullptr);
    WriteBytes(source16 + "TOOLS\\TOOLS.TXT", "Quillpad's tools.\r\n");
    std::string product16 = std::string("Z:") + LX_QUILL16_PRODUCT;
    for (char& c : product16) c = c == '/' ? '\\' : c;
    CreateDirectoryA((out_.path() + "16").c_str(), nullptr);
    disk16_ = QuillDisks(out_.path() + "16\\", product16, "1.6", source16.substr(0, source16.size() - 1),
                         "FIRST.QPD=EXAMPLES\\FIRST.QPD\r\nTHIRD.QPD=EXAMPLES\\THIRD.QPD\r\n"
                         "[Component TOOLS]\r\nMethod=SZDD\r\nTOOLS.TXT=TOOLS\\TOOLS.TXT\r\n");
    ASSERT_FALSE(disk16_.empty());
  }
  // 1.5 into C:\QUILLX, with its icons.
  bool Installs15() {
    return Runs("timeout 60\ndialog 106\ntype 106 C:\\QUILLX\npress ok\ndialog 118\npress ok\n"
                "box Quillpad 1.5 | question | yesno/yes | owned | Do you wish to install the Quillpad 1.5 icons?\n"
                "press yes\nend 0\n",
                "\"" + disk15_ + "SETUP.EXE\"", disk15_);
  }
  // 1.6's setup over it: `line` what the destination dialog says of the installed
  // version, `kept` the message of the files kept (none when empty); `ticks` gets the
  // options' three check boxes (CORE, EXAMPLES, TOOLS) as shown.
  bool Installs16(const std::string& line, const std::string& kept, std::string* ticks) {
    return Runs("timeout 60\ndialog 106\nitem 106 C:\\QUILLX\\\nitem 108 " + line + "\npress ok\n"
                "dialog 118\ncall ticks\npress ok\n" +
                (kept.empty() ? "" : "box Quillpad 1.6 - Setup | information | ok | owned | " + kept + "\npress ok\n") +
                "box Quillpad 1.6 | question | yesno/yes | owned | Do you wish to install the Quillpad 1.6 icons?\n"
                "press yes\nend 0\n",
                "\"" + disk16_ + "SETUP.EXE\"", disk16_, [ticks](Robot& robot) {
                  robot.OnCall("ticks", [ticks] {
                    const HWND options = FindWindowA(nullptr, "Quillpad 1.6 - What to install");
                    for (int id = 120; id <= 122; ++id) {
                      *ticks += options && SendDlgItemMessageA(options, id, BM_GETCHECK, 0, 0) == BST_CHECKED ? "x" : "-";
                    }
                  });
                });
  }
  static std::string Entry(const char* value) {
    HKEY entry;
    char text[600] = "";
    DWORD size = sizeof text;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillpad", 0,
                      KEY_QUERY_VALUE, &entry) == ERROR_SUCCESS) {
      RegQueryValueExA(entry, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
      RegCloseKey(entry);
    }
    return text;
  }
  // The repair from the entry finds every file as installed (`files` of them).
  bool RepairFindsNothing(int files) {
    return Runs(std::string("timeout 60\n") + kToTheRepair + "box Repair | information | ok | none | Every file of Quillpad 1.6 is as it was "
                "installed (" + std::to_string(files) + " files): nothing needs repairing.\npress ok\nend 0\n",
                Entry("ModifyPath"), "C:\\");
  }

  static constexpr char kNotes16[] = "Quillpad 1.6: notes in plain text, now with tags.\r\n";
  TempDir out_;
  std::string disk15_, disk16_;
};

// Over 1.5 installed into a folder of the user's, where the user had changed QUILL.TXT
// and SECOND.QPD: the 1.6 setup proposes 1.5's folder and components, and ticks the one
// 1.5 did not have; afterwards one entry, 1.6's, one group, 1.6's files, and the user's
// two files as they left them (named); one uninstall leaves only those.
TEST_F(QuillUpdate, ItUpdatesItWhereTheUserPutItAndOneUninstallRemovesBoth) {
  ASSERT_TRUE(Installs15());
  ASSERT_TRUE(Exists(Group() + "\\Quillpad notes.lnk"));
  WriteBytes("C:\\QUILLX\\QUILL.TXT", "My own notes.\r\n");
  WriteBytes("C:\\QUILLX\\EXAMPLES\\SECOND.QPD", "My own example.\r\n");

  std::string ticks;
  ASSERT_TRUE(Installs16("Version 1.5 is installed in this directory: Setup updates it.",
                         "You had changed these files of the earlier version: they were kept as you left them.{n}"
                         "C:\\QUILLX\\QUILL.TXT (this version's is beside it: C:\\QUILLX\\QUILL.TXT.NEW){n}"
                         "C:\\QUILLX\\EXAMPLES\\SECOND.QPD (no longer part of the product)",
                         &ticks));
  EXPECT_EQ("xxx", ticks) << "1.5's components, and the one new in 1.6 by its default";
  EXPECT_EQ("My own notes.\r\n", ReadBytes("C:\\QUILLX\\QUILL.TXT"));
  EXPECT_EQ(kNotes16, ReadBytes("C:\\QUILLX\\QUILL.TXT.NEW"));
  EXPECT_EQ("My own example.\r\n", ReadBytes("C:\\QUILLX\\EXAMPLES\\SECOND.QPD"));
  EXPECT_EQ("A third example, new in 1.6.\r\n", ReadBytes("C:\\QUILLX\\EXAMPLES\\THIRD.QPD"));
  EXPECT_EQ("Quillpad's tools.\r\n", ReadBytes("C:\\QUILLX\\TOOLS\\TOOLS.TXT"));
  EXPECT_EQ("Quillpad 1.6 Uninstall", VersionValue("C:\\QUILLX\\UNINSTAL.EXE", "FileDescription"));
  EXPECT_EQ("1.6", Entry("DisplayVersion"));
  EXPECT_FALSE(Exists(Group())) << "one group";
  EXPECT_TRUE(Exists(Group("1.6") + "\\Quillpad notes.lnk"));

  ASSERT_TRUE(Runs("timeout 60\n"
                   "box Uninstall | question | yesno/no | none | Remove Quillpad 1.6 and all of its components?\n"
                   "press yes\n"
                   "box Uninstall | information | ok | none | Quillpad 1.6 was removed from this computer.{n}{n}These "
                   "files were changed after the installation and were kept:{n}C:\\QUILLX\\QUILL.TXT{n}"
                   "C:\\QUILLX\\EXAMPLES\\SECOND.QPD\npress ok\nend 0\n",
                   "uninstaller.exe --remove \"Quillpad\"", "C:\\"));
  std::vector<std::string> left;
  for (const char* name : {"QUILL.TXT.NEW", "QUILL.DAT", "EXAMPLES\\FIRST.QPD", "EXAMPLES\\THIRD.QPD", "TOOLS"}) {
    if (Exists(std::string("C:\\QUILLX\\") + name)) left.push_back(name);
  }
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_EQ("My own notes.\r\n", ReadBytes("C:\\QUILLX\\QUILL.TXT"));
  EXPECT_EQ("My own example.\r\n", ReadBytes("C:\\QUILLX\\EXAMPLES\\SECOND.QPD"));
  EXPECT_FALSE(Exists(Group("1.6")));
}

// After that update, as its users go on: the repairs never call the user's edit
// "damaged" (the update wrote the log after it), nor the copy beside it missing; 1.6
// installed again keeps that copy, on record, and tells nothing.
TEST_F(QuillUpdate, TheUsersKeptFilesStayTheirsThroughRepairsAndTheSameVersionAgain) {
  ASSERT_TRUE(Installs15());
  WriteBytes("C:\\QUILLX\\QUILL.TXT", "My own notes.\r\n");
  std::string ticks;
  ASSERT_TRUE(Installs16("Version 1.5 is installed in this directory: Setup updates it.",
                         "You had changed these files of the earlier version: they were kept as you left them.{n}"
                         "C:\\QUILLX\\QUILL.TXT (this version's is beside it: C:\\QUILLX\\QUILL.TXT.NEW)",
                         &ticks));
  // QUILL.DAT, FIRST.QPD, THIRD.QPD, TOOLS.TXT and UNINSTAL.EXE: the vendor's as installed.
  ASSERT_TRUE(RepairFindsNothing(5));
  EXPECT_EQ("My own notes.\r\n", ReadBytes("C:\\QUILLX\\QUILL.TXT"));

  ticks.clear();
  ASSERT_TRUE(Installs16("Version 1.6 is installed in this directory: Setup installs it again.", "", &ticks));
  EXPECT_EQ("xxx", ticks);
  EXPECT_EQ("My own notes.\r\n", ReadBytes("C:\\QUILLX\\QUILL.TXT"));
  EXPECT_EQ(kNotes16, ReadBytes("C:\\QUILLX\\QUILL.TXT.NEW"));
  const std::string log = ReadBytes("C:\\QUILLX\\SETUP.LOG");
  EXPECT_NE(std::string::npos, log.find("\r\nBESIDE\t")) << log;
  EXPECT_NE(std::string::npos, log.find("\r\nUSER\t")) << log;
  ASSERT_TRUE(RepairFindsNothing(5));
  EXPECT_EQ(kNotes16, ReadBytes("C:\\QUILLX\\QUILL.TXT.NEW"));
}

}  // namespace

