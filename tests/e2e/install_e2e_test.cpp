// The whole installation under Wine: the real SETUP.EXE from the demo disks that
// mkdisks makes, the real MAIN.EXE and INSTENG.DLL, the UI robot answering.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "e2esupport.h"
#include "robot.h"
#include "screenshot.h"
#include "crc32.h"
#include "downloadset.h"
#include "faultstart.h"
#include "setupinf.h"
#include "shortcut.h"
#include "szdd.h"
#include "testfiles.h"
#include "textline.h"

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

// The demo disks, made once for the test program with mkdisks from the demo manifest;
// or from the same manifest with no uninstaller (Uninstall=no), for the small drive,
// which does not hold it.
const std::string& DemoDisk1(bool uninstaller = true) {
  static TempDir folder;
  static std::string disk1[2];
  std::string& disk = disk1[uninstaller ? 1 : 0];
  if (!disk.empty()) return disk;
  // No backslash before a closing quote: the C run time would read it as a quote.
  const std::string programs = ProgramDir().substr(0, ProgramDir().size() - 1);
  std::string manifest = SourcePath("demo/lexiloom.ini");
  const std::string out = folder.path() + (uninstaller ? "DISKS" : "PLAIN");
  if (!uninstaller) {
    std::string text = ReadBytes(manifest);
    text.replace(text.find("[Product]"), 9, "[Product]\r\nUninstall=no");
    text.replace(text.find("Source=product"), 14, "Source=" + SourcePath("demo/product"));
    text.replace(text.find("ProductFile=lexiloom.product"), 28, "ProductFile=" + SourcePath("demo/lexiloom.product"));
    manifest = folder.path() + "PLAIN.INI";
    WriteBytes(manifest, text);
  }
  const std::string line = "\"" + programs + "\\mkdisks.exe\" \"" + manifest + "\" --programs \"" + programs +
                           "\" --out \"" + out + "\"" + ProgramsArchFlag();
  if (RunAndWait(line) == 0) disk = out + "\\DISK1\\";
  return disk;
}

// The files and folders that the next restart removes (PendingFileRenameOperations: a
// name, then an empty target), one a line, upper case, without the "\\??\\" prefix.
std::string RestartRemovals() {
  HKEY key;
  std::string list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return list;
  }
  DWORD size = 0;
  RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
  std::string value(size, '\0');
  if (size && RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&value[0]), &size) == ERROR_SUCCESS) {
    for (size_t at = 0; at < value.size();) {
      const size_t end = value.find('\0', at);
      std::string name = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
      const size_t target = end == std::string::npos ? value.size() : value.find('\0', end + 1);
      const bool removal = end != std::string::npos && target == end + 1;  // an empty target
      if (name.compare(0, 4, "\\??\\") == 0) name.erase(0, 4);
      if (removal && !name.empty()) list += UpperAscii(name) + "\n";
      at = target == std::string::npos ? value.size() : target + 1;
    }
  }
  RegCloseKey(key);
  return list;
}

std::string ProgramsMenu() {
  char dir[MAX_PATH];
  SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, dir);
  return std::string(dir) + "\\";
}

// Every process, with its parent and program: what was running when a robot failed.
std::string Processes() {
  std::string processes;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    processes += std::to_string(entry.th32ProcessID) + " from " + std::to_string(entry.th32ParentProcessID) + " " +
                 entry.szExeFile + "\n";
  }
  CloseHandle(snapshot);
  return processes;
}

// The standard output of a program, which is waited for (at most a minute).
std::string OutputOf(std::string commandLine) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return "";
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION process;
  const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(write);
  std::string out;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read);
  return out;
}

// The product's identity (its product file's Id=), which its versions share.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lexiloom";

// A value of the installation's entry in Add/Remove Programs ("" when there is none),
// numbers in decimal.
std::string EntryValue(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  char data[1024] = "";
  DWORD type = 0, size = sizeof data - 1;
  std::string value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
    value = type == REG_DWORD ? std::to_string(*reinterpret_cast<DWORD*>(data)) : std::string(data);
  }
  RegCloseKey(key);
  return value;
}

void SetEntryValue(const char* name, const std::string& value) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// The entry of an earlier version made before the product had an identity: keyed by
// its name of then.
constexpr char kEarlierKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lexiloom 1.5";

// The last field (a path) of the first line of `log` that holds `text`; "" for none.
std::string LastFieldOfLineWith(const std::string& log, const std::string& text) {
  const size_t at = log.find(text);
  if (at == std::string::npos) return "";
  const size_t end = log.find("\r\n", at), tab = log.rfind('\t', end);
  return log.substr(tab + 1, end - tab - 1);
}

// Plants an entry of Add/Remove Programs at `path` as these programs make it.
void PlantEntry(const char* path, const std::string& name, const std::string& version, const std::string& folder) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
  const std::string keyName = std::string(path).substr(std::string(path).find_last_of('\\') + 1);
  const std::pair<const char*, std::string> values[] = {
      {"DisplayName", name},
      {"DisplayVersion", version},
      {"InstallLocation", folder},
      {"UninstallString", "\"" + folder + "\\UNINSTAL.EXE\" \"" + keyName + "\""}};
  for (const auto& [value, text] : values) {
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
  }
  RegCloseKey(key);
}

// Whether MAIN takes the system for one with a WinHelp viewer (up to XP).
bool HasWinHelp() { return LOBYTE(LOWORD(GetVersion())) < 6; }

// The system's help program's window, looked for on the whole screen for up to `ms`:
// WinHelp's, or HTML Help's (MAIN offers the .CHM where there is no WinHelp viewer).
HWND HelpWindow(int ms) {
  for (int waited = 0; waited < ms; waited += 100, Sleep(100)) {
    if (HWND help = FindWindowA("MS_WINHELP", nullptr)) return help;
    if (HWND help = FindWindowA("HH Parent", nullptr)) return help;
  }
  return nullptr;
}

// Closes the help program and waits for its process to end, and with it its hold on the
// file (Wine's hh.exe stays after its window closes: it is ended).
void CloseHelp(HWND help) {
  DWORD id = 0;
  GetWindowThreadProcessId(help, &id);
  HANDLE viewer = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  PostMessageA(help, WM_CLOSE, 0, 0);
  if (!viewer) return;
  if (WaitForSingleObject(viewer, 5000) != WAIT_OBJECT_0) TerminateProcess(viewer, 0);
  WaitForSingleObject(viewer, 10000);
  CloseHandle(viewer);
}

bool HasEntry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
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
    for (const std::string& dir : {std::string("C:\\LXLM20"), std::string("C:\\OTHER"), staging_, group_, earlierGroup_}) {
      RemoveTree(dir);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEarlierKey);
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
  // Read once: a test may move the disks away.
  static uint64_t SectionK(const char* section) {
    static const SetupInf script = [] {
      SetupInf read;
      std::string error;
      EXPECT_TRUE(ParseSetupInf(ReadBytes(DemoDisk1() + "SETUP.INF"), &read, &error)) << error;
      return read;
    }();
    if (!script.Find(section)) return 0;
    uint64_t k = 0;
    for (const InfFile& file : script.Find(section)->files) k += (file.size + 1023) / 1024;
    return k;
  }

  static uint64_t SectionBytes(const char* section) {
    SetupInf script;
    std::string error;
    EXPECT_TRUE(ParseSetupInf(ReadBytes(DemoDisk1() + "SETUP.INF"), &script, &error)) << error;
    uint64_t bytes = 0;
    for (const InfFile& file : script.Find(section)->files) bytes += file.size;
    return bytes;
  }

  // SETUP.EXE from disk 1 under the scenario; true when the robot got through it.
  bool Runs(const std::string& scenario, bool uninstaller = true) {
    return RunsSteps(Scenario(scenario), {}, uninstaller);
  }
  // The same with the scenario's text, `prepare` registering the actions it calls.
  bool RunsSteps(const std::string& steps, const std::function<void(Robot&)>& prepare, bool uninstaller = true) {
    return RunsFrom(DemoDisk1(uninstaller), steps, prepare);
  }
  // The same from the disk 1 folder `disk` (with its backslash).
  bool RunsFrom(const std::string& disk, const std::string& steps, const std::function<void(Robot&)>& prepare = {}) {
    return RunsCommand("\"" + disk + "SETUP.EXE\"", disk, steps, prepare);
  }
  // The same with any program's command line, started in `dir`.
  bool RunsCommand(const std::string& command, const std::string& dir, const std::string& steps,
                   const std::function<void(Robot&)>& prepare = {}) {
    Robot robot;
    DefineSizes(robot);
    if (prepare) prepare(robot);
    const bool ran = robot.Load(steps) && robot.Run(command, dir);
    if (!ran) ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript();
    return ran;
  }
  // The components' sizes in K, as the scenarios name them.
  static void DefineSizes(Robot& robot) {
    robot.Define("mainsize", std::to_string(SectionK("MAIN")));
    robot.Define("dossize", std::to_string(SectionK("DOS")));
    robot.Define("bothsize", std::to_string(SectionK("MAIN") + SectionK("DOS")));
  }
  // What the product tree holds, as installed.
  std::string Product(const std::string& name) { return ReadBytes(SourcePath("demo/product/" + name)); }
  static std::string Log(const std::string& dir) { return ReadBytes(dir + "SETUP.LOG"); }

  const std::string staging_ = WindowsDir() + "\\~SETUPS";
  const std::string group_ = ProgramsMenu() + "Lexiloom 2.0";
  const std::string earlierGroup_ = ProgramsMenu() + "Lexiloom 1.5";  // an earlier version's (updates)
};

// Where Windows has no WinHelp viewer (Vista on), the help's Start menu item opens the
// .CHM installed beside the .HLP.
TEST_F(Install, ACompleteInstallationInEnglish) {
  ASSERT_TRUE(Runs("install-english"));
  for (const char* name : {"READ.ME", "LXLM.HLP", "LXLM.CHM", "INCLUDE\\LXSTR.H", "SAMPLES\\MAKEFILE"}) {
    EXPECT_EQ(Product(name), ReadBytes(std::string("C:\\LXLM20\\") + name)) << name;
  }
  EXPECT_EQ(ReadBytes(ProgramDir() + "LXLM.LIB"), ReadBytes("C:\\LXLM20\\LIB\\LXLM.LIB"));
  EXPECT_FALSE(Exists("C:\\LXLM20\\DOS"));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  std::string target, comment;
  EXPECT_TRUE(ReadShortcut(group_ + "\\Lexiloom Help.lnk", &target, &comment));
  EXPECT_EQ(HasWinHelp() ? "C:\\LXLM20\\LXLM.HLP" : "C:\\LXLM20\\LXLM.CHM", UpperAscii(target));
  EXPECT_TRUE(Exists(group_ + "\\READ ME.lnk"));
  EXPECT_TRUE(GoneWithin(staging_, 10000));  // the helper goes after MAIN

  // The installed help file opens in the system's help program, which shows its window
  // only for a file it could read (a damaged one brings its error box instead); the
  // help offer itself is YesToTheHelpOfferOpensTheInstalledHelpFile.
  Robot help;
  EXPECT_TRUE(help.Load("window MS_WINHELP\nclose\nend 0\n") &&
              help.Run("winhlp32.exe C:\\LXLM20\\LXLM.HLP", "C:\\LXLM20"))
      << help.Failure() << "\ntranscript:\n" << help.Transcript();
}

// Yes to the help offer: the system's help program comes up with the installed help
// file (it shows its window only for a file it could read): WinHelp with the .HLP, or,
// where Windows has none, HTML Help with the .CHM (its window has the file's title).
// MAIN, elevated, has the desktop's shell open it, so the window is not one of MAIN's
// tree: it is looked for on the whole screen.
TEST_F(Install, YesToTheHelpOfferOpensTheInstalledHelpFile) {
  std::string steps = Scenario("install-english");
  const std::string no = "the help file now?\npress no\n";
  ASSERT_NE(std::string::npos, steps.find(no));
  steps.replace(steps.find(no), no.size(), "the help file now?\npress yes\n");
  ASSERT_TRUE(RunsSteps(steps, {}));
  HWND help = HelpWindow(20000);
  ASSERT_TRUE(help) << "no help window";
  char name[64] = "", title[512] = "";
  GetClassNameA(help, name, sizeof name);
  GetWindowTextA(help, title, sizeof title);
  CloseHelp(help);
  EXPECT_STREQ(HasWinHelp() ? "MS_WINHELP" : "HH Parent", name);
  EXPECT_NE(std::string::npos, std::string(title).find(HasWinHelp() ? "C:\\LXLM20\\LXLM.HLP" : "Lexiloom 2.0 Help"))
      << title;
}

// One of tests/e2e's scripts that make the demo's disks with the Linux mkdisks (the
// host tree's) into `out`, waited for; false, with its log, when it failed.
bool RunsDemoScript(const char* script, const std::string& out) {
  const std::string programs = ProgramDir().substr(0, ProgramDir().size() - 1);
  if (!RunUnix("Z:\\bin\\sh \"" + UnixPath(SourcePath(std::string("tests/e2e/") + script)) + "\" \"" +
               std::string(LX_HOST_MKDISKS) + "\" \"" + UnixPath(SourcePath("demo/lexiloom.ini")) + "\" \"" +
               UnixPath(programs) + "\" \"" + UnixPath(out) + "\"" + ProgramsArchFlag())) {
    return false;
  }
  for (int waited = 0; waited < 120000 && !Exists(out + "done"); waited += 100) Sleep(100);
  const bool made = ReadBytes(out + "done") == "0\n";
  if (!made) ADD_FAILURE() << script << ":\n" << ReadBytes(out + "log.txt");
  return made;
}

// The demo disks as a user gets them from floppies: the Linux mkdisks writes the
// images, mtools reads each one back into a folder, and SETUP.EXE runs from those.
TEST_F(Install, FromTheFilesReadBackFromTheFloppyImages) {
  if (!Exists(std::string("Z:") + LX_HOST_MKDISKS)) GTEST_SKIP() << "no Linux mkdisks at " << LX_HOST_MKDISKS;
  TempDir out;
  ASSERT_TRUE(RunsDemoScript("disks-from-images.sh", out.path()));
  const std::string disk = out.path() + "FROMIMG\\DISK1\\";
  ASSERT_TRUE(Exists(out.path() + "SET\\DISK1.IMG"));
  ASSERT_EQ(ReadBytes(DemoDisk1() + "SETUP.INF"), ReadBytes(disk + "SETUP.INF"));

  ASSERT_TRUE(RunsFrom(disk, Scenario("install-english")));
  for (const char* name : {"READ.ME", "LXLM.HLP", "INCLUDE\\LXSTR.H", "SAMPLES\\MAKEFILE"}) {
    EXPECT_EQ(Product(name), ReadBytes(std::string("C:\\LXLM20\\") + name)) << name;
  }
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(GoneWithin(staging_, 10000));
}

// The demo on one CD: mkdisks's image read back (xorriso) and put in a CD drive, M:
// (a drive of Wine's of type cdrom); SETUP.EXE runs from M:\\DISK1 and the installation
// finds the other disks beside it, with no disk prompt.
TEST_F(Install, FromOneCdImageWithNoDiskPrompt) {
  if (!Exists(std::string("Z:") + LX_HOST_MKDISKS)) GTEST_SKIP() << "no Linux mkdisks at " << LX_HOST_MKDISKS;
  TempDir out;
  ASSERT_TRUE(RunsDemoScript("cd-from-iso.sh", out.path()));
  ASSERT_EQ(ReadBytes(DemoDisk1() + "SETUP.INF"), ReadBytes(out.path() + "CD\\DISK1\\SETUP.INF"));
  const std::string link = UnixPath(WindowsDir()) + "/../../dosdevices/m:";
  ASSERT_TRUE(RunUnix("Z:\\bin\\ln -sfn \"" + UnixPath(out.path() + "CD") + "\" \"" + link + "\""));
  HKEY drives;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", 0, nullptr, 0, KEY_SET_VALUE,
                                           nullptr, &drives, nullptr));
  RegSetValueExA(drives, "m:", 0, REG_SZ, reinterpret_cast<const BYTE*>("cdrom"), 6);
  for (int waited = 0; waited < 10000 && !Exists("M:\\DISK1\\SETUP.EXE"); waited += 100) Sleep(100);
  const bool ran = RunsFrom("M:\\DISK1\\", Scenario("install-english"));
  RunUnix("Z:\\bin\\rm -f \"" + link + "\"");
  RegDeleteValueA(drives, "m:");
  RegCloseKey(drives);
  ASSERT_TRUE(ran);
  for (const char* name : {"READ.ME", "LXLM.HLP", "INCLUDE\\LXSTR.H", "SAMPLES\\MAKEFILE"}) {
    EXPECT_EQ(Product(name), ReadBytes(std::string("C:\\LXLM20\\") + name)) << name;
  }
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(GoneWithin(staging_, 10000));
}

// What the single download's /extract says once the disks are in `disks`, and ends.
std::string Extracted(const std::string& disks) {
  return "box Lexiloom 2.0 | information | ok/ok | none | The disks of Lexiloom 2.0 are in " + disks +
         " (DISK1, DISK2, ...). When a repair or a change of the installation asks for disk 1, give " + disks +
         "\\DISK1.\npress ok\nend 0\n";
}

// The folders the single download unpacks into (~LXDL and hexadecimal digits, in the
// Windows directory), and those a test planted there.
std::vector<std::string> DownloadFolders() {
  std::vector<std::string> found;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((WindowsDir() + "\\~LXDL*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do found.push_back(entry.cFileName);
  while (FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

// The single download (mkdisks --exe): run from a download folder where a page saved
// DLLs of system DLLs' names, it loads none of them, unpacks the set where only
// administrators may change it, installs with no disk prompt (every disk beside the
// others), waits for the installation, and leaves no unpacked disk behind.
TEST_F(Install, FromTheSingleDownload) {
  if (!Exists(std::string("Z:") + LX_HOST_MKDISKS)) GTEST_SKIP() << "no Linux mkdisks at " << LX_HOST_MKDISKS;
  TempDir out;
  ASSERT_TRUE(RunsDemoScript("download.sh", out.path()));
  const std::string folder = out.path() + "DL\\";
  const std::string marker = ReadBytes(ProgramDir() + "LXMARKER.DLL");
  for (const char* planted : {"version.dll", "dwmapi.dll", "uxtheme.dll", "cryptbase.dll", "userenv.dll"}) {
    WriteBytes(folder + planted, marker);
  }
  DeleteFileA("C:\\LXMARKER.TXT");
  ASSERT_TRUE(RunsCommand("\"" + folder + "LEXILOOM.EXE\"", folder, Scenario("install-english")));
  for (const char* name : {"READ.ME", "LXLM.HLP", "LXLM.CHM", "INCLUDE\\LXSTR.H", "SAMPLES\\MAKEFILE"}) {
    EXPECT_EQ(Product(name), ReadBytes(std::string("C:\\LXLM20\\") + name)) << name;
  }
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_FALSE(Exists("C:\\LXMARKER.TXT")) << ReadBytes("C:\\LXMARKER.TXT");
  EXPECT_NE(std::string::npos, EntryValue("InstallSource").find("\\~LXDL")) << EntryValue("InstallSource");
  EXPECT_EQ(std::vector<std::string>{}, DownloadFolders());
  EXPECT_TRUE(GoneWithin(staging_, 10000));

  // For a later repair, the download gives its disks into a new folder, as made; a
  // folder that exists already is never taken.
  // /extract says where the disks went, refuses a folder that exists in words, and
  // alone says how it is used.
  const std::string disks = out.path() + "DISKS";
  ASSERT_TRUE(RunsCommand("\"" + folder + "LEXILOOM.EXE\" /extract \"" + disks + "\"", folder, Extracted(disks)));
  for (const char* name : {"DISK1\\SETUP.INF", "DISK1\\SETUP.EXE", "DISK2\\LXLM.HL_", "DISK2\\INCLUDE\\LXLM.H_"}) {
    EXPECT_EQ(ReadBytes(out.path() + "SET\\" + name), ReadBytes(disks + "\\" + name)) << name;
  }
  EXPECT_TRUE(RunsCommand("\"" + folder + "LEXILOOM.EXE\" /extract \"" + disks + "\"", folder,
                          "box Lexiloom 2.0 | stop | ok/ok | none | " + disks + " exists already: Setup unpacks its "
                          "disks only into a new folder, which it makes. Give the name of a folder that does not "
                          "exist yet.\npress ok\nend 1\n"));
  EXPECT_TRUE(RunsCommand("\"" + folder + "LEXILOOM.EXE\" /extract", folder,
                          "box Lexiloom 2.0 | information | ok/ok | none | To unpack the disks of Lexiloom 2.0 into a "
                          "new folder, for a repair or a change of the installation later, start this program as:{n}"
                          "LEXILOOM.EXE /extract FOLDER\npress ok\nend 1\n"));
  SetLanguage("FRA");
  EXPECT_TRUE(RunsCommand("\"" + folder + "LEXILOOM.EXE\" /extract \"" + disks + "\"", folder,
                          "box Lexiloom 2.0 | stop | ok/ok | none | " + disks + " existe d\xC3\xA9j\xC3\xA0 : "
                          "l'installation ne d\xC3\xA9" "compresse ses disques que dans un nouveau dossier, qu'elle "
                          "cr\xC3\xA9" "e. Indiquez le nom d'un dossier qui n'existe pas encore.\npress ok\nend 1\n"));
  SetLanguage("ENU");
  EXPECT_EQ(std::vector<std::string>{}, DownloadFolders());
}

// A download cut short or changed on the way runs nothing and says so: no SETUP, no
// folder unpacked.
TEST_F(Install, ADamagedDownloadRunsNothing) {
  if (!Exists(std::string("Z:") + LX_HOST_MKDISKS)) GTEST_SKIP() << "no Linux mkdisks at " << LX_HOST_MKDISKS;
  TempDir out;
  ASSERT_TRUE(RunsDemoScript("download.sh", out.path()));
  const std::string whole = ReadBytes(out.path() + "DL\\LEXILOOM.EXE");
  std::string changed = whole;
  changed[whole.size() - 5000] ^= 0x20;  // a byte of the disks' files
  const std::string says =
      "box Lexiloom 2.0 | stop | ok/ok | none | This setup program is damaged or incomplete: nothing was "
      "installed.{n}Download it again.\npress ok\nend 1\n";
  for (const std::string& damaged : {whole.substr(0, whole.size() - 4096), changed}) {
    const std::string path = out.path() + "DL\\DAMAGED.EXE";
    WriteBytes(path, damaged);
    EXPECT_TRUE(RunsCommand("\"" + path + "\"", out.path() + "DL\\", says));
    EXPECT_EQ(std::vector<std::string>{}, DownloadFolders());
    EXPECT_FALSE(Exists("C:\\LXLM20"));
  }
}

// The single download attacked by a user of the same computer.
class Download : public Install {
 protected:
  void SetUp() override {
    Install::SetUp();
    if (!Exists(std::string("Z:") + LX_HOST_MKDISKS)) GTEST_SKIP() << "no Linux mkdisks at " << LX_HOST_MKDISKS;
    ASSERT_TRUE(RunsDemoScript("download.sh", out_.path()));
    exe_ = out_.path() + "DL\\LEXILOOM.EXE";
  }

  // The download's program followed by another set, DISK1\SETUP.EXE alone (`setup`), and
  // a trailer computed for it: what a user who can rename in the download's folder
  // would put at its name.
  std::string Forged(const std::string& setup) const {
    const std::string genuine = ReadBytes(exe_);
    SetTrailer trailer;
    EXPECT_TRUE(ReadSetTrailer(reinterpret_cast<const unsigned char*>(genuine.data()) + genuine.size() - kSetTrailer,
                               &trailer));
    const std::string name = "DISK1\\SETUP.EXE";
    unsigned char head[kSetEntryHead];
    WriteSetEntryHead({static_cast<uint32_t>(name.size()), setup.size()}, head);
    std::string part = std::string(reinterpret_cast<char*>(head), kSetEntryHead) + name + setup;
    part.append((8 - part.size() % 8) % 8, '\0');
    unsigned char tail[kSetTrailer];
    WriteSetTrailer(SetValuesOf(part.data(), part.size()), tail);
    return genuine.substr(0, genuine.size() - kSetTrailer - trailer.partSize) + part +
           std::string(reinterpret_cast<char*>(tail), kSetTrailer);
  }

  // `command` started suspended; `before` runs before it goes on; its boxes answered OK
  // until it ends. Their texts, and its exit code in `code`.
  static std::vector<std::string> RunTelling(const std::string& command, const std::function<void()>& before,
                                             DWORD* code) {
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    std::string line = command;
    std::vector<std::string> told;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &start,
                        &process)) {
      ADD_FAILURE() << command << " cannot start";
      return told;
    }
    if (before) before();
    ResumeThread(process.hThread);
    std::vector<HWND> answered;
    for (DWORD waited = 0; WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT; waited += 20) {
      if (waited > 60000) {
        ADD_FAILURE() << command << " did not end";
        TerminateProcess(process.hProcess, 1);
        break;
      }
      for (HWND box : BoxesOf(process.dwProcessId)) {
        if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
        answered.push_back(box);
        char text[2048] = "";
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        told.push_back(text);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
    }
    GetExitCodeProcess(process.hProcess, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return told;
  }

  TempDir out_;
  std::string exe_;
};

const char kDamaged[] = "This setup program is damaged or incomplete: nothing was installed.\nDownload it again.";

// Renamed away once it runs (Windows allows it), with the same program followed by
// another set at its name: the running download takes only the bytes its own image was
// sealed with, so the forged set runs nothing, and is not left behind.
TEST_F(Download, ItsFileSwappedOnceItRunsRunsNothingElse) {
  const std::string forged = Forged(ReadBytes(ProgramDir() + "cmdprobe.exe"));
  DWORD code = 0;
  const std::vector<std::string> told = RunTelling("\"" + exe_ + "\"", [&] {
    ASSERT_TRUE(MoveFileA(exe_.c_str(), (exe_ + ".RUNNING").c_str())) << GetLastError();
    ASSERT_TRUE(WriteBytes(exe_, forged));
  }, &code);
  EXPECT_EQ(std::vector<std::string>{kDamaged}, told);
  EXPECT_EQ(1u, code);
  EXPECT_EQ(std::vector<std::string>{}, DownloadFolders());
  // The genuine one, back at its name, installs.
  ASSERT_TRUE(DeleteFileA(exe_.c_str()));
  ASSERT_TRUE(MoveFileA((exe_ + ".RUNNING").c_str(), exe_.c_str()));
  ASSERT_TRUE(RunsCommand("\"" + exe_ + "\"", out_.path(), Scenario("install-english")));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
}

// /extract DIR with DIR swapped for a link to another folder as soon as its first file
// is in (natively: Wine would refuse a Win32 rename of the folder the download holds):
// every file is made through the handle of the folder that was made, so nothing reaches
// the other folder, and the disks are whole in the one moved away. Above DIR, a folder
// everybody may change (mode 0777 under Wine) is refused.
TEST_F(Download, ExtractWritesNothingThroughALink) {
  const std::string outside = out_.path() + "OUTSIDE", disks = out_.path() + "DISKS", moved = disks + "-MOVED";
  ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
  ASSERT_TRUE(RunUnix("Z:\\bin\\ln -s \"" + UnixPath(outside) + "\" \"" + UnixPath(out_.path() + "LINK") + "\""));
  const std::string swap = out_.path() + "SWAP.PL";
  ASSERT_TRUE(WriteBytes(swap, "my $t = time; until (-e $ARGV[0] or time - $t > 60) {}\n"
                               "rename $ARGV[1], $ARGV[2]; rename $ARGV[3], $ARGV[1];\n"));
  const std::string unix = UnixPath(out_.path()) + "/";  // of folders there, made or not
  ASSERT_TRUE(RunUnix("Z:\\usr\\bin\\perl \"" + unix + "SWAP.PL\" \"" + unix + "DISKS/DISK1/SETUP.EXE\" \"" + unix +
                      "DISKS\" \"" + unix + "DISKS-MOVED\" \"" + unix + "LINK\""));
  DWORD code = 0;
  EXPECT_EQ(std::vector<std::string>{"The disks of Lexiloom 2.0 are in " + disks + " (DISK1, DISK2, ...). When a "
                                     "repair or a change of the installation asks for disk 1, give " + disks + "\\DISK1."},
            RunTelling("\"" + exe_ + "\" /extract \"" + disks + "\"", {}, &code));
  EXPECT_EQ(0u, code);
  for (int waited = 0; waited < 5000 && !Exists(moved); waited += 50) Sleep(50);
  ASSERT_TRUE(Exists(moved)) << "the folder was not swapped";
  std::vector<std::string> reached;
  ForEachEntry(outside + "\\", [&](const WIN32_FIND_DATAA& entry) { reached.push_back(entry.cFileName); });
  EXPECT_EQ(std::vector<std::string>{}, reached);
  for (const char* name : {"DISK1\\SETUP.INF", "DISK1\\SETUP.EXE", "DISK2\\INCLUDE\\LXLM.H_"}) {
    EXPECT_TRUE(ReadBytes(out_.path() + "SET\\" + name) == ReadBytes(moved + "\\" + name)) << name;
  }

  const std::string open = out_.path() + "OPEN";
  ASSERT_TRUE(CreateDirectoryA(open.c_str(), nullptr));
  ASSERT_TRUE(RunUnix("Z:\\bin\\chmod 777 \"" + UnixPath(open) + "\""));
  EXPECT_EQ(std::vector<std::string>{"Other users of this computer can remove or rename folders in " + open +
                                     ": Setup unpacks nothing there. Choose a folder that only administrators can "
                                     "change."},
            RunTelling("\"" + exe_ + "\" /extract \"" + open + "\\DISKS\"", {}, &code));
  EXPECT_EQ(1u, code);
  EXPECT_FALSE(Exists(open + "\\DISKS"));
}

// A download killed as it unpacks leaves its folder; the next run removes it, and no
// number of folders left at the names downloads used stops a run.
TEST_F(Download, AKilledRunsFolderGoesAtTheNextRunAndLeftoversStopNone) {
  const FaultRun killed = RunAnsweringYes("\"" + exe_ + "\"", out_.path(), FaultMode::KillAfter, 3,
                                          out_.path() + "REPORT.TXT");
  ASSERT_EQ(kFaultKillCode, killed.exitCode);
  ASSERT_EQ(1u, DownloadFolders().size());
  for (int n = 1; n < 1000; ++n) {
    ASSERT_TRUE(CreateDirectoryA((WindowsDir() + "\\~LXDL" + std::to_string(n)).c_str(), nullptr)) << n;
  }
  ASSERT_TRUE(RunsCommand("\"" + exe_ + "\"", out_.path(), Scenario("install-english")));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_EQ(std::vector<std::string>{}, DownloadFolders());
}

// The demo from one floppy drive, as a user with one drive installs it: A: holds disk 1,
// and at the disk prompt the robot's disk step puts disk 2 in the same drive.
TEST_F(Install, FromOneDriveWithTheDiskChangedAtThePrompt) {
  // The set's folder: disk 1's without its DISK1 and backslash.
  const std::string disks = DemoDisk1().substr(0, DemoDisk1().size() - 6);
  const std::string link = UnixPath(WindowsDir()) + "/../../dosdevices/a:";
  ASSERT_TRUE(RunUnix("Z:\\bin\\ln -sfn \"" + UnixPath(disks + "DISK1") + "\" \"" + link + "\""));
  for (int waited = 0; waited < 10000 && !Exists("A:\\SETUP.EXE"); waited += 100) Sleep(100);
  std::string steps = Scenario("install-english");
  const std::string icons = "box Lexiloom 2.0 | question | yesno/yes | owned | Do you wish to install";
  ASSERT_NE(std::string::npos, steps.find(icons));
  steps.insert(steps.find(icons), "dialog 312\ndisk A: " + disks + "DISK2\npress retry\n");
  const bool ran = RunsFrom("A:\\", steps);
  RunUnix("Z:\\bin\\rm -f \"" + link + "\"");
  ASSERT_TRUE(ran);
  for (const char* name : {"READ.ME", "LXLM.HLP", "INCLUDE\\LXSTR.H", "SAMPLES\\MAKEFILE"}) {
    EXPECT_EQ(Product(name), ReadBytes(std::string("C:\\LXLM20\\") + name)) << name;
  }
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
}

struct DialogSearch {
  int id;
  HWND found;
};

BOOL CALLBACK TakeDialogWith(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  if (IsWindowVisible(window) && GetDlgItem(window, search->id)) search->found = window;
  return !search->found;
}

// The shown top-level window that holds control `id` (a dialog of the tree), or none.
HWND ShownDialogWith(int id) {
  DialogSearch search = {id, nullptr};
  EnumWindows(&TakeDialogWith, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Squares of 24 x 24 pixels, on a grid over the screen, that are wholly of the dialog's
// face colour (the commonest inside it) and lie outside `dialog`: a piece of a dialog
// background erased over the engine's painting (no letter of the logo texts fills one).
int GreySquaresOutside(const RECT& dialog) {
  constexpr int kSide = 24;
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const std::vector<DWORD> pixels = ScreenPixels(screen);
  std::map<DWORD, int> inside;
  for (int y = std::max(0L, dialog.top); y < std::min(screen.bottom, dialog.bottom); ++y) {
    for (int x = std::max(0L, dialog.left); x < std::min(screen.right, dialog.right); ++x) {
      ++inside[pixels[y * screen.right + x]];
    }
  }
  DWORD grey = 0;
  int most = 0;
  for (const auto& [colour, count] : inside) {
    if (count > most) most = count, grey = colour;
  }
  int squares = 0;
  for (int top = 0; top + kSide <= screen.bottom; top += kSide) {
    for (int left = 0; left + kSide <= screen.right; left += kSide) {
      const RECT square = {left, top, left + kSide, top + kSide};
      RECT overlap;
      if (IntersectRect(&overlap, &square, &dialog)) continue;
      bool whole = true;
      for (int y = top; y < top + kSide && whole; ++y) {
        for (int x = left; x < left + kSide && whole; ++x) whole = pixels[y * screen.right + x] == grey;
      }
      squares += whole;
    }
  }
  return squares;
}

// While each of MAIN's dialogs is up, the screen around it shows only the engine's
// background and logo texts (the main window's own grey once covered the title).
TEST_F(Install, AroundEachDialogTheScreenIsTheEnginesPainting) {
  std::map<int, int> grey;  // by the dialog's control
  // Looked at for a while from the moment the dialog shows (the erasing came moments
  // after it): the most grey seen counts.
  auto look = [&](int id) {
    int most = 0;
    for (int sample = 0; sample < 15; ++sample, Sleep(100)) {
      RECT dialog;
      const HWND window = ShownDialogWith(id);
      most = std::max(most, window && GetWindowRect(window, &dialog) ? GreySquaresOutside(dialog) : -1000);
    }
    grey[id] = most;
  };
  std::string steps = Scenario("install-english");
  for (const char* dialog : {"dialog 106\n", "dialog 118\n"}) {
    const size_t at = steps.find(dialog);
    ASSERT_NE(std::string::npos, at) << dialog;
    steps.insert(at + std::strlen(dialog), std::string("call look") + (dialog + 7));
  }
  ASSERT_TRUE(RunsSteps(steps, [&](Robot& robot) {
    robot.OnCall("look106", [&] { look(106); });
    robot.OnCall("look118", [&] { look(118); });
  }));
  EXPECT_EQ((std::map<int, int>{{106, 0}, {118, 0}}), grey);
}

TEST_F(Install, ACompleteInstallationInFrench) {
  SetLanguage("FRA");
  ASSERT_TRUE(Runs("install-french"));
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(Exists(group_ + "\\Aide Lexiloom.lnk"));
  EXPECT_TRUE(Exists(group_ + "\\LISEZ MOI.lnk"));
  EXPECT_EQ("1036", EntryValue("Language"));  // the LCID, as Windows reads it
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

  HWND help = HelpWindow(20000);
  ASSERT_TRUE(help) << "the help program shows the file";
  DWORD process = 0;
  GetWindowThreadProcessId(help, &process);
  PROCESSENTRY32 parent = ProcessEntry(ProcessEntry(process).th32ParentProcessID);
  CloseHelp(help);
  EXPECT_STREQ("explorer.exe", CharLowerA(parent.szExeFile));
}

TEST_F(Install, ASelectionTooLargeForTheDriveIsRefusedThenMadeToFit) {
  if (!HasSmallDrive()) GTEST_SKIP() << "no small drive S: (needs root)";
  FillSmallDrive(SectionK("MAIN") + 3);  // less than both components, more than DOS
  ASSERT_TRUE(Runs("small-drive", false));
  EXPECT_EQ(Product("DOS\\LXDOS.H"), ReadBytes("S:\\LX\\DOS\\LXDOS.H"));
  EXPECT_FALSE(Exists("S:\\LX\\READ.ME"));
  EXPECT_NE(std::string::npos, Log("S:\\LX\\").find("RESULT\tCOMPLETE"));
}

TEST_F(Install, ADriveThatFillsUpDuringTheCopyLeavesTheDestinationAsItWas) {
  if (!HasSmallDrive()) GTEST_SKIP() << "no small drive S: (needs root)";
  FillSmallDrive(SectionK("MAIN") + 1);  // room enough by the count, not by the clusters
  ASSERT_TRUE(Runs("incomplete", false));
  // Only the log, in the folder that holds it.
  std::vector<std::string> left;
  ForEachEntry("S:\\LX\\", [&](const WIN32_FIND_DATAA& entry) { left.push_back(entry.cFileName); });
  EXPECT_EQ(std::vector<std::string>{"SETUP.LOG"}, left);
  EXPECT_NE(std::string::npos, Log("S:\\LX\\").find("RESULT\tFAILED"));
  EXPECT_FALSE(Exists(group_));
  EXPECT_TRUE(GoneWithin(staging_, 10000));  // the helper goes after MAIN
}

// The uninstall, started as Add/Remove Programs starts it: Wine's own client,
// "uninstaller --remove KEY", runs the entry's UninstallString; the robot answers.
class Uninstall : public Install {
 protected:
  // Everything an installation can touch: the destination's tree, the Start menu's
  // Programs folder, and the entry.
  FileListing Drive() {
    FileListing listing;
    for (const std::string& dir : {std::string("C:\\"), ProgramsMenu()}) {
      ForEachEntry(dir, [&](const WIN32_FIND_DATAA& found) {
        const std::string name = found.cFileName;
        if (dir == "C:\\" && name != "LXLM20" && name != "OTHER") return;
        std::function<void(const std::string&, const std::string&)> take = [&](const std::string& path,
                                                                                  const std::string& shown) {
          const DWORD attributes = GetFileAttributesA(path.c_str());
          if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            listing[shown + "\\"] = "folder";
            ForEachEntry(path + "\\", [&](const WIN32_FIND_DATAA& inner) {
              take(path + "\\" + inner.cFileName, shown + "\\" + inner.cFileName);
            });
          } else {
            listing[shown] = ReadBytes(path);
          }
        };
        take(dir + name, dir + name);
      });
    }
    if (HasEntry()) listing["entry"] = EntryValue("UninstallString");
    return listing;
  }
  // "uninstaller --remove" under the scenario `steps`; true when the robot got through.
  bool Removes(const std::string& steps) {
    Robot robot;
    const bool ran = robot.Load("timeout 60\n" + steps) &&
                     robot.Run("uninstaller.exe --remove \"Lexiloom\"", "C:\\");
    if (!ran) {
      ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript() << "\nprocesses:\n" << Processes();
    }
    return ran;
  }
  static std::string Question() {
    return "box Uninstall | question | yesno/no | none | Remove Lexiloom 2.0 and all of its components?\n";
  }
  static std::string Removed(const std::string& more = "") {
    return "box Uninstall | information | ok | none | Lexiloom 2.0 was removed from this computer." + more +
           "\npress ok\n";
  }
};

TEST_F(Uninstall, TheInstallationIsListedAndRemovedWhole) {
  const FileListing before = Drive();
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  EXPECT_EQ("Lexiloom 2.0", EntryValue("DisplayName"));
  EXPECT_EQ("2.0", EntryValue("DisplayVersion"));
  EXPECT_EQ("Lexiloom Software", EntryValue("Publisher"));
  EXPECT_EQ("C:\\LXLM20", EntryValue("InstallLocation"));
  EXPECT_EQ("\"C:\\LXLM20\\UNINSTAL.EXE\" \"Lexiloom\"", EntryValue("UninstallString"));
  EXPECT_EQ("0", EntryValue("NoModify"));
  EXPECT_EQ("\"C:\\LXLM20\\UNINSTAL.EXE\" /repair \"Lexiloom\"", EntryValue("ModifyPath"));
  EXPECT_EQ(UpperAscii(DemoDisk1().substr(0, DemoDisk1().size() - 1)), UpperAscii(EntryValue("InstallSource")));
  EXPECT_EQ("1", EntryValue("NoRepair"));
  EXPECT_EQ("1033", EntryValue("Language"));
  EXPECT_EQ(group_, EntryValue("StartMenuGroup"));
  EXPECT_EQ(8u, EntryValue("InstallDate").size());
  // What it takes: the sections' files and the engine it keeps for its repairs.
  const uint64_t kept = ReadBytes(ProgramDir() + "INSTENG.DLL").size() + ReadBytes(DemoDisk1() + "SETUP.INF").size();
  EXPECT_EQ(std::to_string((SectionBytes("MAIN") + SectionBytes("Uninstall") + kept + 1023) / 1024),
            EntryValue("EstimatedSize"));
  EXPECT_EQ(ReadBytes(ProgramDir() + "UNINSTAL.EXE"), ReadBytes("C:\\LXLM20\\UNINSTAL.EXE"));
  const std::string log = Log("C:\\LXLM20\\");
  EXPECT_NE(std::string::npos, log.find("FOLDER\tC:\\LXLM20\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("GROUP\t" + group_ + "\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("\t" + group_ + "\\READ ME.lnk\r\n")) << log;
  EXPECT_NE(std::string::npos, OutputOf("uninstaller.exe --list").find("Lexiloom 2.0")) << "Wine's client lists it";

  // A file its user made read-only, unchanged, goes with the rest.
  ASSERT_TRUE(SetFileAttributesA("C:\\LXLM20\\INCLUDE\\LXLM.H", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(Removes(Question() + "press yes\n" + Removed() + "end 0\n"));
  EXPECT_TRUE(GoneWithin("C:\\LXLM20", 10000));
  EXPECT_EQ("", ListingDifferences(before, Drive()));
  // The uninstaller's copy (and the clean-up helper's) cannot delete itself while it
  // runs: what stays in ~LXCLEAN goes at the next restart, and the folder after it.
  const std::string clean = WindowsDir() + "\\~LXCLEAN";
  std::string pending, left;
  for (int waited = 0; waited < 10000; waited += 100, Sleep(100)) {
    pending = RestartRemovals();
    left.clear();
    ForEachEntry(clean + "\\", [&](const WIN32_FIND_DATAA& found) {
      if (pending.find(UpperAscii(clean + "\\" + found.cFileName) + "\n") == std::string::npos) left += found.cFileName;
    });
    if (left.empty() && pending.find(UpperAscii(clean) + "\n") != std::string::npos) break;
  }
  EXPECT_EQ("", left) << "not to be removed at the restart:\n" << pending;
  EXPECT_NE(std::string::npos, pending.find(UpperAscii(clean) + "\n")) << pending;
}

TEST_F(Uninstall, NoAtTheQuestionChangesNothing) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const FileListing installed = Drive();
  ASSERT_TRUE(Removes(Question() + "press no\nend 0\n"));
  EXPECT_EQ("", ListingDifferences(installed, Drive()));
}

// A file the user changed is kept and named; one in use is named and the rest goes,
// the entry staying for a second run, which then removes it.
TEST_F(Uninstall, AChangedFileIsKeptAndAFileInUseIsReported) {
  const FileListing before = Drive();
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  WriteBytes("C:\\LXLM20\\READ.ME", "my own notes");
  HANDLE open = CreateFileA("C:\\LXLM20\\LXLM.HLP", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, open);
  const bool first = Removes(Question() + "press yes\n" +
                             "box Uninstall | exclamation | ok | none | Lexiloom 2.0 was not removed completely. "
                             "Close the programs that use the files below, then run the uninstall again.{n}{n}"
                             "These files could not be removed:{n}C:\\LXLM20\\LXLM.HLP{n}{n}"
                             "These files were changed after the installation and were kept:{n}C:\\LXLM20\\READ.ME\n"
                             "press ok\nend 0\n");
  CloseHandle(open);
  ASSERT_TRUE(first);
  EXPECT_FALSE(Exists("C:\\LXLM20\\INCLUDE\\LXSTR.H"));
  EXPECT_TRUE(Exists("C:\\LXLM20\\UNINSTAL.EXE"));
  EXPECT_TRUE(HasEntry());
  ASSERT_TRUE(Removes(Question() + "press yes\n" +
                      Removed("{n}{n}These files were changed after the installation and were kept:{n}"
                              "C:\\LXLM20\\READ.ME") +
                      "end 0\n"));
  EXPECT_EQ("my own notes", ReadBytes("C:\\LXLM20\\READ.ME"));
  FileListing expected = before;
  expected["C:\\LXLM20\\"] = "folder";
  expected["C:\\LXLM20\\READ.ME"] = "my own notes";
  EXPECT_EQ("", ListingDifferences(expected, Drive()));
}

// Installed twice, the main files and then the DOS version: one uninstall removes both.
// A setup killed over the installation (the same version again, its uninstaller put in
// place, the earlier one set aside, as it keeps its engine) leaves its journal and a
// backup there.
// The uninstall undoes that run first, with the kept engine, then removes the
// installation whole but for the user's file; before, the journal and what it held
// stayed for good.
TEST_F(Uninstall, ASetupKilledOverTheInstallationIsUndoneFirstAndNothingOfItStays) {
  const FileListing before = Drive();
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  WriteBytes("C:\\LXLM20\\READ.ME", "my own notes");
  ASSERT_EQ(static_cast<int>(kFaultKillCode),
            RunAndWait("\"" + ProgramDir() + "enginedriver.exe\" kill-at MoveFileA 3 install " + DemoDisk1() +
                       " C:\\LXLM20\\ MAIN"));
  ASSERT_TRUE(Exists("C:\\LXLM20\\~SETUP.JNL"));
  ASSERT_TRUE(Removes(Question() + "press yes\n" +
                      Removed("{n}{n}These files were changed after the installation and were kept:{n}"
                              "C:\\LXLM20\\READ.ME") +
                      "end 0\n"));
  FileListing expected = before;
  expected["C:\\LXLM20\\"] = "folder";
  expected["C:\\LXLM20\\READ.ME"] = "my own notes";
  EXPECT_EQ("", ListingDifferences(expected, Drive()));
  EXPECT_FALSE(HasEntry());
}

TEST_F(Uninstall, TwoInstallationsIntoOneFolderGoWithOneUninstall) {
  const FileListing before = Drive();
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  ASSERT_TRUE(Runs("dos-only"));
  if (HWND help = HelpWindow(20000)) CloseHelp(help);
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  ASSERT_TRUE(Exists("C:\\LXLM20\\DOS\\READ.ME"));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("EARLIER\r\n"));
  ASSERT_TRUE(Removes(Question() + "press yes\n" + Removed() + "end 0\n"));
  EXPECT_TRUE(GoneWithin("C:\\LXLM20", 10000));
  EXPECT_EQ("", ListingDifferences(before, Drive()));
}

// A log changed to name another folder's file (with its true size and CRC), another
// folder, a shortcut outside the group and another product's group and shortcut: none
// of them is touched.
TEST_F(Uninstall, ALogThatNamesFilesOutsideRemovesNothingOutside) {
  CreateDirectoryA("C:\\OTHER", nullptr);
  const std::string victim = "not the product's";
  WriteBytes("C:\\OTHER\\VICTIM.TXT", victim);
  WriteBytes(ProgramsMenu() + "VICTIM.lnk", victim);
  const std::string other = ProgramsMenu() + "Other Product";
  CreateDirectoryA(other.c_str(), nullptr);
  WriteBytes(other + "\\OTHER.lnk", victim);
  const FileListing before = Drive();
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", Crc32(victim));
  // File lines of the log's own form, with the victim's true SHA-256 (and no time).
  const std::string fields = std::to_string(victim.size()) + "\t" + crc + "\t";
  const std::string hashed = fields + Sha256Hex(victim) + "\t-\t";
  std::string log = Log("C:\\LXLM20\\");
  log.insert(log.find("RESULT\t"), "COPIED\t" + hashed + "C:\\OTHER\\VICTIM.TXT\r\nCOPIED\t" + hashed +
                                       "C:\\LXLM20\\..\\OTHER\\VICTIM.TXT\r\nSHORTCUT\t" + fields + ProgramsMenu() +
                                       "VICTIM.lnk\r\nSHORTCUT\t" + fields + other + "\\OTHER.lnk\r\nFOLDER\tC:\\OTHER\r\nGROUP\t" + other +
                                       "\r\nGROUP\t" + ProgramsMenu().substr(0, ProgramsMenu().size() - 1) + "\r\n");
  WriteBytes("C:\\LXLM20\\SETUP.LOG", log);
  ASSERT_TRUE(Removes(Question() + "press yes\n" + Removed() + "end 0\n"));
  EXPECT_EQ(victim, ReadBytes("C:\\OTHER\\VICTIM.TXT"));
  EXPECT_EQ(victim, ReadBytes(ProgramsMenu() + "VICTIM.lnk"));
  EXPECT_TRUE(GoneWithin("C:\\LXLM20", 10000));
  EXPECT_EQ("", ListingDifferences(before, Drive()));
  EXPECT_EQ(victim, ReadBytes(other + "\\OTHER.lnk"));
  DeleteFileA((ProgramsMenu() + "VICTIM.lnk").c_str());
  RemoveTree(other);
}

// The destination's INCLUDE made a link to another folder that holds the same files:
// nothing is removed through it; those files are kept and named.
TEST_F(Uninstall, NothingIsRemovedThroughALink) {
  CreateDirectoryA("C:\\OTHER", nullptr);
  CreateDirectoryA("C:\\OTHER\\INC", nullptr);
  const char* const headers[] = {"LXLM.H", "LXSTR.H", "LXLIST.H"};
  for (const char* name : headers) WriteBytes(std::string("C:\\OTHER\\INC\\") + name, Product(std::string("INCLUDE\\") + name));
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  RemoveTree("C:\\LXLM20\\INCLUDE");
  ASSERT_TRUE(MakeLink("C:\\LXLM20\\INCLUDE", "C:\\OTHER\\INC\\"));
  std::string kept;
  for (const char* name : headers) kept += std::string("{n}C:\\LXLM20\\INCLUDE\\") + name;
  const bool ran =
      Removes(Question() + "press yes\n" +
              Removed("{n}{n}These files were changed after the installation and were kept:" + kept) + "end 0\n");
  RemoveLink("C:\\LXLM20\\INCLUDE");
  ASSERT_TRUE(ran);
  for (const char* name : headers) {
    EXPECT_EQ(Product(std::string("INCLUDE\\") + name), ReadBytes(std::string("C:\\OTHER\\INC\\") + name)) << name;
  }
  EXPECT_FALSE(Exists("C:\\LXLM20\\READ.ME"));
  EXPECT_FALSE(HasEntry());
}

// The Start-menu group swapped for a link to a folder holding the same shortcuts: they
// are kept there, not removed through the link.
TEST_F(Uninstall, NoShortcutIsRemovedThroughALinkedGroup) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const char* const shortcuts[] = {"Lexiloom Help.lnk", "READ ME.lnk"};
  CreateDirectoryA("C:\\OTHER", nullptr);
  for (const char* name : shortcuts) WriteBytes(std::string("C:\\OTHER\\") + name, ReadBytes(group_ + "\\" + name));
  RemoveTree(group_);
  ASSERT_TRUE(MakeLink(group_, "C:\\OTHER\\"));
  std::string kept;
  for (const char* name : shortcuts) kept += "{n}" + group_ + "\\" + name;
  const bool ran =
      Removes(Question() + "press yes\n" +
              Removed("{n}{n}These files were changed after the installation and were kept:" + kept) + "end 0\n");
  RemoveLink(group_);
  ASSERT_TRUE(ran);
  for (const char* name : shortcuts) EXPECT_TRUE(Exists(std::string("C:\\OTHER\\") + name)) << name;
  EXPECT_FALSE(Exists("C:\\LXLM20\\READ.ME"));
}

// A user makes the destination before the administrator installs and puts a program
// there as UNINSTAL.EXE, dated 2030: the engine never keeps the uninstaller as newer, so
// the entry runs the disk's.
TEST_F(Uninstall, APlantedNewerUninstallerIsReplacedByTheDisks) {
  CreateDirectoryA("C:\\LXLM20", nullptr);
  WriteBytes("C:\\LXLM20\\UNINSTAL.EXE", "a user's program");
  ASSERT_TRUE(SetWriteTime("C:\\LXLM20\\UNINSTAL.EXE", WriteTime("C:\\LXLM20") + 3650 * kFileTimeDay));
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  EXPECT_EQ(ReadBytes(ProgramDir() + "UNINSTAL.EXE"), ReadBytes("C:\\LXLM20\\UNINSTAL.EXE"));
  EXPECT_EQ("\"C:\\LXLM20\\UNINSTAL.EXE\" \"Lexiloom\"", EntryValue("UninstallString"));
  EXPECT_EQ(std::string::npos, Log("C:\\LXLM20\\").find("KEPTNEWER"));
}

// An installation folder that others can change (mode 0777 under Wine: "Everyone:
// Modify") is no place for the elevated uninstaller to act: it says so and removes
// nothing.
TEST_F(Uninstall, AnInstallationFolderOthersCanChangeIsLeftAlone) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  if (!SetFolderMode("C:\\LXLM20", "0777")) GTEST_SKIP() << "no Unix modes here";
  const FileListing installed = Drive();
  const bool ran = Removes(Question() + "press yes\n" +
                           "box Uninstall | stop | ok | none | Other users of this computer can change the folder "
                           "C:\\LXLM20, where Lexiloom 2.0 is installed: the uninstall removes nothing there. Let "
                           "only administrators change that folder, then run the uninstall again.\npress ok\nend 0\n");
  SetFolderMode("C:\\LXLM20", "0755");
  ASSERT_TRUE(ran);
  EXPECT_EQ("", ListingDifferences(installed, Drive()));
}

// Cancelled in the options dialog, rolled back after a file error, or ended with a
// file left out (Ignore): nothing in Add/Remove Programs.
TEST_F(Uninstall, AnInstallationThatDidNotEndCompleteRegistersNothing) {
  ASSERT_TRUE(Runs("abort-options"));
  EXPECT_FALSE(HasEntry());
  for (const char* answer : {"cancel", "ignore"}) {
    SCOPED_TRACE(answer);
    Clean();
    // A folder where a file goes: the file cannot be written.
    CreateDirectoryA("C:\\LXLM20", nullptr);
    CreateDirectoryA("C:\\LXLM20\\READ.ME", nullptr);
    ASSERT_TRUE(Runs(std::string("file-error-") + answer));
    EXPECT_FALSE(HasEntry());
    EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find(*answer == 'c' ? "RESULT\tFAILED" : "RESULT\tINCOMPLETE"));
  }
}

// Repair, started as Programs and Features starts Change: the entry's ModifyPath.
class Repair : public Uninstall {
 protected:
  // The ModifyPath command under the scenario `steps`, `prepare` registering its calls:
  // Repair... pressed in its window first.
  bool Repairs(const std::string& steps, const std::function<void(Robot&)>& prepare = {}) {
    return Modifies(kToTheRepair + steps, prepare);
  }
  // ... the scenario `steps` from the start (a change, or no window at all).
  bool Modifies(const std::string& steps, const std::function<void(Robot&)>& prepare = {}) {
    Robot robot;
    DefineSizes(robot);
    if (prepare) prepare(robot);
    const bool ran = robot.Load("timeout 60\n" + steps) && robot.Run(EntryValue("ModifyPath"), "C:\\");
    if (!ran) ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript() << "\nprocesses:\n" << Processes();
    return ran;
  }
  // What the repair's window shows: its summary, then each list with its tick.
  static std::string Window() {
    DialogSearch search = {212, nullptr};
    EnumWindows(TakeDialogWith, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return "no window";
    std::string shown = ItemText(search.found, 210);
    for (const int check : {211, 213, 215}) {
      shown += std::string("\n") + (IsDlgButtonChecked(search.found, check) == BST_CHECKED ? "[x] " : "[ ] ") +
               ItemText(search.found, check + 1);
    }
    return shown;
  }
  static std::string ItemText(HWND dialog, int id) {
    char text[4096] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  // The installation's files, without the log (a repair writes it anew) and `except`.
  FileListing Installed(const std::string& except) {
    FileListing listing = Drive();
    listing.erase("C:\\LXLM20\\SETUP.LOG");
    listing.erase(except);
    return listing;
  }
  static int InstalledCount() {
    const std::string log = ReadBytes("C:\\LXLM20\\SETUP.LOG");
    int count = 0;
    for (size_t at = log.find("\nCOPIED\t"); at != std::string::npos; at = log.find("\nCOPIED\t", at + 1)) ++count;
    return count;
  }
};

// One file deleted, one damaged where it lies (a byte changed, its time kept), one
// changed by its user (written since): the window lists exactly those, the first two
// ticked; Repair puts them back and keeps the third; the installation is a fresh one's
// but for it.
TEST_F(Repair, ListsTheMissingDamagedAndChangedFilesAndPutsBackTheFirstTwo) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const int installed = InstalledCount();
  const FileListing fresh = Installed("C:\\LXLM20\\INCLUDE\\LXSTR.H");
  DeleteFileA("C:\\LXLM20\\READ.ME");
  std::string help = ReadBytes("C:\\LXLM20\\LXLM.HLP");
  const ULONGLONG helpTime = WriteTime("C:\\LXLM20\\LXLM.HLP");
  help[help.size() / 2] ^= 0x10;
  WriteBytes("C:\\LXLM20\\LXLM.HLP", help);
  SetWriteTime("C:\\LXLM20\\LXLM.HLP", helpTime);
  Sleep(50);
  WriteBytes("C:\\LXLM20\\INCLUDE\\LXSTR.H", "// my own string class\r\n");

  std::string shown;
  ASSERT_TRUE(Repairs("dialog 212\ncall look\npress ok\n"
                      "box Repair | information | ok | none | Lexiloom 2.0 is repaired: 2 files were put back.\n"
                      "press ok\nend 0\n",
                      [&](Robot& robot) { robot.OnCall("look", [&] { shown = Window(); }); }));
  EXPECT_EQ(std::to_string(installed - 3) + " of the " + std::to_string(installed) +
                " files of Lexiloom 2.0 are as they were installed.\n"
                "[x] C:\\LXLM20\\READ.ME\n[x] C:\\LXLM20\\LXLM.HLP\n[ ] C:\\LXLM20\\INCLUDE\\LXSTR.H",
            shown);
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
  EXPECT_EQ(Product("LXLM.HLP"), ReadBytes("C:\\LXLM20\\LXLM.HLP"));
  EXPECT_EQ("// my own string class\r\n", ReadBytes("C:\\LXLM20\\INCLUDE\\LXSTR.H"));
  EXPECT_EQ("", ListingDifferences(fresh, Installed("C:\\LXLM20\\INCLUDE\\LXSTR.H")));
  EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(HasEntry());
  // Nothing to repair now but the changed file, which stays unticked; Cancel leaves it.
  ASSERT_TRUE(Repairs("dialog 212\npress cancel\nend 1\n"));
  EXPECT_EQ("// my own string class\r\n", ReadBytes("C:\\LXLM20\\INCLUDE\\LXSTR.H"));
}

// The disks moved since the installation: the repair asks where disk 1 is, and takes
// the answer; at the engine's prompt for disk 2 (hidden meanwhile) Cancel stops it with
// the installation as it was.
// The same killed setup, then the repair: the killed run is undone before any file is
// judged (its backup and journal gone, the earlier uninstaller back), and the user's READ.ME is
// listed as changed, not ticked.
TEST_F(Repair, ASetupKilledOverTheInstallationIsUndoneBeforeAnyFileIsJudged) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const int installed = InstalledCount();
  const FileListing fresh = Installed("C:\\LXLM20\\READ.ME");
  WriteBytes("C:\\LXLM20\\READ.ME", "my own notes");
  ASSERT_EQ(static_cast<int>(kFaultKillCode),
            RunAndWait("\"" + ProgramDir() + "enginedriver.exe\" kill-at MoveFileA 3 install " + DemoDisk1() +
                       " C:\\LXLM20\\ MAIN"));
  ASSERT_TRUE(Exists("C:\\LXLM20\\~SETUP.JNL"));
  std::string shown;
  // (The program started from the installation's folder is let go before the undo,
  // which puts the earlier UNINSTAL.EXE back: the copy goes on alone.)
  ASSERT_TRUE(Repairs("dialog 212\ncall look\npress cancel\nend 0\n",
                      [&](Robot& robot) { robot.OnCall("look", [&] { shown = Window(); }); }));
  EXPECT_EQ(std::to_string(installed - 1) + " of the " + std::to_string(installed) +
                " files of Lexiloom 2.0 are as they were installed.\n"
                "[ ] (none)\n[ ] (none)\n[ ] C:\\LXLM20\\READ.ME",
            shown);
  EXPECT_EQ("", ListingDifferences(fresh, Installed("C:\\LXLM20\\READ.ME")));
  EXPECT_EQ("my own notes", ReadBytes("C:\\LXLM20\\READ.ME"));
}

TEST_F(Repair, AsksForTheDisksWhenTheyMovedAndCancelLeavesTheInstallationAsItWas) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  DeleteFileA("C:\\LXLM20\\READ.ME");
  const FileListing before = Drive();
  const std::string set = DemoDisk1().substr(0, DemoDisk1().size() - 7);  // the set's folder
  const std::string moved = set + "-MOVED";
  ASSERT_TRUE(MoveFileA(set.c_str(), moved.c_str()));
  const std::string disk2 = moved + "\\DISK2", hidden = moved + "\\LATER";
  ASSERT_TRUE(MoveFileA(disk2.c_str(), hidden.c_str()));
  const bool stopped = Repairs("dialog 212\npress ok\ndialog 223\ntype 223 " + moved + "\\DISK1\npress ok\n"
                               "dialog 312\npress cancel\n"
                               "box Repair | exclamation | ok | none | The repair of Lexiloom 2.0 was stopped: the "
                               "installation is as it was before.\npress ok\nend 2\n");
  MoveFileA(hidden.c_str(), disk2.c_str());
  EXPECT_TRUE(stopped);
  EXPECT_EQ("", ListingDifferences(before, Drive()));
  // Disk 1's script as long as a product of 30,000 files writes it (2 MB): still known.
  const std::string script = moved + "\\DISK1\\SETUP.INF", original = ReadBytes(script);
  const ULONGLONG written = WriteTime(script);
  std::string longer = original;
  while (longer.size() < (2u << 20)) longer += "; a line of the files of a large product, as long as theirs\r\n";
  WriteBytes(script, longer);
  const bool repaired = Repairs("dialog 212\npress ok\ndialog 223\ntype 223 " + moved + "\\DISK1\npress ok\n"
                                "box Repair | information | ok | none | Lexiloom 2.0 is repaired: 1 file was put "
                                "back.\npress ok\nend 0\n");
  WriteBytes(script, original);
  SetWriteTime(script, written);
  MoveFileA(moved.c_str(), set.c_str());
  ASSERT_TRUE(repaired);
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
  // The entry now says where the disks were found.
  EXPECT_EQ(moved + "\\DISK1", EntryValue("InstallSource"));
}

// Installed from the single download, whose unpacked disks went with the installation:
// the repair asks for disk 1, and the disks the download gives into a new folder
// (/extract) repair it.
TEST_F(Repair, FromTheDisksTheSingleDownloadGives) {
  if (!Exists(std::string("Z:") + LX_HOST_MKDISKS)) GTEST_SKIP() << "no Linux mkdisks at " << LX_HOST_MKDISKS;
  TempDir out;
  ASSERT_TRUE(RunsDemoScript("download.sh", out.path()));
  const std::string download = "\"" + out.path() + "DL\\LEXILOOM.EXE\"";
  ASSERT_TRUE(RunsCommand(download, out.path(), Scenario("install-english")));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  DeleteFileA("C:\\LXLM20\\READ.ME");
  const std::string disks = out.path() + "DISKS";
  ASSERT_TRUE(RunsCommand(download + " /extract \"" + disks + "\"", out.path(), Extracted(disks)));
  EXPECT_EQ("LEXILOOM.EXE", EntryValue("DownloadName"));
  // The prompt names the download and /extract, its field empty: the download's own
  // folder went with its run.
  ASSERT_TRUE(Repairs("dialog 212\npress ok\ndialog 223\nitem 222 Lexiloom 2.0 was installed from LEXILOOM.EXE, "
                      "which keeps its disks inside. Run LEXILOOM.EXE /extract FOLDER to unpack them into a new "
                      "FOLDER, then give FOLDER\\DISK1 here:\nitem 223\ntype 223 " + disks + "\\DISK1\npress ok\n"
                      "box Repair | information | ok | none | Lexiloom 2.0 is repaired: 1 file was put back.\n"
                      "press ok\nend 0\n"));
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
  EXPECT_EQ(disks + "\\DISK1", EntryValue("InstallSource"));
}

// The ownership issue's attacks, against Repair: a log that names files outside the
// installation puts nothing back there; an installation folder others can change is
// left alone.
TEST_F(Repair, NothingOutsideTheInstallationAndNothingInAFolderOthersCanChange) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const std::string victim = "planted";
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", Crc32(victim));
  std::string log = Log("C:\\LXLM20\\");
  log.insert(log.find("RESULT\t"), "COPIED\t" + std::to_string(victim.size()) + "\t" + crc + "\t" +
                                       Sha256Hex(victim) + "\t-\tC:\\OTHER\\VICTIM.TXT\r\nSECTION\tMAIN\tC:\\OTHER\\\r\n");
  WriteBytes("C:\\LXLM20\\SETUP.LOG", log);
  ASSERT_TRUE(Repairs("box Repair | information | ok | none | Every file of Lexiloom 2.0 is as it was installed (" +
                      std::to_string(InstalledCount() - 1) + " files): nothing needs repairing.\npress ok\nend 0\n"));
  EXPECT_FALSE(Exists("C:\\OTHER"));

  DeleteFileA("C:\\LXLM20\\READ.ME");
  if (!SetFolderMode("C:\\LXLM20", "0777")) GTEST_SKIP() << "no Unix modes here";
  const FileListing installed = Drive();
  const bool ran = Modifies("box Repair | stop | ok | none | Other users of this computer can change the folder "
                           "C:\\LXLM20, where Lexiloom 2.0 is installed: the repair changes nothing there. Let only "
                           "administrators change that folder, then run the repair again.\npress ok\nend 2\n");
  SetFolderMode("C:\\LXLM20", "0755");
  ASSERT_TRUE(ran);
  EXPECT_EQ("", ListingDifferences(installed, Drive()));
}

// A French installation is repaired in French.
TEST_F(Repair, AFrenchInstallationIsRepairedInFrench) {
  SetLanguage("FRA");
  ASSERT_TRUE(Runs("install-french"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  DeleteFileA("C:\\LXLM20\\READ.ME");
  ASSERT_TRUE(Repairs(Scenario("repair-french")));
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
}

// Change, from the entry's window: the components as check boxes, ticked as installed.
class Change : public Repair {
 protected:
  // The window's ticks, as a "call ticks" step read them: "x" ticked, "-" not.
  std::function<void(Robot&)> Ticks(std::string* ticks) {
    return [ticks](Robot& robot) {
      robot.OnCall("ticks", [ticks] {
        const HWND window = ShownDialogWith(321);
        ticks->clear();
        for (int id = 330; id < 332; ++id) ticks->push_back(SendDlgItemMessageA(window, id, BM_GETCHECK, 0, 0) ? 'x' : '-');
      });
    };
  }
  static std::string Changed() {
    return "box Change | information | ok | none | Lexiloom 2.0 is changed: it now has the components you ticked.\n"
           "press ok\nend 0\n";
  }
};

// Installed without the DOS version, then changed three times from the entry: the DOS
// version added from the disks (files, record, entry's size); the main files removed
// (their shortcuts and folders with them, the READ.ME the user changed kept and named);
// the main files added back with their shortcuts, the user's READ.ME still theirs.
TEST_F(Change, AComponentLeftOutIsAddedAndOneRemovedKeepsWhatTheUserChanged) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const long mainOnly = std::stol(EntryValue("EstimatedSize"));
  std::string ticks;
  ASSERT_TRUE(Modifies("dialog 321\nitem 330 Main files.\nitem 331 DOS version.\nitem 350 {mainsize} K\n"
                       "item 351 {dossize} K\nitem 322 Space needed by the components added: 0 K\ncall ticks\n"
                       "click 331\nitem 322 Space needed by the components added: {dossize} K\npress ok\n" + Changed(),
                       Ticks(&ticks)));
  EXPECT_EQ("x-", ticks);
  EXPECT_EQ(Product("DOS\\LXDOS.H"), ReadBytes("C:\\LXLM20\\DOS\\LXDOS.H"));
  std::string log = Log("C:\\LXLM20\\");
  EXPECT_NE(std::string::npos, log.find("SECTION\tDOS\t")) << log;
  EXPECT_LT(mainOnly, std::stol(EntryValue("EstimatedSize")));
  ASSERT_TRUE(Exists(group_ + "\\READ ME.lnk"));

  WriteBytes("C:\\LXLM20\\READ.ME", "my own notes");
  ASSERT_TRUE(Modifies("dialog 321\ncall ticks\nclick 330\npress ok\n"
                       "box Lexiloom 2.0 | information | ok | none | You had changed these files: they were kept as you "
                       "left them.{n}C:\\LXLM20\\READ.ME\npress ok\n" + Changed(),
                       Ticks(&ticks)));
  EXPECT_EQ("xx", ticks);
  EXPECT_EQ("my own notes", ReadBytes("C:\\LXLM20\\READ.ME"));
  for (const char* gone : {"LXLM.HLP", "INCLUDE\\LXSTR.H", "INCLUDE", "SAMPLES"}) {
    EXPECT_FALSE(Exists(std::string("C:\\LXLM20\\") + gone)) << gone;
  }
  EXPECT_TRUE(Exists("C:\\LXLM20\\DOS\\LXDOS.H"));
  EXPECT_FALSE(Exists(group_)) << "its shortcuts went, and the group with them";
  log = Log("C:\\LXLM20\\");
  EXPECT_EQ(std::string::npos, log.find("SECTION\tMAIN\t")) << log;
  EXPECT_EQ("C:\\LXLM20\\READ.ME", LastFieldOfLineWith(log, "USER\t")) << log;
  EXPECT_EQ(std::string::npos, log.find("SHORTCUT\t")) << log;
  EXPECT_GT(mainOnly, std::stol(EntryValue("EstimatedSize")));

  ASSERT_TRUE(Modifies("dialog 321\ncall ticks\nclick 330\npress ok\n"
                       "box Lexiloom 2.0 | information | ok | none | You had changed these files: they were kept as you "
                       "left them.{n}C:\\LXLM20\\READ.ME (this version's is beside it: C:\\LXLM20\\READ.ME.NEW)\npress ok\n" +
                           Changed(),
                       Ticks(&ticks)));
  EXPECT_EQ("-x", ticks);
  EXPECT_EQ("my own notes", ReadBytes("C:\\LXLM20\\READ.ME"));
  EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME.NEW"));
  EXPECT_EQ(Product("INCLUDE\\LXSTR.H"), ReadBytes("C:\\LXLM20\\INCLUDE\\LXSTR.H"));
  EXPECT_TRUE(Exists(group_ + "\\READ ME.lnk"));
  EXPECT_TRUE(Exists(group_ + "\\Lexiloom Help.lnk"));
}

// In French, as the installation was; Cancel, and Cancel at the disk prompt, change
// nothing.
TEST_F(Change, AFrenchInstallationIsChangedInFrenchAndCancelChangesNothing) {
  SetLanguage("FRA");
  ASSERT_TRUE(Runs("install-french"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const FileListing before = Drive();
  const std::string log = Log("C:\\LXLM20\\");
  ASSERT_TRUE(Modifies("dialog 321\nitem 330 Fichiers principaux.\nitem 331 Version DOS.\nclick 331\npress cancel\nend 1\n"));
  const std::string source = EntryValue("InstallSource");
  SetEntryValue("InstallSource", "C:\\NOWHERE");
  ASSERT_TRUE(Modifies("dialog 321\nclick 331\npress ok\ndialog 223\npress cancel\nend 1\n"));
  EXPECT_EQ("", ListingDifferences(before, Drive()));
  EXPECT_EQ(log, Log("C:\\LXLM20\\"));
  SetEntryValue("InstallSource", source);
  ASSERT_TRUE(Modifies("dialog 321\nclick 331\npress ok\n"
                       "box Modification | information | ok | none | Lexiloom 2.0 est modifi\xC3\xA9 : il a maintenant les "
                       "composants que vous avez coch\xC3\xA9s.\npress ok\nend 0\n"));
  EXPECT_EQ(Product("DOS\\LXDOS.H"), ReadBytes("C:\\LXLM20\\DOS\\LXDOS.H"));
}

// A folder of the installation swapped for a link to another program's folder: its
// files count as changed (unticked); ticked, the engine refuses to write through the
// link, and Cancel stops the repair with nothing changed there or here.
TEST_F(Repair, NothingIsPutBackThroughALinkedFolder) {
  CreateDirectoryA("C:\\OTHER", nullptr);
  CreateDirectoryA("C:\\OTHER\\INC", nullptr);
  const char* const headers[] = {"LXLM.H", "LXSTR.H", "LXLIST.H"};
  for (const char* name : headers) WriteBytes(std::string("C:\\OTHER\\INC\\") + name, "another program's header");
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  RemoveTree("C:\\LXLM20\\INCLUDE");
  ASSERT_TRUE(MakeLink("C:\\LXLM20\\INCLUDE", "C:\\OTHER\\INC\\"));
  std::string shown;
  const bool ran = Repairs("dialog 212\ncall look\nclick 215\npress ok\ndialog 311\npress cancel\n"
                           "box Repair | exclamation | ok | none | The repair of Lexiloom 2.0 was stopped: the "
                           "installation is as it was before.\npress ok\nend 2\n",
                           [&](Robot& robot) { robot.OnCall("look", [&] { shown = Window(); }); });
  RemoveLink("C:\\LXLM20\\INCLUDE");
  ASSERT_TRUE(ran);
  EXPECT_NE(std::string::npos, shown.find("[ ] C:\\LXLM20\\INCLUDE\\LXLM.H")) << shown;
  for (const char* name : headers) {
    EXPECT_EQ("another program's header", ReadBytes(std::string("C:\\OTHER\\INC\\") + name)) << name;
  }
  EXPECT_FALSE(Exists("C:\\OTHER\\INC\\~SETUP.JNL"));
}

// A copy of the demo's set of disks, to be changed: SET\DISK1, SET\DISK2.
std::string CopyOfTheSet(const TempDir& copy) {
  const std::function<void(const std::string&, const std::string&)> tree = [&](const std::string& from,
                                                                             const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    ForEachEntry(from, [&](const WIN32_FIND_DATAA& found) {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) tree(from + found.cFileName + "\\", to + found.cFileName + "\\");
      else WriteBytes(to + found.cFileName, ReadBytes(from + found.cFileName));
    });
  };
  tree(DemoDisk1().substr(0, DemoDisk1().size() - 6), copy.path() + "SET\\");
  return copy.path() + "SET\\";
}

// Wine's drive `letter` of `type` (DRIVE_CDROM, or DRIVE_REMOVABLE as a USB stick is)
// showing `folder`, for as long as it stands: defined through Wine's mount manager as
// winecfg defines drives (IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, whose type is the drive's
// DRIVE_* type; a type of 0 and no folder removes the drive).
class WineDrive {
 public:
  WineDrive(char letter, const std::string& folder, UINT type) : letter_(letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    ready_ = Define(UnixPath(folder), type) && GetDriveTypeA(root) == type && Exists(root + std::string("SETUP.INF"));
  }
  ~WineDrive() { Define("", 0); }
  bool ready() const { return ready_; }

 private:
  struct UnixDrive {
    ULONG size, type, fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPoint, device, label;
  };
  bool Define(const std::string& unixFolder, UINT type) {
    std::string request(sizeof(UnixDrive) + unixFolder.size() + 1, '\0');
    auto* drive = reinterpret_cast<UnixDrive*>(&request[0]);
    drive->size = static_cast<ULONG>(request.size());
    drive->type = type;
    drive->letter = static_cast<WCHAR>(letter_);
    drive->mountPoint = unixFolder.empty() ? 0 : sizeof(UnixDrive);
    request.replace(sizeof(UnixDrive), unixFolder.size(), unixFolder);
    HANDLE manager = CreateFileA("\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    const BOOL done = DeviceIoControl(manager, CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS),
                                      &request[0], drive->size, nullptr, 0, &got, nullptr);
    CloseHandle(manager);
    return done != 0;
  }
  char letter_;
  bool ready_ = false;
};

void SetInstallSource(const std::string& source) {
  HKEY entry;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, &entry));
  RegSetValueExA(entry, "InstallSource", 0, REG_SZ, reinterpret_cast<const BYTE*>(source.c_str()),
                 static_cast<DWORD>(source.size() + 1));
  RegCloseKey(entry);
}

// A disk 1 whose setup programs are a library that leaves a marker when it is loaded,
// at InstallSource in a CD drive and in a removable drive (a USB stick is one), asked
// for nothing: nothing of it runs, and the installation's own engine puts the file back
// from the disks' bytes.
TEST_F(Repair, NothingOfADiskRunsFromACdOrARemovableDrive) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  TempDir copy;
  const std::string set = CopyOfTheSet(copy);
  const std::string marker = ReadBytes(ProgramDir() + "LXMARKER.DLL");
  for (const char* name : {"UNSQZ.XXX", "INSTENG.DL_", "INSTENG.DLL", "MAIN.EX_"}) WriteBytes(set + "DISK1\\" + name, marker);
  for (const UINT type : {DRIVE_CDROM, DRIVE_REMOVABLE}) {
    SCOPED_TRACE(type == DRIVE_CDROM ? "a CD drive" : "a removable drive");
    DeleteFileA("C:\\LXLM20\\READ.ME");
    DeleteFileA("C:\\LXMARKER.TXT");
    {
      WineDrive drive('m', set + "DISK1", type);
      ASSERT_TRUE(drive.ready());
      SetInstallSource("M:\\");
      EXPECT_TRUE(Repairs("dialog 212\npress ok\ndialog 312\ntype 312 " + set + "DISK2\npress retry\n"
                          "box Repair | information | ok | none | Lexiloom 2.0 is repaired: 1 file was put back.\n"
                          "press ok\nend 0\n"));
    }
    EXPECT_FALSE(Exists("C:\\LXMARKER.TXT")) << ReadBytes("C:\\LXMARKER.TXT");
    EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
  }
}

// The CRC-32 of `data` made `crc` by its last four bytes (CRC-32 is linear: any four
// bytes at a known place fix it).
std::string ForgedToCrc(std::string data, uint32_t crc) {
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  const size_t at = data.size() - 4;
  uint32_t forward = 0xFFFFFFFFu;
  for (size_t i = 0; i < at; ++i) forward = (forward >> 8) ^ table[(forward ^ static_cast<unsigned char>(data[i])) & 0xFF];
  uint32_t backward = ~crc;
  for (int step = 0; step < 4; ++step) {
    int k = 0;
    while ((table[k] >> 24) != (backward >> 24)) ++k;
    backward = ((backward ^ table[k]) << 8) | static_cast<uint32_t>(k);
  }
  const uint32_t patch = forward ^ backward;
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(patch >> (8 * i));
  return data;
}

// A disk 2 whose READ.ME was forged to the installed one's size and CRC-32, and whose
// help file is another build's: neither is put back (the forged one without a word, the
// other after its question, answered Ignore), both are named, and their lines stay as
// they were; a genuine file of the same disks is put back.
TEST_F(Repair, OnlyTheBytesThatWereInstalledArePutBack) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const std::string readMe = Product("READ.ME");
  std::string forged = "A forged READ.ME: run SETUP.EXE from C:\\USERS\\PUBLIC.\r\n";
  forged.resize(readMe.size(), ' ');
  forged = ForgedToCrc(forged, Crc32(readMe));
  ASSERT_EQ(Crc32(readMe), Crc32(forged));
  TempDir copy;
  const std::string set = CopyOfTheSet(copy);
  WriteBytes(set + "DISK2\\READ.ME_", SzddEncode(forged, 'E'));
  WriteBytes(set + "DISK2\\LXLM.HL_", SzddEncode("another build's help file", 'P'));
  SetInstallSource(set + "DISK1");
  for (const char* name : {"READ.ME", "LXLM.HLP", "INCLUDE\\LXSTR.H"}) DeleteFileA((std::string("C:\\LXLM20\\") + name).c_str());
  const std::string log = Log("C:\\LXLM20\\");
  ASSERT_TRUE(Repairs("dialog 212\npress ok\ndialog 311\npress ignore\n"
                      "box Repair | exclamation | ok | none | Lexiloom 2.0 is repaired in part: 1 file was put back, "
                      "but not these: the disks given hold other files under their names (they are not the disks "
                      "this installation came from):{n}C:\\LXLM20\\LXLM.HLP{n}C:\\LXLM20\\READ.ME\n"
                      "press ok\nend 2\n"));
  EXPECT_FALSE(Exists("C:\\LXLM20\\READ.ME"));
  EXPECT_FALSE(Exists("C:\\LXLM20\\LXLM.HLP"));
  EXPECT_EQ(Product("INCLUDE\\LXSTR.H"), ReadBytes("C:\\LXLM20\\INCLUDE\\LXSTR.H"));
  const std::string after = Log("C:\\LXLM20\\");
  const std::string line = "COPIED\t" + std::to_string(readMe.size()) + "\t";
  const size_t at = after.find(line), was = log.find(line);
  ASSERT_NE(std::string::npos, was);
  EXPECT_EQ(log.substr(was, log.find('\n', was) - was), after.substr(at, after.find('\n', at) - at));
  EXPECT_EQ("C:\\LXLM20\\READ.ME", LastFieldOfLineWith(after, "\t" + Sha256Hex(readMe) + "\t")) << after;
}

// The installation keeps the engine that made it; damaged (a byte of it changed), it
// runs no more, and nothing is changed or left in the administrators' folder. An
// installation whose log names no kept engine (an earlier setup's) is not repaired.
TEST_F(Repair, AKeptEngineThatWasChangedRunsNoMoreAndWithoutOneNothingIsRepaired) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  const std::string kept = "C:\\LXLM20\\~SETUP\\";
  ASSERT_EQ(ReadBytes(ProgramDir() + "INSTENG.DLL"), ReadBytes(kept + "INSTENG.DLL"));
  std::string inf = ReadBytes(DemoDisk1() + "SETUP.INF");
  ASSERT_EQ(inf, ReadBytes(kept + "SETUP.INF"));
  const std::string log = Log("C:\\LXLM20\\");
  EXPECT_EQ(kept + "SETUP.INF", LastFieldOfLineWith(log, "\t" + Sha256Hex(inf) + "\t")) << log;
  DeleteFileA("C:\\LXLM20\\READ.ME");
  std::string engine = ReadBytes(kept + "INSTENG.DLL");
  engine[engine.size() / 2] ^= 0x01;
  WriteBytes(kept + "INSTENG.DLL", engine);
  const FileListing before = Drive();
  const auto stages = [] {
    std::string names;
    ForEachEntry(WindowsDir() + "\\~LXCLEAN\\", [&](const WIN32_FIND_DATAA& found) {
      if (std::string(found.cFileName).compare(0, 3, "~LR") == 0) names += std::string(found.cFileName) + " ";
    });
    return names;
  };
  const std::string earlier = stages();
  ASSERT_TRUE(Modifies("dialog 212\npress ok\n"
                      "box Repair | stop | ok | none | The setup engine that Lexiloom 2.0 keeps for its repairs is "
                      "missing or damaged: nothing was repaired. Install it again from its disks to put it back.\n"
                      "press ok\nend 2\n"));
  EXPECT_EQ("", ListingDifferences(before, Drive()));
  EXPECT_EQ(earlier, stages()) << "a stage of the repair is left";
  // A log of the first form, as an earlier setup wrote it: no ENGINE lines.
  std::string old;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at) + 2;
    if (log.compare(at, 7, "ENGINE\t") != 0) old += log.substr(at, end - at);
    at = end;
  }
  WriteBytes("C:\\LXLM20\\SETUP.LOG", old);
  ASSERT_TRUE(Modifies("box Repair | stop | ok | none | Lexiloom 2.0 cannot be repaired: this installation was made by "
                      "an earlier setup, which kept no setup engine of its own for repairs. Install it again from its "
                      "disks to put it back.\npress ok\nend 2\n"));
}

// WinHelp writes its index (and full-text search files) beside a help file it opened:
// they go with the help file, and the installation's folder with them.
TEST_F(Uninstall, WinHelpsFilesBesideTheHelpFileGoWithIt) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  for (const char* name : {"LXLM.GID", "LXLM.FTS", "LXLM.FTG"}) WriteBytes(std::string("C:\\LXLM20\\") + name, "index");
  ASSERT_TRUE(Removes(Question() + "press yes\n" + Removed() + "end 0\n"));
  EXPECT_TRUE(GoneWithin("C:\\LXLM20", 10000));
}

// Installed twice with its icons (the same version again): the log keeps one line for
// each shortcut made again, and one uninstall removes everything, naming nothing kept.
TEST_F(Uninstall, AnInstallationMadeTwiceIsRemovedWholeByOneUninstall) {
  const FileListing before = Drive();
  ASSERT_TRUE(Runs("install-english"));
  const std::string size = EntryValue("EstimatedSize");
  std::string again = Scenario("install-english");
  const std::string item = "item 106 C:\\LXLM20\\\n";
  ASSERT_NE(std::string::npos, again.find(item));
  again.insert(again.find(item) + item.size(), "item 108 Version 2.0 is installed in this directory: Setup installs it again.\n");
  ASSERT_TRUE(RunsSteps(again, {}));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  EXPECT_EQ(size, EntryValue("EstimatedSize")) << "each file counted once";
  const std::string log = Log("C:\\LXLM20\\");
  const std::string shortcut = "\t" + group_ + "\\READ ME.lnk\r\n";
  ASSERT_NE(std::string::npos, log.find(shortcut)) << log;
  EXPECT_EQ(log.find(shortcut), log.rfind(shortcut)) << log;
  ASSERT_TRUE(Removes(Question() + "press yes\n" + Removed() + "end 0\n"));
  EXPECT_TRUE(GoneWithin("C:\\LXLM20", 10000));
  EXPECT_EQ("", ListingDifferences(before, Drive()));
}

// An update over version 1.5, installed into C:\OTHER\LXLM15 with both components and
// keyed by its name of then: Setup proposes that folder and those components, says
// which version is there, carries 1.5's record (but the file 2.0 no longer has, which
// goes), and leaves one entry, 2.0's.
TEST_F(Install, AnUpdateGoesWhereTheEarlierVersionIsWithItsComponentsAndOneEntry) {
  const std::string folder = "C:\\OTHER\\LXLM15";
  ASSERT_TRUE(CreateDirectoryA("C:\\OTHER", nullptr) && CreateDirectoryA(folder.c_str(), nullptr));
  WriteBytes(folder + "\\OLD.TXT", "1.5's own file");
  // 1.5's group, with a shortcut as 1.5 made it.
  ASSERT_TRUE(CreateDirectoryA(earlierGroup_.c_str(), nullptr));
  const std::string shortcut = earlierGroup_ + "\\READ ME.lnk";
  WriteBytes(shortcut, "1.5's shortcut");
  const std::string groupLines = "GROUP\t" + earlierGroup_ + "\r\nSHORTCUT\t14\t" + Crc32Hex("1.5's shortcut") + "\t" +
                                 shortcut + "\r\n";
  WriteBytes(folder + "\\SETUP.LOG", "; Lexiloom 1.5 setup log\r\nLOG\t2\r\nSECTION\tMAIN\t" + folder +
                                         "\\\r\nCOPIED\t14\t" + Crc32Hex("1.5's own file") + "\t" +
                                         Sha256Hex("1.5's own file") + "\t" + folder + "\\OLD.TXT\r\nSECTION\tDOS\t" +
                                         folder + "\\DOS\\\r\nFOLDER\t" + folder + "\r\n" + groupLines +
                                         "RESULT\tCOMPLETE\r\n");
  PlantEntry(kEarlierKey, "Lexiloom 1.5", "1.5", folder);
  bool ticked = false;
  ASSERT_TRUE(RunsSteps("timeout 60\ndialog 106\nitem 106 C:\\OTHER\\LXLM15\\\n"
                        "item 108 Version 1.5 is installed in this directory: Setup updates it.\npress ok\n"
                        "dialog 118\ncall ticks\nitem 119 {bothsize} K\npress ok\n"
                        "box Lexiloom 2.0 | question | yesno/yes | owned | Do you wish to install the Lexiloom 2.0 icons?\n"
                        "press yes\nbox Lexiloom 2.0 | question | yesno/yes | owned | The installation is complete.{n}Do "
                        "you want to have a look at{n}the help file now?\npress no\nend 0\n",
                        [&](Robot& robot) {
                          robot.OnCall("ticks", [&] {
                            const HWND options = ShownDialogWith(118);
                            ticked = options && SendDlgItemMessageA(options, 120, BM_GETCHECK, 0, 0) == BST_CHECKED &&
                                     SendDlgItemMessageA(options, 121, BM_GETCHECK, 0, 0) == BST_CHECKED;
                          });
                        }));
  EXPECT_TRUE(ticked) << "both components of 1.5 are ticked";
  EXPECT_EQ(Product("READ.ME"), ReadBytes(folder + "\\READ.ME"));
  EXPECT_TRUE(Exists(folder + "\\DOS\\LXDOS.LIB"));
  HKEY old;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEarlierKey, 0, KEY_QUERY_VALUE, &old)) << "one entry";
  EXPECT_EQ("2.0", EntryValue("DisplayVersion"));
  EXPECT_EQ(folder, EntryValue("InstallLocation"));
  const std::string log = Log(folder + "\\");
  EXPECT_EQ(0u, log.find("; Lexiloom 2.0 setup log\r\n")) << log;
  // 1.5's record goes on; its file that 2.0 no longer has, as 1.5 installed it, went.
  EXPECT_NE(std::string::npos, log.find("EARLIER\r\nFOLDER\t" + folder + "\r\n")) << log;
  EXPECT_FALSE(Exists(folder + "\\OLD.TXT"));
  EXPECT_EQ(std::string::npos, log.find("OLD.TXT")) << log;
  // One group: 2.0's takes the place of 1.5's.
  EXPECT_FALSE(Exists(earlierGroup_));
  EXPECT_TRUE(Exists(group_ + "\\READ ME.lnk"));
  EXPECT_EQ(std::string::npos, log.find(earlierGroup_)) << log;
  EXPECT_EQ(group_, EntryValue("StartMenuGroup"));
  EXPECT_NE(std::string::npos, log.find("RESULT\tCOMPLETE")) << log;
}

// An earlier installation in a folder everybody may change (mode 0777 under Wine): its
// log, which anybody could have written, is not read as its record (its components are
// not ticked), and the copy would refuse the folder.
TEST_F(Install, AnEarlierInstallationsLogIsNotReadFromAFolderOthersCanChange) {
  const std::string folder = "C:\\OTHER\\LXLM15";
  ASSERT_TRUE(CreateDirectoryA("C:\\OTHER", nullptr) && CreateDirectoryA(folder.c_str(), nullptr));
  WriteBytes(folder + "\\SETUP.LOG", "; Lexiloom 1.5 setup log\r\nLOG\t2\r\nSECTION\tDOS\t" + folder +
                                         "\\DOS\\\r\nRESULT\tCOMPLETE\r\n");
  PlantEntry(kEarlierKey, "Lexiloom 1.5", "1.5", folder);
  for (const char* mode : {"755", "777"}) {
    ASSERT_TRUE(RunUnix("Z:\\bin\\chmod " + std::string(mode) + " \"" + UnixPath(folder) + "\""));
    int dos = -1;
    ASSERT_TRUE(RunsSteps("timeout 60\ndialog 106\nitem 106 C:\\OTHER\\LXLM15\\\npress ok\ndialog 118\ncall ticks\n"
                          "press cancel\nbox Lexiloom 2.0 | question | yesno/no | owned | Are you sure you wish to "
                          "abort{n}the installation program?\npress yes\nend 0\n",
                          [&](Robot& robot) {
                            robot.OnCall("ticks", [&] {
                              const HWND options = ShownDialogWith(118);
                              dos = options ? static_cast<int>(SendDlgItemMessageA(options, 121, BM_GETCHECK, 0, 0)) : -1;
                            });
                          }))
        << mode;
    EXPECT_EQ(std::string(mode) == "755" ? BST_CHECKED : BST_UNCHECKED, dos) << mode;
    ASSERT_TRUE(GoneWithin(staging_, 10000));
  }
}

// Version 2.5 installed: the 2.0 setup names both versions and stops, changing nothing.
TEST_F(Install, ANewerVersionInstalledStopsTheSetupNamingBothVersions) {
  ASSERT_TRUE(CreateDirectoryA("C:\\LXLM20", nullptr));
  PlantEntry(kUninstallKey, "Lexiloom 2.5", "2.5", "C:\\LXLM20");
  ASSERT_TRUE(RunsSteps("timeout 60\nbox Lexiloom 2.0 | stop | ok | owned | Version 2.5 of this product is installed "
                        "on this computer: it is newer than this setup's version, 2.0.{n}To install version 2.0, first "
                        "remove version 2.5 with Add/Remove Programs.\npress ok\nend 0\n",
                        {}));
  EXPECT_FALSE(Exists("C:\\LXLM20\\READ.ME"));
  EXPECT_EQ("2.5", EntryValue("DisplayVersion"));
  EXPECT_TRUE(GoneWithin(staging_, 10000));
}

// A run over an installation, stopped (a file that cannot be written, then Cancel), says
// what is so: the version installed before is whole and works, in either language.
TEST_F(Install, AStoppedRunOverAnInstallationSaysTheEarlierOneStillWorks) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(GoneWithin(staging_, 10000));
  ASSERT_TRUE(DeleteFileA("C:\\LXLM20\\LXLM.HLP") && CreateDirectoryA("C:\\LXLM20\\LXLM.HLP", nullptr));
  const struct {
    const char* language;
    const char* text;
  } kCases[] = {
      {"", "Setup was stopped before it ended and changed nothing:{n}Version 2.0, installed before, is still "
           "installed and works."},
      {"click 103\n", "L' installation a \xC3\xA9t\xC3\xA9 arr\xC3\xAAt\xC3\xA9" "e avant la fin et n' a rien "
                      "modifi\xC3\xA9 :{n}La version 2.0, install\xC3\xA9" "e auparavant, est toujours "
                      "install\xC3\xA9" "e et fonctionne."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(RunsSteps(std::string("timeout 60\ndialog 106\n") + c.language +
                              "press ok\ndialog 118\npress ok\ndialog 311\npress cancel\n"
                              "box Lexiloom 2.0 | exclamation | ok | owned | " + c.text + "\npress ok\nend 0\n",
                          {}));
    ASSERT_TRUE(GoneWithin(staging_, 10000));
    EXPECT_EQ(Product("READ.ME"), ReadBytes("C:\\LXLM20\\READ.ME"));
    EXPECT_NE(std::string::npos, Log("C:\\LXLM20\\").find("RESULT\tCOMPLETE"));
    EXPECT_EQ("2.0", EntryValue("DisplayVersion"));
  }
}

// The same version again goes where it is: the dialog says so, and another directory is
// refused (the product has one entry); the line about the installed version goes with
// the folder it speaks of, which the refusal puts back.
TEST_F(Install, TheSameVersionAgainGoesWhereItIsAndNowhereElse) {
  ASSERT_TRUE(Runs("install-english"));
  ASSERT_TRUE(CreateDirectoryA("C:\\OTHER", nullptr));
  ASSERT_TRUE(RunsSteps("timeout 60\ndialog 106\nitem 106 C:\\LXLM20\\\n"
                        "item 108 Version 2.0 is installed in this directory: Setup installs it again.\n"
                        "type 106 C:\\OTHER\\LXLM\nitem 108\npress ok\n"
                        "box Lexiloom 2.0 | exclamation | ok | owned | Version 2.0 of this product is installed in "
                        "C:\\LXLM20\\.{n}An update goes into that directory: to install elsewhere, first remove it with "
                        "Add/Remove Programs.\npress ok\ndialog 106\nitem 106 C:\\LXLM20\\\n"
                        "item 108 Version 2.0 is installed in this directory: Setup installs it again.\npress cancel\n"
                        "box Lexiloom 2.0 | question | yesno/no | owned | Are you sure you wish to abort{n}the "
                        "installation program?\npress yes\nend 0\n",
                        {}));
  EXPECT_FALSE(Exists("C:\\OTHER\\LXLM"));
  EXPECT_EQ("C:\\LXLM20", EntryValue("InstallLocation"));
}

}  // namespace

