/*
 * Builds one small set of installation disks per test process and hands each test its own copy.
 * CopyDisks goes through BuiltDisks, whose first call writes the manifest and source files, runs
 * mkdisks through MakeDisks and keeps the result in a static. Tests can therefore alter their
 * copies without touching the shared set. TreeListing turns a folder into a map that can be
 * compared, and the last functions run an engine operation under FaultPoints while
 * MessageBoxScript handles its dialogs.
 */
#include "enginedisks.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "faultpoints.h"

namespace {

// The same seed gives the same bytes on each run, because unsigned arithmetic wraps. Seed 7
// becomes 3429651764, whose bits from 16 up end in 0x6C, the first byte. The lowest bits are
// skipped because they repeat after very few steps.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

std::string Text(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + std::to_string(i) + "\r\n";
  return out;
}

// The component entries must match the keys of ProductFiles and StepFiles, and PROGRAMS and SOURCE
// the folders MakeDisks creates.
const char kManifest[] =
    "[Product]\r\nName=Probe 1.0\r\nUninstall=no\r\nLabel=Probe 1.0 - Disk %d\r\nDiskSize=100000\r\nClusterSize=512\r\n"
    "Time=19940601T120000\r\nPrograms=PROGRAMS\r\nSource=SOURCE\r\n"
    "[System]\r\nMAIN.EXE\r\n"
    "[Component MAIN]\r\nMethod=SZDD\r\nREAD.ME\r\nSUB\\DEEP\\TEXT.TXT\r\nBIG.BIN\r\nBIG2.BIN\r\n"
    "[Component DOS]\r\nMethod=UNSQZ\r\nDOS\\DOS.TXT\r\n"
    "[Component PLAIN]\r\nMethod=NONE\r\nPLAIN.DAT\r\n"
    "[Component STEPS]\r\nMethod=NONE\r\nSTEP10.DAT\r\nSTEP40.DAT\r\nSTEP49.DAT\r\nSTEP1.DAT\r\n";

// Where the disks are built, removed when the test program ends.
struct BuildFolder {
  BuildFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id keeps test programs running at the same time out of each other's folders.
    root = std::string(temp) + "LXENGDSK" + std::to_string(GetCurrentProcessId()) + "\\";
    RemoveTree(root);
  }
  ~BuildFolder() { RemoveTree(root); }
  std::string root;
};

// Builds the disks once; the folder of DISK1 and DISK2.
const std::string& BuiltDisks() {
  static BuildFolder folder;
  // A failed build is kept too: the empty string stays, and each later CopyDisks returns false
  // without another try.
  static const std::string built = [] {
    std::map<std::string, std::string> files = ProductFiles();
    files.insert(StepFiles().begin(), StepFiles().end());
    return MakeDisks(folder.root, kManifest, files);
  }();
  return built;
}

// Both paths must end in a backslash, since names are appended directly.
void CopyTree(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  ForEachEntry(from, [&](const WIN32_FIND_DATAA& entry) {
    const std::string name = entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopyTree(from + name + "\\", to + name + "\\");
    } else {
      CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE);
    }
  });
}

void List(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>* out) {
  ForEachEntry(dir, [&](const WIN32_FIND_DATAA& entry) {
    const std::string name = entry.cFileName;
    // The log is left out at any depth, in any letter case.
    if (lstrcmpiA(name.c_str(), "SETUP.LOG") == 0) return;
    // Windows sets the archive bit when a file is written, so it is masked: 33 (read-only and
    // archive) is listed as 1.
    const std::string attributes = std::to_string(entry.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[prefix + name + "\\"] = attributes;
      List(dir + name + "\\", prefix + name + "\\", out);
    } else {
      (*out)[prefix + name] = attributes + " " + std::to_string(WriteTime(dir + name)) + " " + ReadBytes(dir + name);
    }
  });
}

}  // namespace

std::string MakeDisks(const std::string& root, const std::string& manifest,
                      const std::map<std::string, std::string>& files) {
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "PROGRAMS").c_str(), nullptr);
  WriteBytes(root + "PROGRAMS\\SETUP.EXE", "not the real bootstrap");
  WriteBytes(root + "PROGRAMS\\UNSQZ.DLL", "not the real library");
  WriteBytes(root + "PROGRAMS\\MAIN.EXE", "not the real setup application");
  for (const auto& [name, bytes] : files) {
    const std::string path = root + "SOURCE\\" + name;
    // Creates each parent in turn, starting past the drive's "C:\". SUB\DEEP\TEXT.TXT needs
    // SOURCE, SUB and DEEP; calls for folders that already exist fail harmlessly.
    for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
      CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    }
    WriteBytes(path, bytes);
  }
  WriteBytes(root + "PROBE.INI", manifest);
  const int code = RunAndWait("\"" + ProgramDir() + "mkdisks.exe\" PROBE.INI --out DISKS" + ProgramsArchFlag(), root);
  return code == 0 ? root + "DISKS\\" : std::string();
}

const std::map<std::string, std::string>& ProductFiles() {
  static const std::map<std::string, std::string> files = {
      {"READ.ME", Text("Read me, line ", 200)},
      {"SUB\\DEEP\\TEXT.TXT", Text("deep text ", 50)},
      {"BIG.BIN", Pattern(70000, 7)},
      {"BIG2.BIN", Pattern(40000, 11)},
      {"DOS\\DOS.TXT", Text("dos ", 300)},
      {"PLAIN.DAT", Pattern(3000, 5)},
  };
  return files;
}

// The sizes add up to 10000 bytes, so each file's number is its percentage of the section; in
// manifest order the running total is 10, 50, 99, 100.
const std::map<std::string, std::string>& StepFiles() {
  static const std::map<std::string, std::string> files = {
      {"STEP10.DAT", Pattern(1000, 21)},
      {"STEP40.DAT", Pattern(4000, 22)},
      {"STEP49.DAT", Pattern(4900, 23)},
      {"STEP1.DAT", Pattern(100, 24)},
  };
  return files;
}

// A null script means copy only. Otherwise the result also depends on parsing the copied
// SETUP.INF.
bool CopyDisks(const std::string& dir, SetupInf* script) {
  const std::string& built = BuiltDisks();
  if (built.empty()) return false;
  CopyTree(built, dir);
  if (!script) return true;
  std::string error;
  return ParseSetupInf(ReadBytes(dir + "DISK1\\SETUP.INF"), script, &error);
}

std::map<std::string, std::string> TreeListing(const std::string& dir) {
  std::map<std::string, std::string> out;
  List(dir, "", &out);
  return out;
}

// Call this before the run; problem must stay valid until the dialog has been answered.
void AnswerFileError(MessageBoxScript& boxes, int button, std::string* problem) {
  boxes.OnDialog(kFileError, [button, problem](HWND box) {
    *problem = ItemText(box, kPromptText);
    PressButton(box, button);
  });
}

void CancelFileError(MessageBoxScript& boxes, std::string* problem) { AnswerFileError(boxes, IDCANCEL, problem); }

// Returns -1 when the run never reached call k, so an undisturbed result can't pass for a handled
// failure.
int WithCallFailed(HMODULE engine, long k, int button, std::string* problem, const std::function<int()>& go) {
  FaultPoints faults(engine, FaultMode::Fail, k);
  MessageBoxScript boxes;
  AnswerFileError(boxes, button, problem);
  const int result = go();
  EXPECT_TRUE(faults.fired());
  return faults.fired() ? result : -1;
}

// Clean means go returned 1 and no box appeared. The count and trace are filled in either way.
bool CountedCleanRun(HMODULE engine, const std::function<int()>& go, long* calls, std::vector<std::string>* trace) {
  FaultPoints count(engine, FaultMode::Count, 0);
  MessageBoxScript boxes;
  const bool clean = go() == 1 && boxes.Boxes().empty();
  *calls = count.calls();
  *trace = count.trace();
  return clean;
}
