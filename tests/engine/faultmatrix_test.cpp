// Every mutating file-system call of a copy is a point where it can fail or where the
// process can die. For a copy that replaces older files (one read-only, one hidden),
// keeps a newer one, makes nested folders, spans two disks and writes its log, each
// call k of the K a complete run makes is, in turn:
//   - failed as Windows would fail it: the run asks about it; Cancel leaves the target
//     exactly as before, Retry ends complete;
//   - the place of a kill, just before it and just after it: the next run undoes the
//     killed one and ends complete, or, cancelled, leaves the target as before the
//     killed run (as after it, once that run had committed);
// and each call of the recovery of a killed run is the place of a second kill, after
// which the next run still brings the target back. Nothing outside the target ever
// changes, the disks included.
//
// LX_FAULT_EVERY=N takes every N-th k only (and always the commit and the last call).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "enginedisks.h"
#include "faultpoints.h"
#include "insteng.h"
#include "msgboxscript.h"
#include "change.h"
#include "repair.h"
#include "testfiles.h"

namespace {

constexpr char kDiskPrompt[] = "Insert a disk";

ULONGLONG Year(WORD year) {
  SYSTEMTIME time = {year, 1, 0, 1, 0, 0, 0, 0};
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

HMODULE Engine() { return GetModuleHandleA("INSTENG.DLL"); }

// A folder tree as it stands (names, attributes, times, contents), to put it back
// exactly: the state a killed run left, used twice.
class TreeCopy {
 public:
  explicit TreeCopy(const std::string& dir) { Take(dir, ""); }
  void PutBack(const std::string& dir) const {
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    for (const Entry& entry : entries_) {
      const std::string path = dir + entry.name;
      if (entry.folder) {
        CreateDirectoryA(path.c_str(), nullptr);
      } else {
        WriteBytes(path, entry.bytes);
        SetWriteTime(path, entry.time);
      }
    }
    // Last, and deepest first: a read-only folder would refuse what goes in it.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      SetFileAttributesA((dir + entry->name).c_str(), entry->attributes);
    }
  }

 private:
  struct Entry {
    std::string name;
    bool folder;
    DWORD attributes;
    ULONGLONG time;
    std::string bytes;
  };
  void Take(const std::string& dir, const std::string& prefix) {
    ForEachEntry(dir, [&](const WIN32_FIND_DATAA& found) {
      const std::string name = prefix + found.cFileName;
      const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entries_.push_back({name, folder, found.dwFileAttributes, folder ? 0 : WriteTime(dir + found.cFileName),
                          folder ? "" : ReadBytes(dir + found.cFileName)});
      if (folder) Take(dir + found.cFileName + "\\", name + "\\");
    });
  }
  std::vector<Entry> entries_;
};

class FaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyDisks(disks_.path()));
    disk1_ = disks_ / "DISK1\\";
    target_ = place_ / "LXLM\\";
    const std::string outside = place_ / "OUTSIDE\\";
    CreateDirectoryA(outside.c_str(), nullptr);
    WriteBytes(outside + "OTHER.TXT", "another program's file");
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    disksBefore_ = TreeListing(disks_.path());
    Prepare();
    before_ = TreeListing(place_.path());
    // A clean run: what complete is, and the calls it makes.
    ASSERT_TRUE(CountedCleanRun(Engine(), [&] { return Go(); }, &calls_, &trace_));
    complete_ = TreeListing(place_.path());
    completeLog_ = Log();
    ASSERT_NE(before_, complete_);
    for (size_t i = 0; i < trace_.size(); ++i) {
      if (trace_[i].find("~SETUP.JNL COMMITTED") != std::string::npos) commitCall_ = static_cast<long>(i) + 1;
    }
    ASSERT_GT(commitCall_, 0) << "the run writes its commit";
    // The log goes in with the run's files, through a temporary file of the journal's,
    // before the commit: a rollback, or the recovery after a kill, takes it back too.
    const std::string logMove = "MoveFileA ";
    long logPlaced = 0;
    for (size_t i = 0; i < trace_.size(); ++i) {
      if (trace_[i].compare(0, logMove.size(), logMove) == 0 &&
          trace_[i].find(" " + target_ + "SETUP.LOG") != std::string::npos) {
        logPlaced = static_cast<long>(i) + 1;
      }
    }
    ASSERT_GT(logPlaced, 0) << "the log is moved into place";
    ASSERT_LT(logPlaced, commitCall_) << "the log goes in before the commit";
    Prepare();
  }
  void TearDown() override {
    EXPECT_EQ("", ListingDifferences(disksBefore_, TreeListing(disks_.path()))) << "the disks are never written";
    DestroyWindow(owner_);
  }

  // The target as its user had it: an older read-only READ.ME, an older hidden
  // PLAIN.DAT, a newer DOS\DOS.TXT that stays, and a file of the user's own.
  void Prepare() {
    RemoveTree(target_);
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA((target_ + "DOS").c_str(), nullptr);
    Put("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
    Put("PLAIN.DAT", "an old plain one", 1991, FILE_ATTRIBUTE_HIDDEN);
    Put("DOS\\DOS.TXT", "a newer one", 2030, 0);
    Put("MINE.TXT", "the user's own", 2000, 0);
  }
  void Put(const std::string& name, const std::string& bytes, WORD year, DWORD attributes) {
    WriteBytes(target_ + name, bytes);
    SetWriteTime(target_ + name, Year(year));
    if (attributes) SetFileAttributesA((target_ + name).c_str(), attributes);
  }

  int Go(std::initializer_list<const char*> sections = {"MAIN", "DOS", "PLAIN"}) {
    if (!SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str())) return -1;
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    for (const char* section : sections) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    return GOSETUP(owner_, 1);
  }
  // The same installation, cancelled when it asks for disk 2; `asks` when it has a file
  // to copy from there (not when the script's files are all in place already).
  int GoAndCancelAtDiskTwo(bool asks = true) {
    const std::string disk2 = disks_ / "DISK2", away = disks_ / "AWAY";
    if (!MoveFileA(disk2.c_str(), away.c_str())) return -1;
    MessageBoxScript boxes;
    bool asked = false;
    boxes.OnDialog(kDiskPrompt, [&](HWND prompt) {
      asked = true;
      PressButton(prompt, IDCANCEL);
    });
    const int result = Go();
    MoveFileA(away.c_str(), disk2.c_str());
    EXPECT_EQ(asks, asked) << "the run asked for disk 2";
    return result;
  }
  // The engine driver killed at its `at`-th call: "kill-before" or "kill-after".
  int Killed(const char* mode, long at, const char* sections = "MAIN DOS PLAIN") {
    return RunAndWait("\"" + ProgramDir() + "enginedriver.exe\" " + mode + " " + std::to_string(at) + " install " +
                      disk1_ + " " + target_ + " " + sections);
  }
  std::string Log() { return ReadBytes(target_ + "SETUP.LOG"); }
  FileListing Now() { return TreeListing(place_.path()); }
  std::string Call(long k) const {
    return "call " + std::to_string(k) + " of " + std::to_string(calls_) + ": " + trace_[k - 1];
  }
  std::set<long> Points() const {
    std::set<long> points = {commitCall_, calls_};
    for (long k = 1; k <= calls_; k += FaultEvery()) points.insert(k);
    return points;
  }
  // A run that made no change the user must hear about ended complete, or left what
  // the next run finishes (a backup that could not go stays in the journal's care).
  void ExpectCompleteNowOrAfterTheNextRun(int result) {
    EXPECT_EQ(1, result);
    if (Now() == complete_) return;
    EXPECT_TRUE(Exists(target_ + "~SETUP.JNL")) << "what is left over is on record";
    MessageBoxScript boxes;
    EXPECT_EQ(1, Go());
    EXPECT_EQ("", ListingDifferences(complete_, Now()));
  }
  void KillEverywhere(const char* mode, bool after) {
    std::printf("K = %ld mutating calls, the commit at %ld\n", calls_, commitCall_);
    for (long k : Points()) {
      SCOPED_TRACE(std::string(mode) + " " + Call(k));
      Prepare();
      ASSERT_EQ(static_cast<int>(kFaultKillCode), Killed(mode, k));
      const TreeCopy killed(target_);
      {
        MessageBoxScript boxes;
        EXPECT_EQ(1, Go());
        EXPECT_TRUE(boxes.Boxes().empty());
      }
      EXPECT_EQ("", ListingDifferences(complete_, Now()));
      EXPECT_NE(std::string::npos, Log().find("RESULT\tCOMPLETE"));
      killed.PutBack(target_);
      // Once the killed run had committed, its files are in place: the next run finds
      // the script's files there and ends complete without the disk.
      const bool committed = after ? k >= commitCall_ : k > commitCall_;
      EXPECT_EQ(committed ? 1 : 0, GoAndCancelAtDiskTwo(!committed));
      EXPECT_EQ("", ListingDifferences(committed ? complete_ : before_, Now()));
    }
  }

  TempDir disks_, place_;
  std::string disk1_, target_;
  HWND owner_ = nullptr;
  FileListing disksBefore_, before_, complete_;
  std::string completeLog_;
  long calls_ = 0, commitCall_ = 0;
  std::vector<std::string> trace_;
};

TEST_F(FaultMatrix, EveryFailedCallIsAskedAboutAndCancelOrRetryEndsWhole) {
  std::printf("K = %ld mutating calls\n", calls_);
  for (long k : Points()) {
    SCOPED_TRACE(Call(k));
    for (int answer : {IDCANCEL, IDRETRY}) {
      SCOPED_TRACE(answer == IDCANCEL ? "Cancel" : "Retry");
      Prepare();
      std::string problem;
      const int result = WithCallFailed(Engine(), k, answer, &problem, [&] { return Go(); });
      ASSERT_NE(-1, result);
      if (problem.empty()) {
        ExpectCompleteNowOrAfterTheNextRun(result);
        break;
      }
      if (answer == IDRETRY) {
        EXPECT_EQ(1, result) << problem;
        EXPECT_EQ("", ListingDifferences(complete_, Now())) << problem;
        EXPECT_EQ(completeLog_, Log());
      } else {
        EXPECT_EQ(0, result) << problem;
        EXPECT_EQ("", ListingDifferences(before_, Now())) << problem;
        EXPECT_NE(std::string::npos, Log().find("RESULT\tFAILED")) << problem;
      }
    }
  }
}

// The journal's rule, read from the clean run's calls up to the commit: every change
// is made only once the lines written before it are flushed to the disk; only a
// temporary file may be made and written while its own line waits for the next flush.
TEST_F(FaultMatrix, EveryChangeWaitsForTheJournalsLinesToBeOnTheDisk) {
  const std::string journal = target_ + "~SETUP.JNL";
  bool pending = false;
  int temporaryCalls = 0;
  for (long k = 1; k < commitCall_; ++k) {
    const std::string& call = trace_[k - 1];
    const size_t space = call.find(' ');
    const std::string name = call.substr(0, space);
    const std::string path = call.substr(space + 1, call.find(' ', space + 1) - space - 1);
    if (path == journal && name == "WriteFile") {
      // A MADE line confirms a create already made: it describes no change to come.
      pending = pending || call.compare(name.size() + path.size() + 2, 5, "MADE\t") != 0;
    } else if (path == journal && name == "FlushFileBuffers") {
      pending = false;
    } else if (name.compare(0, 8, "MoveFile") != 0 && path.find("\\~L") != std::string::npos &&
               path.size() > 4 && path.compare(path.size() - 4, 4, ".TMP") == 0) {
      temporaryCalls += pending;
    } else {
      EXPECT_FALSE(pending) << call;
    }
  }
  EXPECT_GT(temporaryCalls, 0) << "temporary files are made before their lines are flushed";
}

// A batch's intents are all on record before its first file is made. A file another
// program makes, after a kill, at the name of one the killed run never reached is not
// the run's: its recovery keeps it and says so in the log, and removes what the run did
// make.
TEST_F(FaultMatrix, TheRecoveryKeepsAFileTheKilledRunNeverMade) {
  std::vector<long> creates;  // the calls that create a file of the product under its name
  const std::string create = "CreateFileA " + target_;
  for (size_t i = 0; i < trace_.size(); ++i) {
    const std::string& call = trace_[i];
    if (call.compare(0, create.size(), create) == 0 && call.find("\\~") == std::string::npos &&
        call.find("SETUP.LOG") == std::string::npos) {
      creates.push_back(static_cast<long>(i) + 1);
    }
  }
  ASSERT_GE(creates.size(), 2u);
  ASSERT_NE(std::string::npos, trace_[creates[0]].find("~SETUP.JNL MADE\t")) << "the first is a batch's, confirmed";
  const std::string made = trace_[creates[0] - 1].substr(std::string("CreateFileA ").size());
  const std::string never = trace_[creates[1] - 1].substr(std::string("CreateFileA ").size());
  ASSERT_EQ(static_cast<int>(kFaultKillCode), Killed("kill-before", creates[1]));
  ASSERT_TRUE(Exists(made));
  ASSERT_TRUE(WriteBytes(never, "another program's file"));
  EXPECT_EQ(0, GoAndCancelAtDiskTwo());
  EXPECT_EQ("another program's file", ReadBytes(never));
  EXPECT_FALSE(Exists(made));
  EXPECT_NE(std::string::npos, Log().find("IGNORED\tCREATED 0  " + never + "\r\n")) << Log();
}

TEST_F(FaultMatrix, AKillJustBeforeAnyCallIsUndoneByTheNextRun) { KillEverywhere("kill-before", false); }

TEST_F(FaultMatrix, AKillJustAfterAnyCallIsUndoneByTheNextRun) { KillEverywhere("kill-after", true); }

// The recovery of a run killed just before its commit (everything to undo) and of one
// killed just after it (the backups left to remove), killed in its turn at each call.
TEST_F(FaultMatrix, AKillDuringTheRecoveryIsFinishedByTheRunAfter) {
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "killed after the commit" : "killed before the commit");
    Prepare();
    ASSERT_EQ(static_cast<int>(kFaultKillCode), Killed(committed ? "kill-after" : "kill-before", commitCall_));
    const TreeCopy killed(target_);
    long recovery = 0;
    {
      // The unknown section is refused once the recovery is done: its calls are those
      // made before the refusal.
      FaultPoints count(Engine(), FaultMode::Count, 0);
      MessageBoxScript boxes;
      boxes.Answer(IDOK, [&](HWND) { recovery = count.calls(); });
      EXPECT_EQ(0, Go({"NOSUCH"}));
    }
    std::printf("the recovery %s the commit: %ld calls\n", committed ? "after" : "before", recovery);
    ASSERT_GT(recovery, 0);
    for (long j = 1; j <= recovery; ++j) {
      for (const char* mode : {"kill-before", "kill-after"}) {
        SCOPED_TRACE(std::string(mode) + " recovery call " + std::to_string(j));
        killed.PutBack(target_);
        ASSERT_EQ(static_cast<int>(kFaultKillCode), Killed(mode, j));
        MessageBoxScript boxes;
        boxes.Answer(IDOK);
        EXPECT_EQ(0, Go({"NOSUCH"}));
        EXPECT_EQ("", ListingDifferences(committed ? complete_ : before_, Now()));
      }
    }
  }
}

// A run over an installation GOSETUP made of `sections`, as it stands before the run
// (kept to be put back before each case), and the K mutating calls a clean `Go` makes,
// with the commit and the flush that makes it stand.
class InstalledMatrix : public ::testing::Test {
 protected:
  void Install(std::initializer_list<const char*> sections) {
    ASSERT_TRUE(CopyDisks(disks_.path()));
    disk1_ = disks_ / "DISK1\\";
    target_ = place_ / "LXLM\\";
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    MessageBoxScript boxes;
    ASSERT_TRUE(SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str()));
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    for (const char* section : sections) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    ASSERT_EQ(1, GOSETUP(owner_, 1));
  }
  // The state each case starts from is the folder as it stands now; the clean run's
  // calls are counted from there.
  void CountCleanRun() {
    start_ = std::make_unique<TreeCopy>(target_);
    before_ = Now();
    ASSERT_TRUE(CountedCleanRun(Engine(), [&] { return Go(); }, &calls_, &trace_));
    complete_ = Now();
    for (size_t i = 0; i < trace_.size(); ++i) {
      if (trace_[i].find("~SETUP.JNL COMMITTED") != std::string::npos) commitCall_ = static_cast<long>(i) + 1;
    }
    ASSERT_GT(commitCall_, 0);
    // The commit stands once its line is flushed.
    for (size_t i = commitCall_; i < trace_.size() && !committed_; ++i) {
      if (trace_[i].compare(0, 16, "FlushFileBuffers") == 0) committed_ = static_cast<long>(i) + 1;
    }
    ASSERT_GT(committed_, commitCall_);
  }
  void TearDown() override { DestroyWindow(owner_); }
  // The run under test, after SETUPINITIALIZE, SETLOGFILE and `sections` queued.
  virtual int Go() = 0;
  bool Prepare(std::initializer_list<const char*> sections) {
    if (!SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str())) return false;
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    for (const char* section : sections) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    return true;
  }
  FileListing Now() { return TreeListing(place_.path()); }
  // The installation's files as a run that went on left them, its log and journal left
  // out: a backup that could not go is the next run's, with a folder it alone keeps.
  FileListing Files() {
    FileListing files = Now();
    files.erase("LXLM\\SETUP.LOG");
    files.erase("LXLM\\~SETUP.JNL");
    std::vector<std::string> backups;
    for (const auto& [name, what] : files) {
      if (name.find("\\~LB") != std::string::npos) backups.push_back(name);
    }
    for (const std::string& name : backups) {
      files.erase(name);
      const std::string folder = name.substr(0, name.rfind('\\') + 1);
      if (!complete_.count(folder)) files.erase(folder);
    }
    return files;
  }
  FileListing Complete() const {
    FileListing want = complete_;
    want.erase("LXLM\\SETUP.LOG");
    return want;
  }
  // Each call k failed, its question answered Cancel, then Retry: Cancel before the
  // commit's flush leaves everything as before (Go answers `stopped`); Retry, a failure
  // nobody is asked about, or one past the commit ends complete (`lenient` may pass over
  // what the failed call `k` may leave: a backup, an empty folder).
  void FailEveryCall(int stopped, const std::function<void(long k, FileListing*)>& lenient = {}) {
    for (long k = 1; k <= calls_; ++k) {
      SCOPED_TRACE(Call(k));
      for (int answer : {IDCANCEL, IDRETRY}) {
        SCOPED_TRACE(answer == IDCANCEL ? "Cancel" : "Retry");
        start_->PutBack(target_);
        std::string problem;
        const int result = WithCallFailed(Engine(), k, answer, &problem, [&] { return Go(); });
        ASSERT_NE(-1, result);
        if (problem.empty() || answer == IDRETRY || k > committed_) {
          EXPECT_EQ(1, result) << problem;
          FileListing files = Files();
          if (lenient) lenient(k, &files);
          EXPECT_EQ("", ListingDifferences(Complete(), files)) << problem;
          if (problem.empty()) break;
        } else {
          EXPECT_EQ(stopped, result) << problem;
          EXPECT_EQ("", ListingDifferences(before_, Now())) << problem;
        }
      }
    }
  }
  std::string Call(long k) const {
    return "call " + std::to_string(k) + " of " + std::to_string(calls_) + ": " + trace_[k - 1];
  }

  TempDir disks_, place_;
  std::string disk1_, target_;
  HWND owner_ = nullptr;
  std::unique_ptr<TreeCopy> start_;
  FileListing before_, complete_;
  long calls_ = 0, commitCall_ = 0, committed_ = 0;
  std::vector<std::string> trace_;
};

// A repair (REPAIRSETUP) of an installation with one file deleted and one damaged, on
// two disks: each call k of the K a clean repair makes is failed (Cancel leaves the
// installation and its log as before the repair, Retry ends repaired) and the place of
// a kill (the next repair undoes the killed one and ends repaired).
class RepairMatrix : public InstalledMatrix {
 protected:
  void SetUp() override {
    Install({"MAIN", "DOS", "PLAIN"});
    DeleteFileA((target_ + "READ.ME").c_str());
    std::string bytes = ReadBytes(target_ + "BIG2.BIN");
    const ULONGLONG time = WriteTime(target_ + "BIG2.BIN");
    bytes[bytes.size() / 2] ^= 0x44;
    WriteBytes(target_ + "BIG2.BIN", bytes);
    SetWriteTime(target_ + "BIG2.BIN", time);
    CountCleanRun();
    ASSERT_NE(before_, complete_);
  }
  int Go() override {
    const auto repair = reinterpret_cast<RepairSetupFunction>(GetProcAddress(Engine(), "REPAIRSETUP"));
    if (!repair || !Prepare({"MAIN", "DOS", "PLAIN"})) return -1;
    const std::string chosen = target_ + "READ.ME" + std::string(1, '\0') + target_ + "BIG2.BIN" + std::string(2, '\0');
    return repair(owner_, chosen.c_str());
  }
};

TEST_F(RepairMatrix, EveryFailedCallIsAskedAboutAndCancelLeavesItAsBeforeOrRetryRepairs) {
  std::printf("K = %ld mutating calls of a repair, the commit at %ld (flushed at %ld)\n", calls_, commitCall_, committed_);
  // Past the commit a backup may stay, or the log as it was: repaired all the same.
  FailEveryCall(0);
}

TEST_F(RepairMatrix, AKillAnywhereIsUndoneByTheNextRepair) {
  for (const char* mode : {"kill-before", "kill-after"}) {
    for (long k = 1; k <= calls_; ++k) {
      SCOPED_TRACE(std::string(mode) + " " + Call(k));
      start_->PutBack(target_);
      ASSERT_EQ(static_cast<int>(kFaultKillCode),
                RunAndWait("\"" + ProgramDir() + "enginedriver.exe\" " + mode + " " + std::to_string(k) + " repair " +
                           disk1_ + " " + target_ + " READ.ME BIG2.BIN"));
      MessageBoxScript boxes;
      EXPECT_EQ(1, Go());
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ("", ListingDifferences(complete_, Now()));
    }
  }
}

// A change (CHANGESETUP) of an installation of MAIN and DOS to MAIN and PLAIN: DOS's file
// goes, PLAIN's is written. Each call k of the K a clean change makes is failed (Cancel
// leaves the installation and its log as they were, Retry ends changed; past the commit
// it ends changed) and the place of a kill (the next change finishes or undoes the
// killed one and ends changed).
class ChangeMatrix : public InstalledMatrix {
 protected:
  void SetUp() override {
    Install({"MAIN", "DOS"});
    CountCleanRun();
    ASSERT_FALSE(complete_.count("LXLM\\DOS\\DOS.TXT"));
    ASSERT_TRUE(complete_.count("LXLM\\PLAIN.DAT"));
  }
  int Go() override {
    const auto change = reinterpret_cast<ChangeSetupFunction>(GetProcAddress(Engine(), "CHANGESETUP"));
    if (!change || !Prepare({"MAIN", "PLAIN"})) return -1;
    return change(owner_, "\0");
  }
};

TEST_F(ChangeMatrix, EveryFailedCallIsAskedAboutAndCancelLeavesItAsItWasOrRetryChanges) {
  std::printf("K = %ld mutating calls of a change, the commit at %ld (flushed at %ld)\n", calls_, commitCall_, committed_);
  FailEveryCall(3, [&](long k, FileListing* files) {
    // A folder left empty that cannot go stays, on record, for the uninstall.
    if (trace_[k - 1].compare(0, 16, "RemoveDirectoryA") == 0) files->erase("LXLM\\DOS\\");
  });
}

TEST_F(ChangeMatrix, AKillAnywhereIsFinishedOrUndoneByTheNextChange) {
  for (const char* mode : {"kill-before", "kill-after"}) {
    for (long k = 1; k <= calls_; ++k) {
      SCOPED_TRACE(std::string(mode) + " " + Call(k));
      start_->PutBack(target_);
      ASSERT_EQ(static_cast<int>(kFaultKillCode),
                RunAndWait("\"" + ProgramDir() + "enginedriver.exe\" " + mode + " " + std::to_string(k) + " change " +
                           disk1_ + " " + target_ + " MAIN PLAIN"));
      MessageBoxScript boxes;
      EXPECT_EQ(1, Go());
      EXPECT_TRUE(boxes.Boxes().empty());
      FileListing now = Now();
      const FileListing want = Complete();
      now.erase("LXLM\\SETUP.LOG");
      // Killed as the log lost the lines of what went after the commit: its temporary
      // file stays (as after the icons' lines; no journal is left to finish it).
      for (auto at = now.begin(); at != now.end();) at = k > committed_ && at->first.find("\\~LX") != std::string::npos ? now.erase(at) : std::next(at);
      EXPECT_EQ("", ListingDifferences(want, now));
      const std::string log = ReadBytes(target_ + "SETUP.LOG");
      EXPECT_TRUE(log.find("SECTION\tPLAIN\t") != std::string::npos && log.find("SECTION\tDOS\t") == std::string::npos) << log;
    }
  }
}

}  // namespace
