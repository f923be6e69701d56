#include "copyrun.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "askdlg.h"
#include "destination.h"
#include "engine.h"
#include "fileplan.h"
#include "filewrite.h"
#include "handle.h"
#include "journal.h"
#include "keptengine.h"
#include "paths.h"
#include "pathchars.h"
#include "progressdlg.h"
#include "setuplog.h"
#include "shortcuts.h"
#include "textline.h"
#include "texts.h"
#include "uninstallentry.h"
#include "writetime.h"

namespace {

struct Planned {
  const InfFile* file;
  std::string destination;
  const QueuedSection* queued;
  const InfSection* section;
  bool first;  // the first file of its queued section
  bool beside = false;  // put beside the user's file of the same name, as NAME.NEW
};

// A destination as its parts: the target folder and the script's path below it.
struct PartedName {
  std::string_view target, rest;
  size_t size() const { return target.size() + rest.size(); }
  int UpperAt(size_t at) const {
    return std::toupper(static_cast<unsigned char>(at < target.size() ? target[at] : rest[at - target.size()]));
  }
};

// `a` against `b` as their UpperAscii forms compare: <0, 0 or >0.
int CompareUpper(const PartedName& a, const PartedName& b) {
  for (size_t at = 0; at < a.size() && at < b.size(); ++at) {
    if (a.UpperAt(at) != b.UpperAt(at)) return a.UpperAt(at) - b.UpperAt(at);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

PartedName AsPlanned(const void* planned) {
  const Planned& file = **static_cast<const Planned* const*>(planned);
  return {file.queued->target, file.file->destination};
}

// For the C library's sort and search (no template code in the engine for them).
int ComparePlanned(const void* a, const void* b) { return CompareUpper(AsPlanned(a), AsPlanned(b)); }
int CompareToName(const void* name, const void* planned) {
  return CompareUpper({*static_cast<const std::string*>(name), ""}, AsPlanned(planned));
}

// Room left in a path for the temporary names made beside a file.
constexpr size_t kMaxTarget = MAX_PATH - 16;

// A batch of files whose intents one flush of the journal puts on record: bounded so
// that the record runs only a little ahead of the copy.
constexpr size_t kBatchFiles = 128;
constexpr uint64_t kBatchBytes = 16 << 20;

// Older when the script's time cannot be read: the disk's file replaces it.
FileAge AgeAgainst(const WIN32_FILE_ATTRIBUTE_DATA& found, const std::string& scriptTime) {
  FILETIME time;
  if (!ScriptTime(scriptTime, &time)) return FileAge::Older;
  const auto ticks = [](const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  return AgeOf(ticks(found.ftLastWriteTime), ticks(time));
}

bool SameSha(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, kSha256Bytes) == 0; }

// What an update names this version's file that it puts beside a file the user changed.
constexpr char kBesideSuffix[] = ".NEW";
constexpr size_t kBesideLength = sizeof kBesideSuffix - 1;

bool EndsAsBeside(const std::string& path) {
  return path.size() > kBesideLength && UpperAscii(path.substr(path.size() - kBesideLength)) == kBesideSuffix;
}

// Whether a file the user changed may get this version's beside it: not one that is
// such a file itself (nor one whose path would not fit).
bool IsBesideName(const std::string& path) { return path.size() + kBesideLength < kMaxTarget && !EndsAsBeside(path); }

uint64_t Ticks(const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// What stands at `path` (a plain file, `found` its attributes) against the script's
// `file` and the path's line in the record (null for none), from one read: `size`,
// `crc` and `sha` get what it holds (when it was read: it is when there is a line, or
// it has the script's size).
FileOnDisk Judge(const std::string& path, const WIN32_FILE_ATTRIBUTE_DATA& found, const InfFile* file,
                 const SetupLog::Record* record, uint64_t* size, uint32_t* crc, unsigned char sha[kSha256Bytes]) {
  FileOnDisk disk = {};
  disk.exists = true;
  disk.age = file ? AgeAgainst(found, file->time) : FileAge::Older;
  *size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  *crc = 0;
  disk.timeRecorded = record && record->timed && AgeOf(Ticks(found.ftLastWriteTime), record->time) == FileAge::Same;
  if (!record && (!file || *size != file->size)) return disk;
  Handle in(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!in.ok() || !Measure(in.get(), size, crc, sha)) return disk;
  disk.scriptBytes = file && *size == file->size && *crc == file->crc;
  disk.asRecorded = record && *size == record->size && *crc == record->crc && (!record->hashed || SameSha(sha, record->sha));
  return disk;
}

bool IsPlainAscii(const std::string& name) {
  for (const unsigned char c : name) {
    if (c >= 0x80 || c == '?') return false;
  }
  return true;
}

// The names in `folder` (long and short, in capitals), from one listing; false when
// they cannot all be told apart by ASCII case alone (a name beyond ASCII, or one the
// code page cannot show: its file system's case folding decides), or the folder
// cannot be listed (`names` then left empty). A folder that is not there holds nothing.
bool ListNames(const std::string& folder, std::set<std::string>* names) {
  WIN32_FIND_DATAA found;
  const HANDLE listing = FindFirstFileA((folder + "*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  bool plain = true;
  do {
    for (const char* name : {found.cFileName, found.cAlternateFileName}) {
      plain = plain && IsPlainAscii(name);
      if (*name) names->insert(UpperAscii(name));
    }
  } while (plain && FindNextFileA(listing, &found));
  const bool whole = plain && GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(listing);
  if (!whole) names->clear();
  return whole;
}

bool SameName(const std::string& a, const std::string& b) { return !b.empty() && lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The folder named `folder` beside the source directory: DISK2 beside ...\DISK1\.
std::string Sibling(const std::string& sourceDir, const std::string& folder) {
  if (sourceDir.size() < 2) return "";
  const int found = LastSeparatorBefore(sourceDir.c_str(), sourceDir.size() - 1);
  const size_t slash = found < 0 ? std::string::npos : static_cast<size_t>(found);
  if (slash == std::string::npos) return "";
  return sourceDir.substr(0, slash + 1) + folder + "\\";
}

// "The file ... cannot be written.", with the reason when the disk is full.
std::string WriteProblem(const std::string& path, DWORD error) {
  std::string text = Say(Msg::WriteFailed, {path});
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) text += std::string("\n") + Say(Msg::DiskFull);
  return text;
}

constexpr char kJournalName[] = "~SETUP.JNL";

// Where the run keeps its journal: beside the log, else in the first target.
std::string JournalPath() {
  const EngineState& engine = Engine();
  if (!engine.logPath.empty()) return DirectoryOf(engine.logPath) + kJournalName;
  if (!engine.queue.empty()) return engine.queue.front().target + kJournalName;
  return "";
}

// Undoes the run whose journal is at `journal` (finishes it past its commit); a change
// that cannot be undone now keeps the journal and is asked about (Retry); false when the
// user gave up. `found` whether there was one, `refused` its lines not acted on.
bool RecoverOrAsk(HWND owner, const std::string& journal, std::vector<std::string>* refused, bool* found) {
  for (;;) {
    refused->clear();
    const Journal::Recovery recovery = Journal::Recover(journal, refused);
    *found = *found || recovery.changes >= 0;
    if (recovery.stuck.empty()) return true;
    if (AskAboutFile(owner, Say(Msg::ReplaceFailed, {recovery.stuck})) != Choice::Retry) return false;
  }
}

class CopyRun {
 public:
  explicit CopyRun(HWND owner) : owner_(owner), journal_(JournalPath()) {
    // A folder is let go just before the undo removes it.
    journal_.OnRemovingFolder([this](const std::string& folder) { destinations_.Release(folder); });
  }
  int16_t Run();

 private:
  enum class Step { Done, Skipped, Cancelled };
  // Look: the file could not be created where nothing stood; it is looked at first.
  // Foreign: a repair's file from the disks is not the one the log recorded.
  enum class Try { Done, Problem, Cancelled, Look, Foreign };

  RunOutcome RecoverAndCopy();
  bool Admit();
  bool Recover();
  bool Plan(std::string* problem);
  RunOutcome CopyAll();
  bool CommitOrAsk();
  bool KeepOrAsk();
  const SetupLog::Record* RecordOf(const std::string& path) const;
  bool ScriptSame(const Planned& planned, const SetupLog::Record* record) const;
  Try KeepOrWrite(const Planned& planned, const WIN32_FILE_ATTRIBUTE_DATA& found, bool* write, std::string* problem);
  void LogFound(RecordKind kind, const std::string& path, const WIN32_FILE_ATTRIBUTE_DATA& found, uint64_t size,
                uint32_t crc, const unsigned char* sha);
  void LogWritten(const Planned& planned, const std::string& path);
  bool InNewScript(const std::string& path) const;
  bool RemoveDropped();
  void TellKeptChanged();
  bool AsInstalled(const Planned& planned, const unsigned char* sha) const;
  bool WriteLog(RunOutcome outcome, bool withTheRun, bool* cancelled = nullptr);
  std::string Problem(Msg msg, const std::string& path);
  Step Install(const Planned& planned);
  Try Attempt(const Planned& planned, std::string* problem);
  Try Replace(const Planned& planned, std::string* problem);
  Try Create(const Planned& planned, std::string* problem);
  enum class Then { Close, CloseAhead };
  Try Fill(Handle& out, const std::string& source, const Planned& planned, Then then, std::string* problem);
  Try PutInPlace(const std::string& temp, DWORD attributes, const Planned& planned, std::string* problem);
  void PlanBatch(size_t from);
  bool LeftAlone(const Planned& planned) const;
  void KeepRecord(const Planned& planned);
  bool Missing(const std::string& path);
  bool Locate(const InfFile& file, std::string* source);
  void PrefetchAfter(const Planned& planned);
  void BeforeAsking();
  bool IsFixedDrive(const std::string& path);
  HWND window() const { return progress_ && progress_->window() ? progress_->window() : owner_; }

  HWND owner_;
  std::vector<Planned> plan_;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  Destinations destinations_;  // declared before the journal: held while it works
  Journal journal_;
  SetupLog log_;
  std::unique_ptr<ProgressDialog> progress_;
  std::unique_ptr<ReadAhead> readAhead_;
  std::vector<bool> create_;  // by plan_: to be created under its own name, on record
  size_t batchEnd_ = 0;       // the end of the batch the journal has the intents of
  // What the run knows each folder to hold, from one listing (ListNames) and what it
  // created there since; `plain` false when the folder's files are looked at one by one.
  struct Listing {
    bool plain = false;
    std::set<std::string> names;
  };
  std::map<std::string, Listing> listed_;
  std::map<char, bool> fixedDrives_;  // by drive letter: its files are closed ahead
  bool skipped_ = false;
  bool failed_ = false;
  enum class Admission { Pending, Done, Refused };
  Admission admission_ = Admission::Pending;  // of the targets (Admit)
  QueuedSection uninstaller_;  // the uninstaller's place in the queue, when it has one
  // What the log in the log's folder said of each file: a repair's, or an earlier
  // installation's (perhaps written by an earlier version, under its product name).
  std::map<std::string, SetupLog::Record> records_;
  EarlierInstallation earlier_;  // the product's entry in Add/Remove Programs, found once
  std::string earlierProduct_;  // that earlier version's product name, or ""
  // plan_'s files in the order of their destinations as planned, without regard to
  // case (each is its target and the script's path: no copy of every path is kept).
  std::vector<const Planned*> scripted_;
  // Files the user changed since the earlier installation, kept as they were: each
  // with this version's file beside it, or none (the product no longer has it).
  std::vector<std::pair<std::string, std::string>> keptChanged_;
  std::set<std::string> besides_;  // the NAME.NEW paths this run logged (in capitals)
  unsigned char sha_[kSha256Bytes] = {};  // of the file Fill wrote last
  int foreign_ = 0;  // a repair's files not put back: not on the disks as installed, or ignored
  bool logged_ = false;      // the log went in with the run (before its commit)
  bool logWritten_ = false;  // ... and it was written
};

int16_t CopyRun::Run() {
  EngineState& engine = Engine();
  engine.registered = false;
  engine.groupsReplaced = false;
  engine.leftAsItWas = false;
  RunOutcome outcome = RunOutcome::Failed;
  try {
    outcome = RecoverAndCopy();
  } catch (...) {
    // Before the copy made any change (CopyAll undoes its own): the user is told.
    MessageBoxA(owner_, Say(Msg::Unexpected), Caption().c_str(), MB_OK | MB_ICONSTOP);
  }
  try {
    // A run stopped before its targets were admitted (an allocation that failed) admits
    // them now, for its log. A destination that was refused is left exactly as it was:
    // no log, no journal.
    if (admission_ == Admission::Pending) Admit();
    if (admission_ != Admission::Done) {
      engine.queue.clear();
      engine.leftAsItWas = true;
      return 0;
    }
    const bool logged = !engine.logPath.empty() && (logged_ ? logWritten_ : WriteLog(outcome, false));
    // Only a complete installation on record can be removed by its uninstaller.
    engine.registered = logged && outcome == RunOutcome::Complete && !engine.script.uninstallKey.empty() &&
                        RegisterUninstall(DirectoryOf(engine.logPath), log_.InstalledBytes(), earlier_);
    journal_.Finish();
    if (outcome == RunOutcome::Complete || outcome == RunOutcome::Incomplete) TellKeptChanged();
  } catch (...) {
    // The outcome stands; a journal left behind is finished by the next run.
  }
  engine.queue.clear();
  // Stopped and wholly undone: no journal is left for the next run to finish.
  const bool stopped = outcome == RunOutcome::Cancelled || outcome == RunOutcome::Failed;
  engine.leftAsItWas = stopped && GetFileAttributesA(journal_.path().c_str()) == INVALID_FILE_ATTRIBUTES;
  if (outcome == RunOutcome::Complete && foreign_) return 2;
  return outcome == RunOutcome::Complete ? 1 : 0;
}

// What is installed must be on record: a log that cannot be written is asked about
// (Retry, or go on without it). A run that left the target as it was loses nothing
// without its log, and does not ask.
//
// A run that installed writes it before its commit, through the journal (`withTheRun`):
// the record goes in with the files it describes, and a rollback, or the recovery after
// a kill, puts the earlier one back with them.
bool CopyRun::WriteLog(RunOutcome outcome, bool withTheRun, bool* cancelled) {
  const EngineState& engine = Engine();
  const bool installed = outcome == RunOutcome::Complete || outcome == RunOutcome::Incomplete;
  const auto makeTemp = [this](const std::string& folder, std::string* path) { return journal_.NewTemp(folder, path); };
  const auto place = [this](const std::string& temp, const std::string& path) {
    return journal_.Place(temp, path, GetFileAttributesA(path.c_str())) == Journal::Placed::Done;
  };
  // A repair that did not end with the files in place leaves the log as it was: the
  // installation is as it was before it.
  if (engine.repair.on && !installed) return false;
  if (engine.repair.on || engine.change.on) log_.Repairing();
  // A run that left the folder as it was leaves an earlier installation's log as it
  // was: that installation stays whole, its uninstaller's record too.
  if (log_.CarryEarlier(engine.logPath, engine.script.product, earlierProduct_) && !installed) return false;
  if (installed) log_.Folders(journal_.MadeFolders());
  // With the run, Cancel rolls it back as it does for any of its files; Ignore goes on
  // without the log.
  while (!log_.Write(engine.logPath, engine.script.product, outcome, makeTemp, withTheRun ? SetupLog::Place(place) : nullptr)) {
    if (!installed) return false;
    DWORD own = 0;
    const DWORD error = GetLastError();
    const std::string problem = journal_.TakeFailure(&own) ? WriteProblem(journal_.path(), own) : WriteProblem(engine.logPath, error);
    const Choice choice = AskAboutFile(window(), problem);
    if (choice == Choice::Cancel && cancelled) *cancelled = true;
    if (choice != Choice::Retry) return false;
  }
  return true;
}

RunOutcome CopyRun::RecoverAndCopy() {
  if (!Admit() || !Recover()) return RunOutcome::Failed;
  const EngineState& engine = Engine();
  // A repair works from the log of the installation: without one there is nothing to do.
  if (engine.repair.on && !SetupLog::ReadRecords(engine.logPath, engine.script.product, &records_)) {
    return RunOutcome::Failed;
  }
  if (!engine.repair.on && !engine.logPath.empty()) {
    // An update carries the log its earlier version wrote under the product's name of
    // then: its entry in Add/Remove Programs names the folder.
    earlier_ = FindEarlier(engine.script);
    if (!earlier_.key.empty() && SameName(earlier_.folder, DirectoryOf(engine.logPath))) earlierProduct_ = earlier_.product;
    if (!SetupLog::ReadRecords(engine.logPath, engine.script.product, &records_) && !earlierProduct_.empty()) {
      SetupLog::ReadRecords(engine.logPath, earlierProduct_, &records_);
    }
  }
  std::string problem;
  if (Engine().ready && Plan(&problem)) return CopyAll();
  if (!problem.empty()) MessageBoxA(owner_, problem.c_str(), Caption().c_str(), MB_OK | MB_ICONSTOP);
  return RunOutcome::Failed;
}

// The log's folder and every target are the administrators' before anything is read
// from them (a journal left there is read as instructions) or copied; false when the
// user gave up. A target the script cannot use is refused later, by Plan.
bool CopyRun::Admit() {
  const EngineState& engine = Engine();
  std::vector<std::string> folders;
  if (!engine.logPath.empty()) folders.push_back(DirectoryOf(engine.logPath));
  for (const QueuedSection& queued : engine.queue) folders.push_back(queued.target);
  for (const std::string& folder : folders) {
    if (!IsDestinationSyntax(folder)) continue;
    for (std::string problem; !(problem = destinations_.Admit(folder)).empty();) {
      if (AskAboutDestination(owner_, problem) == Choice::Retry) continue;
      admission_ = Admission::Refused;
      return false;
    }
  }
  journal_.Admit(destinations_.held(), destinations_.existing());
  admission_ = Admission::Done;
  return true;
}

// A run that was killed half-way left its journal: it is undone first. A change of it
// that cannot be undone now (a file in use) keeps the journal, and nothing is copied
// over it: Retry tries again; false when the user gave up.
bool CopyRun::Recover() {
  const std::string journal = JournalPath();
  std::vector<std::string> refused;
  bool found = false;
  if (journal.empty()) return true;
  const bool whole = RecoverOrAsk(owner_, journal, &refused, &found);
  if (found) log_.Recovered(journal, refused);
  return whole;
}

// The commit's own line could not be written: asked about like a file (Retry, or the
// run is rolled back); false when it is.
bool CopyRun::CommitOrAsk() {
  while (!journal_.Commit()) {
    DWORD error = 0;
    journal_.TakeFailure(&error);
    BeforeAsking();
    if (AskAboutFile(window(), WriteProblem(journal_.path(), error)) != Choice::Retry) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

// An installation with an entry in Add/Remove Programs keeps its engine and script for
// its repairs (keptengine.h), before the commit, so a rollback takes them back too. One
// that cannot be kept is asked about like a file: Retry, Ignore (installed without:
// it cannot be repaired later), or Cancel (rolled back); false when cancelled.
bool CopyRun::KeepOrAsk() {
  const EngineState& engine = Engine();
  // A repair and a change run the kept engine itself.
  if (engine.repair.on || engine.change.on || engine.logPath.empty() || engine.script.uninstallKey.empty()) return true;
  int kept = 0;
  for (std::string failed; !KeepEngine(DirectoryOf(engine.logPath), journal_, destinations_, &log_, &kept, &failed);) {
    const DWORD error = GetLastError();
    BeforeAsking();
    DWORD own = 0;
    const std::string problem = journal_.TakeFailure(&own) ? WriteProblem(journal_.path(), own) : WriteProblem(failed, error);
    switch (AskAboutFile(window(), problem)) {
      case Choice::Retry: continue;
      case Choice::Ignore: return true;
      case Choice::Cancel: failed_ = true; return false;
    }
  }
  return true;
}

// The record's line of the file at `path`, or null.
const SetupLog::Record* CopyRun::RecordOf(const std::string& path) const {
  const auto record = records_.find(UpperAscii(path));
  return record != records_.end() ? &record->second : nullptr;
}

// Whether the script's file is the vendor's file the record last had for the path: the
// one installed there, or the one put beside the user's (the vendor's did not change).
bool CopyRun::ScriptSame(const Planned& planned, const SetupLog::Record* record) const {
  const SetupLog::Record* beside = RecordOf(planned.destination + kBesideSuffix);
  const bool offered = beside && (beside->kind == kRecordBeside || beside->kind == kRecordVendor);
  // The copy beside it is the later of the two the user was given.
  const SetupLog::Record* given = offered ? beside : record && record->kind == kRecordVendor ? record : nullptr;
  return given && given->size == planned.file->size && given->crc == planned.file->crc;
}

// A line of a file found in place: its own time.
void CopyRun::LogFound(RecordKind kind, const std::string& path, const WIN32_FILE_ATTRIBUTE_DATA& found, uint64_t size,
                       uint32_t crc, const unsigned char* sha) {
  const uint64_t time = Ticks(found.ftLastWriteTime);
  log_.File(kind, size, crc, sha, path, &time);
  if (EndsAsBeside(path)) besides_.insert(UpperAscii(path));
}

// The line of a file the run wrote (sha_): the time the script gave it.
void CopyRun::LogWritten(const Planned& planned, const std::string& path) {
  FILETIME script;
  const bool timed = ScriptTime(planned.file->time, &script);
  const uint64_t time = Ticks(script);
  log_.File(planned.beside ? kRecordBeside : kRecordVendor, planned.file->size, planned.file->crc, sha_, path,
            timed ? &time : nullptr);
  if (planned.beside) besides_.insert(UpperAscii(path));
}

// Whether `path` is a file of this version's script: one the run installs, or one of a
// section not queued now wherever it lies (its folder then is not known).
bool CopyRun::InNewScript(const std::string& path) const {
  const std::string name = UpperAscii(path);
  const size_t count = scripted_.size();
  if (count && std::bsearch(&name, scripted_.data(), count, sizeof scripted_[0], CompareToName)) return true;
  const EngineState& engine = Engine();
  for (const InfSection& section : engine.script.sections) {
    bool queued = false;
    for (const QueuedSection& each : engine.queue) queued = queued || SameName(each.section, section.name);
    // A component a change removes is no longer the installation's.
    if (queued || engine.change.removed.count(UpperAscii(section.name))) continue;
    for (const InfFile& file : section.files) {
      const std::string tail = UpperAscii("\\" + file.destination);
      if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return true;
    }
  }
  return false;
}

// An update: the files on record that this version no longer has, by the rules of
// fileplan.h: one as installed goes with the run (set aside now, gone at the commit,
// back at a rollback or after a kill); one the user changed stays, on record as theirs,
// and is named. A NAME.NEW offered beside a file the user still has stays while that
// file is this version's too. Only inside this run's targets, through folders held and
// judged like them. (A change's removed components go the same way.) False when the
// user cancelled at a file that could not go.
bool CopyRun::RemoveDropped() {
  if (Engine().repair.on) return true;
  for (const auto& [name, record] : records_) {
    if (besides_.count(name) || InNewScript(record.path)) continue;
    const bool offered = EndsAsBeside(record.path) && InNewScript(record.path.substr(0, record.path.size() - kBesideLength));
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!GetFileAttributesExA(record.path.c_str(), GetFileExInfoStandard, &found)) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) log_.Drop(record.path);
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string folder = DirectoryOf(record.path);
    const QueuedSection* inside = nullptr;
    for (const QueuedSection& queued : Engine().queue) {
      if (IsInsideFolder(folder, queued.target)) inside = &queued;
    }
    if (!inside) continue;
    std::string link, refusal;
    if (!destinations_.Holds(folder) &&
        (!FirstLinkBelow(inside->target, folder).empty() || !destinations_.Hold(folder, &link, &refusal))) {
      continue;
    }
    uint64_t size;
    uint32_t crc;
    unsigned char sha[kSha256Bytes];
    const FileOnDisk disk = Judge(record.path, found, nullptr, &record, &size, &crc, sha);
    const RecordLine line = record.Line();
    if (offered) {
      // It stays: the copy offered (a log of an earlier engine has it as copied), or the
      // user's now.
      const BesideStep step = PlanBesideFile(&line, disk, false);
      if (step == BesideStep::KeepUser) LogFound(kRecordUser, record.path, found, size, crc, sha);
      if (step == BesideStep::Carry && record.kind != kRecordBeside) LogFound(kRecordBeside, record.path, found, size, crc, sha);
      continue;
    }
    switch (PlanDroppedFile(line, disk)) {
      case DroppedStep::Remove:
        // One that cannot go now is asked about: Ignore leaves it, on record as it was.
        for (Choice choice = Choice::Retry; choice == Choice::Retry;) {
          if (!journal_.SetAside(record.path, found.dwFileAttributes).empty()) {
            log_.Drop(record.path);
            break;
          }
          BeforeAsking();
          choice = AskAboutFile(window(), Problem(Msg::RemoveFailed, record.path));
          if (choice == Choice::Cancel) return failed_ = true, false;
        }
        break;
      case DroppedStep::KeepUser:
        keptChanged_.push_back({record.path, ""});
        LogFound(kRecordUser, record.path, found, size, crc, sha);
        break;
      case DroppedStep::Forget: log_.Drop(record.path); break;
      case DroppedStep::Leave: break;
    }
  }
  return true;
}

// The files the user changed that an update kept, in one message after the copy.
void CopyRun::TellKeptChanged() {
  std::string list;
  for (const auto& [path, beside] : keptChanged_) {
    if (!beside.empty() && GetFileAttributesA(beside.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    const std::string dropped = Engine().change.on ? path : Say(Msg::KeptDropped, {path});
    list += "\n" + (beside.empty() ? dropped : Say(Msg::KeptBeside, {path, beside}));
  }
  if (!list.empty()) {
    const Msg heading = Engine().change.on ? Msg::ChangeKept : Msg::KeptChanged;
    MessageBoxA(owner_, (Say(heading) + list).c_str(), Caption().c_str(), MB_OK | MB_ICONINFORMATION);
  }
}

bool CopyRun::AsInstalled(const Planned& planned, const unsigned char* sha) const {
  const auto record = records_.find(UpperAscii(planned.destination));
  return record != records_.end() && record->second.hashed && SameSha(record->second.sha, sha);
}

// The problem to tell about `path`; the journal's own when it was the journal that could
// not record the change.
std::string CopyRun::Problem(Msg msg, const std::string& path) {
  DWORD error = 0;
  if (journal_.TakeFailure(&error)) return WriteProblem(journal_.path(), error);
  return Say(msg, {path});
}

// Every planned file, then the commit; or the rollback after Cancel. An exception (an
// allocation that failed, say) stops the run like Cancel after a failure, and says so.
RunOutcome CopyRun::CopyAll() {
  progress_ = std::make_unique<ProgressDialog>(owner_);
  bool stopped = false, unexpected = false;
  try {
    readAhead_ = std::make_unique<ReadAhead>([this] {
      if (progress_) progress_->Pump();
    });
    for (const Planned& planned : plan_) {
      if (planned.first) log_.Section(planned.section->name, planned.queued->target);
      if (LeftAlone(planned)) {
        KeepRecord(planned);
        continue;
      }
      const Step step = Install(planned);
      if (step == Step::Cancelled) {
        stopped = true;
        break;
      }
      skipped_ = skipped_ || step == Step::Skipped;
    }
    if (!stopped) {
      progress_->Advance(total_, total_);
      stopped = !RemoveDropped() || !KeepOrAsk();
      if (!stopped && !Engine().logPath.empty()) {
        logged_ = true;
        bool cancelled = false;
        logWritten_ = WriteLog(skipped_ ? RunOutcome::Incomplete : RunOutcome::Complete, true, &cancelled);
        stopped = failed_ = cancelled;
      }
      stopped = stopped || !CommitOrAsk();
    }
  } catch (...) {
    stopped = unexpected = failed_ = true;
  }
  // Every file written is closed before anything is undone.
  readAhead_.reset();
  RunOutcome outcome;
  if (stopped) {
    logged_ = false;  // the rollback takes it back too
    progress_->ShowRemoving();
    // What cannot be undone now stays in the journal: the next run undoes it.
    journal_.Rollback();
    log_.RolledBack();
    outcome = failed_ ? RunOutcome::Failed : RunOutcome::Cancelled;
  } else {
    outcome = skipped_ ? RunOutcome::Incomplete : RunOutcome::Complete;
  }
  progress_.reset();
  if (unexpected) MessageBoxA(owner_, Say(Msg::Unexpected), Caption().c_str(), MB_OK | MB_ICONSTOP);
  return outcome;
}

bool CopyRun::Plan(std::string* problem) {
  const EngineState& engine = Engine();
  const std::string journal = JournalPath();
  // The uninstaller goes into the log's folder, first (mkdisks lays it out first too).
  std::vector<const QueuedSection*> queue;
  if (!engine.script.uninstallKey.empty() && !engine.logPath.empty() && !engine.queue.empty()) {
    uninstaller_ = {kUninstallSection, DirectoryOf(engine.logPath)};
    queue.push_back(&uninstaller_);
  }
  for (const QueuedSection& queued : engine.queue) {
    // A repair queues the sections its log names, the uninstaller's among them: that
    // one is the uninstaller's own place already.
    const bool again = (engine.repair.on || engine.change.on) && !queue.empty() && queue.front() == &uninstaller_ &&
                       SameName(queued.section, kUninstallSection) && SameName(queued.target, uninstaller_.target);
    if (!again) queue.push_back(&queued);
  }
  size_t files = 0;
  for (const QueuedSection* each : queue) {
    if (const InfSection* section = engine.script.Find(each->section)) files += section->files.size();
  }
  plan_.reserve(files);
  log_.Expect(files + queue.size() + kKeptFiles);
  for (const QueuedSection* each : queue) {
    const QueuedSection& queued = *each;
    const InfSection* section = engine.script.Find(queued.section);
    if (!section) {
      *problem = Say(Msg::UnknownSection, {queued.section});
      return false;
    }
    if (!IsDestinationSyntax(queued.target)) {
      *problem = Say(Msg::BadTarget, {queued.target});
      return false;
    }
    journal_.AddRoot(queued.target);
    bool first = true;
    for (const InfFile& file : section->files) {
      const std::string destination = queued.target + file.destination;
      if (destination.size() > kMaxTarget) {
        *problem = Say(Msg::BadTarget, {queued.target});
        return false;
      }
      // The log, the journal and the kept engine are the engine's own: no file of the
      // script replaces them.
      const std::string kept = engine.logPath.empty() ? "" : UpperAscii(DirectoryOf(engine.logPath) + kKeptFolder);
      const bool inKept = !kept.empty() && UpperAscii(destination).compare(0, kept.size(), kept) == 0;
      if (SameName(destination, engine.logPath) || SameName(destination, journal) || inKept) {
        *problem = Say(Msg::ReservedFile, {destination});
        return false;
      }
      plan_.push_back({&file, destination, &queued, section, first});
      first = false;
      total_ += file.size;
    }
  }
  create_.assign(plan_.size(), false);
  scripted_.reserve(plan_.size());
  for (const Planned& planned : plan_) scripted_.push_back(&planned);
  if (!scripted_.empty()) std::qsort(scripted_.data(), scripted_.size(), sizeof scripted_[0], ComparePlanned);
  return true;
}

CopyRun::Step CopyRun::Install(const Planned& planned) {
  for (;;) {
    std::string problem;
    const Try attempt = Attempt(planned, &problem);
    if (attempt == Try::Done) return Step::Done;
    if (attempt == Try::Cancelled) return Step::Cancelled;
    BeforeAsking();
    switch (AskAboutFile(window(), problem)) {
      case Choice::Retry:
        continue;
      case Choice::Ignore:
        // A repair that goes on without a file leaves it as it is, with its line.
        if (Engine().repair.on) {
          ++foreign_;
          KeepRecord(planned);
          return Step::Done;
        }
        log_.File(kRecordSkipped, planned.file->size, planned.file->crc, nullptr, planned.destination);
        done_ += planned.file->size;
        return Step::Skipped;
      case Choice::Cancel:
        log_.File(kRecordFailed, planned.file->size, planned.file->crc, nullptr, planned.destination);
        failed_ = true;
        return Step::Cancelled;
    }
  }
}

CopyRun::Try CopyRun::Attempt(const Planned& planned, std::string* problem) {
  if (progress_->Cancelled()) return Try::Cancelled;
  DWORD stale = 0;
  journal_.TakeFailure(&stale);
  progress_->ShowFile(planned.destination);
  const std::string folder = DirectoryOf(planned.destination);
  // Nothing is ever made or written through a link: it could lead anywhere. The
  // folders there are looked at before the missing ones are made, then held (each
  // checked through its handle) while the run writes there: a folder held is looked
  // at no more.
  if (!destinations_.Holds(folder)) {
    std::string link = FirstLinkBelow(planned.queued->target, folder);
    if (link.empty()) {
      if (!journal_.MakeFolders(folder)) {
        *problem = Problem(Msg::FolderFailed, folder);
        return Try::Problem;
      }
      std::string refusal;
      if (!destinations_.Hold(folder, &link, &refusal) && link.empty()) {
        *problem = refusal.empty() ? Say(Msg::FolderFailed, {folder}) : refusal;
        return Try::Problem;
      }
    }
    if (!link.empty()) {
      *problem = Say(Msg::LinkRefused, {link});
      return Try::Problem;
    }
  }
  const size_t at = static_cast<size_t>(&planned - plan_.data());
  // A repair puts every file in place by a move, after its bytes were checked.
  if (at >= batchEnd_ && !Engine().repair.on) PlanBatch(at);
  if (create_[at]) {
    create_[at] = false;  // a second attempt looks at the destination first
    const Try created = Create(planned, problem);
    if (created != Try::Look) return created;
  }
  return Replace(planned, problem);
}

// The intents of the next files, with one flush of the journal: each file that
// nothing stands in the place of is to be created under its own name. A batch ends
// before the next disk, so that no intent waits on record through a prompt.
void CopyRun::PlanBatch(size_t from) {
  std::vector<std::string> created;
  uint64_t bytes = 0;
  size_t at = from;
  for (; at < plan_.size() && created.size() < kBatchFiles && bytes < kBatchBytes; ++at) {
    const Planned& planned = plan_[at];
    if (planned.file->disk != plan_[from].file->disk) break;
    bytes += planned.file->size;
    if (!LeftAlone(planned) && Missing(planned.destination)) {
      create_[at] = true;
      created.push_back(planned.destination);
    }
  }
  batchEnd_ = at;
  if (!journal_.Intend(created)) {
    // Each file then records its own change, and asks when that cannot be done.
    for (size_t each = from; each < at; ++each) create_[each] = false;
    DWORD ignored = 0;
    journal_.TakeFailure(&ignored);
  }
}

// A repair puts back only the files chosen that the log has as copied: a file kept as
// newer, or skipped, stays as it is.
bool CopyRun::LeftAlone(const Planned& planned) const {
  // A change writes only the components it adds.
  const EngineState::Change& change = Engine().change;
  if (change.on) return !change.added.count(UpperAscii(planned.section->name));
  const EngineState::Repair& repair = Engine().repair;
  if (!repair.on) return false;
  const std::string name = UpperAscii(planned.destination);
  const auto record = records_.find(name);
  return !repair.chosen.count(name) || record == records_.end() || record->second.kind != kRecordVendor;
}

// A file the repair leaves alone keeps what the log said of it (nothing, when it said
// nothing).
void CopyRun::KeepRecord(const Planned& planned) {
  const auto record = records_.find(UpperAscii(planned.destination));
  if (record != records_.end()) {
    const SetupLog::Record& line = record->second;
    log_.File(line.kind, line.size, line.crc, line.hashed ? line.sha : nullptr, planned.destination,
              line.timed ? &line.time : nullptr);
  }
  done_ += planned.file->size;
}

// Whether nothing stands at `path` as far as the run knows (the folder listed once,
// and what the run created there since); a name beyond ASCII is looked at by the file
// system itself. True only once for a path.
bool CopyRun::Missing(const std::string& path) {
  const std::string folder = DirectoryOf(path);
  const std::string name = path.substr(folder.size());
  auto listed = listed_.find(folder);
  if (listed == listed_.end()) {
    Listing listing;
    listing.plain = ListNames(folder, &listing.names);
    listed = listed_.emplace(folder, std::move(listing)).first;
  }
  return listed->second.plain && IsPlainAscii(name) && listed->second.names.insert(UpperAscii(name)).second;
}

// A file where nothing stood: created under its own name (its intent on record), so
// that no temporary file and no move are needed. Look when it could not be created.
CopyRun::Try CopyRun::Create(const Planned& planned, std::string* problem) {
  std::string source;
  if (!Locate(*planned.file, &source)) return Try::Cancelled;
  Handle out(journal_.CreateIntended(planned.destination));
  // Nothing of the run's is there (its intent taken back): the file is looked at.
  if (!out.ok()) return Try::Look;
  const Try filled = Fill(out, source, planned, Then::CloseAhead, problem);
  if (filled != Try::Done) {
    // Its intent stays on record: the rollback removes what could not go now.
    RemoveFile(planned.destination);
    return filled;
  }
  LogWritten(planned, planned.destination);
  return Try::Done;
}

// A file looked at first (one look answers folder, file and newer): written beside
// the destination under a temporary name, then put in its place.
CopyRun::Try CopyRun::Replace(const Planned& planned, std::string* problem) {
  const InfFile& file = *planned.file;
  readAhead_->Closed();  // the file may be one the run wrote (named twice in the script)
  WIN32_FILE_ATTRIBUTE_DATA found;
  const bool exists = GetFileAttributesExA(planned.destination.c_str(), GetFileExInfoStandard, &found) != 0;
  if (exists && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *problem = Say(Msg::WriteFailed, {planned.destination});
    return Try::Problem;
  }
  if (exists) {
    bool write = true;
    const Try kept = KeepOrWrite(planned, found, &write, problem);
    if (!write) return kept;
  }
  std::string source;
  if (!Locate(file, &source)) return Try::Cancelled;
  std::string temp;
  Handle out(journal_.NewTemp(DirectoryOf(planned.destination), &temp));
  if (!out.ok()) {
    *problem = Problem(Msg::WriteFailed, planned.destination);
    return Try::Problem;
  }
  // Closed here: it is moved next.
  const Try filled = Fill(out, source, planned, Then::Close, problem);
  if (filled != Try::Done) RemoveFile(temp);
  if (filled == Try::Foreign) {
    // Not the installed bytes: the installed file stays as it is, with its line.
    ++foreign_;
    KeepRecord(planned);
    return Try::Done;
  }
  if (filled != Try::Done) return filled;
  return PutInPlace(temp, exists ? found.dwFileAttributes : INVALID_FILE_ATTRIBUTES, planned, problem);
}

// What stands at a planned file's path, by the rules of fileplan.h: `write` false when
// it stays (on record as what it is), or when this version's goes beside it instead.
CopyRun::Try CopyRun::KeepOrWrite(const Planned& planned, const WIN32_FILE_ATTRIBUTE_DATA& found, bool* write,
                                  std::string* problem) {
  const InfFile& file = *planned.file;
  *write = true;
  // The uninstaller runs with administrator rights later: it is always the disk's.
  if (planned.queued == &uninstaller_) return Try::Done;
  const bool putBack = Engine().repair.on;
  const SetupLog::Record* record = putBack ? nullptr : RecordOf(planned.destination);
  uint64_t size;
  uint32_t crc;
  unsigned char sha[kSha256Bytes];
  const FileOnDisk disk = Judge(planned.destination, found, &file, record, &size, &crc, sha);
  // A repair puts back what it was asked to, a newer file too, and takes a file for the
  // installed one only by its SHA-256.
  if (putBack) {
    if (!disk.scriptBytes || !AsInstalled(planned, sha)) return Try::Done;
    LogFound(kRecordVendor, planned.destination, found, size, crc, sha);
  } else if (planned.beside) {
    const RecordLine line = record ? record->Line() : RecordLine{};
    switch (PlanBesideFile(record ? &line : nullptr, disk, true)) {
      case BesideStep::Write: return Try::Done;
      case BesideStep::TakeAsIs: LogFound(kRecordBeside, planned.destination, found, size, crc, sha); break;
      default:
        // The user's own at that name too: nothing is written, and it is not offered.
        LogFound(kRecordUser, planned.destination, found, size, crc, sha);
        keptChanged_.pop_back();
        break;
    }
  } else {
    const RecordLine line = record ? record->Line() : RecordLine{};
    switch (PlanScriptFile(record ? &line : nullptr, disk, ScriptSame(planned, record), IsBesideName(planned.destination))) {
      case FileStep::Write: return Try::Done;
      case FileStep::TakeAsIs: LogFound(kRecordVendor, planned.destination, found, size, crc, sha); break;
      case FileStep::KeepNewer: log_.File(kRecordKeptNewer, file.size, file.crc, nullptr, planned.destination); break;
      case FileStep::KeepUser:
        // The user's changes are never lost: their file stays, on record as theirs (a
        // copy offered beside it earlier is judged with the files the script no longer
        // names, RemoveDropped).
        LogFound(kRecordUser, planned.destination, found, size, crc, sha);
        break;
      case FileStep::KeepBeside: {
        // ... and this version's goes beside it under a name the record keeps (the user
        // is told, TellKeptChanged).
        LogFound(kRecordUser, planned.destination, found, size, crc, sha);
        Planned& moved = plan_[static_cast<size_t>(&planned - plan_.data())];
        keptChanged_.push_back({moved.destination, moved.destination + kBesideSuffix});
        moved.destination += kBesideSuffix;
        moved.beside = true;
        *write = false;
        return Replace(moved, problem);
      }
    }
  }
  *write = false;
  done_ += file.size;
  return Try::Done;
}

// Writes the file from the disk into `out`, reads it back when verify mode is on, and
// closes it (CloseAhead: on the read-ahead's thread, for a file nothing touches again
// in the run but through Replace, which waits for it); a problem leaves the file for
// the caller to remove.
CopyRun::Try CopyRun::Fill(Handle& out, const std::string& source, const Planned& planned, Then then,
                           std::string* problem) {
  const InfFile& file = *planned.file;
  const uint64_t before = done_;
  WriteResult written = WriteFileFromDisk(source, file, out.get(), *readAhead_, [this](uint64_t bytes) {
    done_ += bytes;
    progress_->Advance(done_, total_);
    return !progress_->Cancelled();
  }, !IsFixedDrive(source), sha_);
  if (written == WriteResult::Ok) PrefetchAfter(planned);
  // A repair reads every file back, and takes it only when what its handle reads is
  // what the log recorded.
  // (An installation's read-back checks the size and CRC-32: the SHA-256 of what was
  // written is the record's.)
  const bool repair = Engine().repair.on;
  unsigned char again[kSha256Bytes];
  const bool verified = written != WriteResult::Ok || (!Engine().verify && !repair) ||
                        (repair ? MatchesScript(out.get(), file, again) && SameSha(again, sha_)
                                : MatchesScript(out.get(), file));
  if (repair && written == WriteResult::Ok && verified && !AsInstalled(planned, again)) {
    out.Close();
    done_ = before;
    return Try::Foreign;
  }
  if (then == Then::CloseAhead && written == WriteResult::Ok && verified && IsFixedDrive(planned.destination)) {
    readAhead_->Close(out.Release());
    return Try::Done;
  }
  // Elsewhere a close can fail (a write a network drive could not finish).
  if (!out.Close() && written == WriteResult::Ok) written = WriteResult::WriteFailed;
  if (written == WriteResult::Ok && verified) return Try::Done;
  done_ = before;
  if (!verified) {
    *problem = Say(Msg::VerifyFailed, {planned.destination});
    return Try::Problem;
  }
  switch (written) {
    case WriteResult::Cancelled: return Try::Cancelled;
    case WriteResult::ReadFailed: *problem = Say(Msg::ReadFailed, {source}); break;
    case WriteResult::Damaged: *problem = Say(Msg::Damaged, {source}); break;
    case WriteResult::DiskFull: *problem = WriteProblem(planned.destination, ERROR_DISK_FULL); break;
    default: *problem = Say(Msg::WriteFailed, {planned.destination}); break;
  }
  return Try::Problem;
}

// Renames the written file into place, keeping what it replaces (of `attributes`;
// INVALID_FILE_ATTRIBUTES when nothing stood there) aside.
CopyRun::Try CopyRun::PutInPlace(const std::string& temp, DWORD attributes, const Planned& planned,
                                 std::string* problem) {
  const std::string& destination = planned.destination;
  switch (journal_.Place(temp, destination, attributes)) {
    case Journal::Placed::Done: break;
    case Journal::Placed::NotSetAside: *problem = Problem(Msg::ReplaceFailed, destination); return Try::Problem;
    case Journal::Placed::NotRecorded: *problem = Problem(Msg::WriteFailed, destination); return Try::Problem;
    case Journal::Placed::NotMoved: *problem = Say(Msg::ReplaceFailed, {destination}); return Try::Problem;
  }
  LogWritten(planned, destination);
  return Try::Done;
}

// The next file's reading begins while this one is read back and put in place, when
// the read-ahead serves it and its disk's folder is known.
void CopyRun::PrefetchAfter(const Planned& planned) {
  const size_t next = static_cast<size_t>(&planned - plan_.data()) + 1;
  if (next >= plan_.size()) return;
  const InfFile& file = *plan_[next].file;
  const std::string& folder = Engine().diskDirs[file.disk - 1];
  if (folder.empty()) return;
  const bool slow = !IsFixedDrive(folder);
  if (slow || ReadAhead::Serves(file)) readAhead_->Prefetch(folder + file.diskName, file.method, file.size, slow);
}

// A question waits for the user: the progress shows where the copy stands, and the
// read-ahead lets go of the disk.
void CopyRun::BeforeAsking() {
  progress_->Flush();
  if (readAhead_) {
    readAhead_->End();
    readAhead_->Closed();
  }
}

bool CopyRun::IsFixedDrive(const std::string& path) {
  const char drive = static_cast<char>(path[0] & ~0x20);
  auto known = fixedDrives_.find(drive);
  if (known == fixedDrives_.end()) {
    const char root[] = {drive, ':', '\\', '\0'};
    known = fixedDrives_.emplace(drive, GetDriveTypeA(root) == DRIVE_FIXED).first;
  }
  return known->second;
}

bool CopyRun::Locate(const InfFile& file, std::string* source) {
  EngineState& engine = Engine();
  const InfDisk& disk = engine.script.disks[file.disk - 1];
  std::string& known = engine.diskDirs[file.disk - 1];
  std::string typed;
  bool answered = false;  // the user gave a folder, which does not hold the disk
  // Every answer to the prompt looks again in the usual places too: the disk may have
  // been put in the drive meanwhile.
  for (;;) {
    for (const std::string& folder : {typed, known, engine.sourceDir, Sibling(engine.sourceDir, disk.folder)}) {
      if (!folder.empty() && IsFile(folder + file.diskName)) {
        known = folder;
        *source = folder + file.diskName;
        return true;
      }
    }
    if (typed.empty()) typed = known.empty() ? engine.sourceDir : known;
    BeforeAsking();
    if (!AskForDisk(window(), disk.label, &typed, answered)) return false;
    answered = true;
  }
}

}  // namespace

int16_t RunCopy(HWND owner) {
  CopyRun run(owner);
  return run.Run();
}

int16_t RecoverInterrupted(HWND owner, const std::string& folder) {
  std::vector<std::string> refused;
  bool found = false;
  return RecoverOrAsk(owner, folder + kJournalName, &refused, &found) ? 1 : 0;
}

int16_t RunChange(HWND owner, const std::set<std::string>& links) {
  EngineState& engine = Engine();
  std::set<std::string> installed, names;
  // What is installed is read once a run killed here is finished or undone.
  const std::string root = DirectoryOf(engine.logPath);
  if (!engine.ready || engine.logPath.empty() || !RecoverInterrupted(owner, root) ||
      !SetupLog::ReadSections(engine.logPath, engine.script.product, &installed)) {
    return 0;
  }
  EngineState::Change& change = engine.change;
  change = {true, {}, {}};
  struct Off {
    EngineState::Change& change;
    ~Off() { change = {}; }
  } off{change};
  for (const QueuedSection& queued : engine.queue) {
    const std::string name = UpperAscii(queued.section);
    if (!installed.count(name)) change.added.insert(name);
    names.insert(name);
  }
  for (const std::string& name : installed) {
    if (!names.count(name) && name != UpperAscii(kUninstallSection)) change.removed.insert(name);
  }
  // The uninstaller's place first: the queue is never empty, and every folder of the
  // installation lies below it.
  if (!engine.script.uninstallKey.empty()) engine.queue.insert(engine.queue.begin(), {kUninstallSection, root});
  // The run's folders are let go before those left empty can go.
  const int16_t result = CopyRun(owner).Run();
  if (result == 1) RemoveShortcutsAndFolders(links, root);
  return result == 0 && engine.leftAsItWas ? 3 : result;
}

int16_t RunRepair(HWND owner, const std::set<std::string>& chosen) {
  EngineState::Repair& repair = Engine().repair;
  repair.on = true;
  repair.chosen.clear();
  for (const std::string& path : chosen) repair.chosen.insert(UpperAscii(path));
  struct Off {
    EngineState::Repair& repair;
    ~Off() { repair = {}; }
  } off{repair};
  CopyRun run(owner);
  return run.Run();
}
