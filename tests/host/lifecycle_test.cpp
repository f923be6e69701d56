// An installation's whole life, on a model of the disk and of the product's entry: the
// record's lines (setuprecord.h) and the rules of each file (fileplan.h) driven through
// random sequences of installs, updates (files changed, dropped, added, moved between
// components; components added; the same version again; a refused downgrade), repairs,
// changes of the components (from the entry's window) and uninstalls, each perhaps cancelled or killed at any change it makes, with the
// user editing, adding, deleting and the machine damaging files in between. After every
// step the invariants users rely on are checked: no byte the user wrote is lost; the
// record says what is on the disk; a cancelled run leaves everything as it was; a killed
// run is finished or undone by whatever runs next; an uninstall leaves only the files it
// names.
//
// LIFECYCLE_SEQUENCES=N runs N sequences (./run.sh bench runs 100,000), LIFECYCLE_SEED=S
// the one of seed S. A failure prints its seed and its shrunk sequence, as a line to
// put into kRegressions (LIFECYCLE_TRACE=1: with the disk and the record where it broke).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crc32.h"
#include "fileplan.h"
#include "setuprecord.h"
#include "sha256.h"

namespace {

constexpr char kRoot[] = "C:\\ORRERY\\";
constexpr char kLog[] = "C:\\ORRERY\\SETUP.LOG";
constexpr uint64_t kDay = 864000000000ull;
constexpr uint64_t kEpoch = 130000000000000000ull;

// ---- The product: its versions, made from the seed ----

struct ScriptFile {
  std::string name;  // below the installation's folder
  std::string bytes;
  uint64_t time;
  int component;
};

struct Version {
  int number;
  std::vector<ScriptFile> files;
  int components;
};

const char* const kNames[] = {"ORRERY.EXE", "ORRERY.INI", "PLANETS.DAT", "SUB\\MOONS.DAT", "SUB\\RINGS.TXT",
                              "HELP\\ORRERY.HLP", "README.TXT", "SUB\\DEEP\\COMETS.DAT"};

std::vector<Version> MakeVersions(std::mt19937& random) {
  std::vector<Version> versions;
  std::map<std::string, ScriptFile> last;
  for (int number = 1; number <= 3; ++number) {
    Version version{number, {}, number == 1 ? 2 : 3};  // a component new in version 2
    for (const char* name : kNames) {
      if (random() % 10 >= 7 && std::string(name) != "ORRERY.EXE") continue;
      ScriptFile file{name, "", kEpoch + number * kDay, static_cast<int>(random() % version.components)};
      const auto before = last.find(name);
      if (before != last.end() && random() % 2) {
        file.bytes = before->second.bytes;  // unchanged between the versions
        file.time = before->second.time;
      } else {
        file.bytes = std::to_string(number) + ".0's " + name + " #" + std::to_string(random() % 1000);
      }
      last[name] = file;
      version.files.push_back(file);
    }
    versions.push_back(version);
  }
  return versions;
}

// ---- The steps ----

enum class Op { Install, Repair, RepairAll, Uninstall, Edit, Add, Delete, Damage, Change };
enum class Fault { None, Cancel, Kill };

struct Step {
  Op op;
  int version;     // Install: 1..3
  int components;  // Install, Change: a mask; Edit, Delete, Damage: which file (mod the count)
  Fault fault;
  int at;  // the change the fault comes at
};

std::string Describe(const Step& step) {
  static const char* const ops[] = {"Install", "Repair", "RepairAll", "Uninstall", "Edit",
                                    "Add",     "Delete", "Damage",    "Change"};
  static const char* const faults[] = {"None", "Cancel", "Kill"};
  std::ostringstream out;
  out << "{Op::" << ops[static_cast<int>(step.op)] << ", " << step.version << ", " << step.components << ", Fault::"
      << faults[static_cast<int>(step.fault)] << ", " << step.at << "}";
  return out.str();
}

// ---- The world: the disk, the entry, the journal of a killed run ----

struct File {
  std::string bytes;
  uint64_t time;
  bool operator==(const File& o) const { return bytes == o.bytes && time == o.time; }
};

struct Journal {
  std::vector<std::pair<std::string, std::optional<File>>> undo;  // each path as it was
  bool committed = false;
};

struct World {
  std::map<std::string, File> disk;  // paths in capitals
  int entry = 0;                     // the installed version in Add/Remove Programs, 0 none
  int components = 0;                // the components the record names (its SECTION lines)
  std::optional<Journal> journal;
  std::map<std::string, std::string> users;  // what the user wrote, by path: never lost
  std::set<std::string> dirty;               // changed by the user or the machine since the record
  std::set<std::string> left;                // named and left by an uninstall: no longer the installation's
  uint64_t clock = kEpoch + 10 * kDay;
  bool SameInstallation(const World& o) const { return disk == o.disk && entry == o.entry && components == o.components; }
};

std::string Sha(const std::string& bytes) {
  unsigned char digest[kSha256Bytes];
  Sha256Of(bytes.data(), bytes.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), kSha256Bytes);
}

// A record's file line, its path its own.
struct Line {
  RecordKind kind;
  std::string path;
  uint64_t size;
  uint32_t crc;
  std::string sha;  // bytes; empty when none
  std::optional<uint64_t> time;
};

Line LineOf(RecordKind kind, const std::string& path, const File& file) {
  return {kind, path, file.bytes.size(), Crc32(file.bytes), Sha(file.bytes), file.time};
}

// The line as the record's writer and the rules take it (its path still the Line's).
RecordLine AsRecord(const Line& line) {
  RecordLine record = {};
  record.kind = line.kind;
  record.size = line.size;
  record.crc = line.crc;
  record.hashed = !line.sha.empty();
  if (record.hashed) std::memcpy(record.sha, line.sha.data(), kSha256Bytes);
  record.timed = line.time.has_value();
  record.time = line.time.value_or(0);
  record.text = line.path.data();
  record.textLength = static_cast<int>(line.path.size());
  return record;
}

std::string Format(const Line& line) {
  char out[600];
  const int length = FormatRecordLine(AsRecord(line), out, sizeof out);
  EXPECT_GT(length, 0) << line.path;
  return std::string(out, static_cast<size_t>(length));
}

// The record as every reader takes it: its file lines by path; false when a line is
// none the engine writes.
bool ReadRecord(const World& world, std::map<std::string, Line>* lines, std::string* problem) {
  lines->clear();
  const auto log = world.disk.find(kLog);
  if (log == world.disk.end()) return true;
  const std::string& text = log->second.bytes;
  int form = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    RecordLine record;
    if (!ParseRecordLine(text.data() + start, static_cast<int>(end - start), form, &record)) {
      *problem = "a line no reader takes: " + text.substr(start, end - start);
      return false;
    }
    if (record.kind == kRecordForm) form = static_cast<int>(record.size);
    if (IsFileRecord(record.kind)) {
      const std::string path(record.text, static_cast<size_t>(record.textLength));
      if (!IsInstallationPath(path.data(), static_cast<int>(path.size()), kRoot, false) || lines->count(path)) {
        *problem = "a path twice, or outside: " + path;
        return false;
      }
      (*lines)[path] = {record.kind, path, record.size, record.crc,
                        record.hashed ? std::string(reinterpret_cast<char*>(record.sha), kSha256Bytes) : "",
                        record.timed ? std::optional<uint64_t>(record.time) : std::nullopt};
    }
    start = end + 2;
  }
  return true;
}

FileOnDisk Facts(const World& world, const std::string& path, const Line* line, const ScriptFile* script) {
  FileOnDisk facts = {};
  const auto found = world.disk.find(path);
  if (found == world.disk.end()) return facts;
  const File& file = found->second;
  facts.exists = true;
  facts.scriptBytes = script && file.bytes == script->bytes;
  facts.asRecorded = line && !line->sha.empty() && Sha(file.bytes) == line->sha;
  facts.timeRecorded = line && line->time && AgeOf(file.time, *line->time) == FileAge::Same;
  facts.age = script ? AgeOf(file.time, script->time) : FileAge::Older;
  return facts;
}

// ---- A run: its changes go through the journal, a fault stops it at one of them ----

enum class Ended { Done, Cancelled, Killed, Refused };

class Run {
 public:
  Run(World& world, const Step& step) : world_(world), step_(step) {}

  // False when the fault stops the run before change number `count_`.
  bool Change(const std::string& path, const std::optional<File>& now) {
    if (stopped_) return false;
    if (step_.fault != Fault::None && count_++ == step_.at) {
      stopped_ = true;
      if (step_.fault == Fault::Cancel) Undo();
      return false;
    }
    Journal& journal = world_.journal ? *world_.journal : world_.journal.emplace();
    const auto found = world_.disk.find(path);
    journal.undo.push_back({path, found == world_.disk.end() ? std::nullopt : std::optional<File>(found->second)});
    if (now) world_.disk[path] = *now;
    else world_.disk.erase(path);
    return true;
  }
  // The commit: a Cancel or a kill before it undoes everything; the entry (and the
  // components on record) follow it.
  bool Commit(int entry, int components = -1) {
    if (stopped_ || (step_.fault != Fault::None && count_++ == step_.at)) {
      if (!stopped_ && step_.fault == Fault::Cancel) Undo();
      stopped_ = true;
      return false;
    }
    if (world_.journal) world_.journal->committed = true;
    if (entry >= 0) world_.entry = entry;
    if (components >= 0) world_.components = components;
    return true;
  }
  // After the commit the run ends whatever the user clicks; a kill leaves its backups,
  // which the next run removes.
  void Finish() {
    if (step_.fault == Fault::Kill && count_++ == step_.at) {
      stopped_ = true;
      return;
    }
    world_.journal.reset();
  }
  Ended ended() const {
    return !stopped_ ? Ended::Done : step_.fault == Fault::Cancel ? Ended::Cancelled : Ended::Killed;
  }

 private:
  void Undo() {
    if (!world_.journal) return;
    for (auto each = world_.journal->undo.rbegin(); each != world_.journal->undo.rend(); ++each) {
      if (each->second) world_.disk[each->first] = *each->second;
      else world_.disk.erase(each->first);
    }
    world_.journal.reset();
  }

  World& world_;
  const Step& step_;
  int count_ = 0;
  bool stopped_ = false;
};

// Whatever runs next first finishes a killed run past its commit, else undoes it.
void Recover(World& world) {
  if (!world.journal) return;
  if (!world.journal->committed) {
    for (auto each = world.journal->undo.rbegin(); each != world.journal->undo.rend(); ++each) {
      if (each->second) world.disk[each->first] = *each->second;
      else world.disk.erase(each->first);
    }
  }
  world.journal.reset();
}

bool IsBesideName(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".NEW") == 0; }

struct Outcome {
  Ended ended = Ended::Done;
  std::set<std::string> named;  // the files a message names as kept
  std::set<std::string> fresh;  // the paths whose lines the run wrote anew
};

std::string RecordText(const std::vector<Line>& lines) {
  std::string text = "; Orrery setup log\r\nLOG\t3\r\n";
  for (const Line& line : lines) text += Format(line);
  return text + "RESULT\tCOMPLETE\r\n";
}

// What a run does to the record and the disk, shared by an install and a change.
struct Writing {
  World& world;
  Run& run;
  const std::map<std::string, Line>& earlier;
  Outcome& outcome;
  std::vector<Line> lines;
  std::set<std::string> planned;
  const Line* LineOf(const std::string& path) const {
    const auto found = earlier.find(path);
    return found == earlier.end() ? nullptr : &found->second;
  }
  void Place(const std::string& path, const ScriptFile& file, RecordKind kind) {
    const File written{file.bytes, file.time};
    if (run.Change(path, written)) lines.push_back(::LineOf(kind, path, written));
  }
  // A file of the script by PlanScriptFile (and its NAME.NEW by PlanBesideFile).
  void Scripted(const ScriptFile& file) {
    const std::string path = kRoot + file.name;
    const Line* line = LineOf(path);
    const Line* beside = LineOf(path + ".NEW");
    // The copy beside it is the later of the two vendor's files the user was given.
    const bool offered = beside && (beside->kind == kRecordBeside || beside->kind == kRecordVendor);
    const Line* given = offered ? beside : line && line->kind == kRecordVendor ? line : nullptr;
    const bool scriptSame = given && given->size == file.bytes.size() && given->crc == Crc32(file.bytes);
    planned.insert(path);
    outcome.fresh.insert(path);
    const RecordLine lineRecord = line ? AsRecord(*line) : RecordLine{};
    const RecordLine besideRecord = beside ? AsRecord(*beside) : RecordLine{};
    const FileStep plan = PlanScriptFile(line ? &lineRecord : nullptr, Facts(world, path, line, &file), scriptSame, true);
    switch (plan) {
      case FileStep::Write: Place(path, file, kRecordVendor); break;
      case FileStep::TakeAsIs: lines.push_back(::LineOf(kRecordVendor, path, world.disk.at(path))); break;
      case FileStep::KeepNewer: lines.push_back(::LineOf(kRecordKeptNewer, path, world.disk.at(path))); break;
      case FileStep::KeepUser:
      case FileStep::KeepBeside: {
        lines.push_back(::LineOf(kRecordUser, path, world.disk.at(path)));
        outcome.named.insert(path);
        const std::string besidePath = path + ".NEW";
        if (!beside && plan == FileStep::KeepUser) break;
        planned.insert(besidePath);
        outcome.fresh.insert(besidePath);
        const BesideStep next = PlanBesideFile(beside ? &besideRecord : nullptr, Facts(world, besidePath, beside, &file), plan == FileStep::KeepBeside);
        switch (next) {
          case BesideStep::Write: Place(besidePath, file, kRecordBeside); break;
          case BesideStep::TakeAsIs: lines.push_back(::LineOf(kRecordBeside, besidePath, world.disk.at(besidePath))); break;
          case BesideStep::Carry: lines.push_back(*beside); break;
          case BesideStep::KeepUser: lines.push_back(::LineOf(kRecordUser, besidePath, world.disk.at(besidePath))); break;
          case BesideStep::Forget: break;
        }
        break;
      }
    }
  }
  // A file on record that the installation no longer has, by PlanDroppedFile.
  void Dropped(const std::string& path, const Line& line) {
    planned.insert(path);
    const DroppedStep dropped = PlanDroppedFile(AsRecord(line), Facts(world, path, &line, nullptr));
    if (dropped != DroppedStep::Leave) outcome.fresh.insert(path);
    switch (dropped) {
      case DroppedStep::Remove:
        if (!run.Change(path, std::nullopt)) lines.push_back(line);
        break;
      case DroppedStep::KeepUser:
        lines.push_back(::LineOf(kRecordUser, path, world.disk.at(path)));
        outcome.named.insert(path);
        break;
      case DroppedStep::Leave: lines.push_back(line); break;
      case DroppedStep::Forget: break;
    }
  }
  // The record goes in with the files: the commit makes both the installation's.
  void Commit(int entry, int components) {
    if (run.Change(kLog, File{RecordText(lines), 0}) && run.Commit(entry, components)) run.Finish();
    outcome.ended = run.ended();
  }
};

// Install or update: every scripted file of the components chosen by PlanScriptFile, the
// earlier files this version no longer has by PlanDroppedFile, the record written,
// committed, the entry.
Outcome Install(World& world, const std::vector<Version>& versions, const Step& step) {
  Outcome outcome;
  const Version& version = versions[step.version - 1];
  if (world.entry > version.number) return {Ended::Refused, {}, {}};
  std::map<std::string, Line> earlier;
  std::string problem;
  if (!ReadRecord(world, &earlier, &problem)) ADD_FAILURE() << problem;
  Run run(world, step);
  Writing writing{world, run, earlier, outcome, {}, {}};
  std::set<std::string> scripted;
  for (const ScriptFile& file : version.files) scripted.insert(kRoot + file.name);
  for (const ScriptFile& file : version.files) {
    if (step.components & (1 << file.component)) writing.Scripted(file);
  }
  for (const auto& [path, line] : earlier) {
    if (writing.planned.count(path)) continue;
    // A file of a component not chosen now, or a NAME.NEW whose file stays: left alone.
    const bool ownerStays = IsBesideName(path) && scripted.count(path.substr(0, path.size() - 4)) &&
                            !writing.planned.count(path.substr(0, path.size() - 4));
    if (scripted.count(path) || ownerStays) writing.lines.push_back(line);
    else writing.Dropped(path, line);
  }
  writing.Commit(version.number, step.components & ((1 << version.components) - 1));
  return outcome;
}

// A change of the installed version's components (the entry's window): the added
// components' files as an install writes them, the removed ones' (and their NAME.NEW)
// as an update drops a file, every other line as it was.
Outcome Change(World& world, const std::vector<Version>& versions, const Step& step) {
  Outcome outcome;
  if (!world.entry) return {Ended::Refused, {}, {}};
  const Version& version = versions[world.entry - 1];
  const int wanted = step.components & ((1 << version.components) - 1);
  // The window offers Change only for another choice, with a component left.
  if (!wanted || wanted == world.components) return {Ended::Refused, {}, {}};
  std::map<std::string, Line> earlier;
  std::string problem;
  if (!ReadRecord(world, &earlier, &problem)) ADD_FAILURE() << problem;
  Run run(world, step);
  Writing writing{world, run, earlier, outcome, {}, {}};
  for (const ScriptFile& file : version.files) {
    const int bit = 1 << file.component;
    if ((wanted & bit) && !(world.components & bit)) writing.Scripted(file);
    if (!(wanted & bit) && (world.components & bit)) {
      for (const std::string& path : {kRoot + file.name, kRoot + file.name + ".NEW"}) {
        if (const Line* line = writing.LineOf(path)) writing.Dropped(path, *line);
      }
    }
  }
  for (const auto& [path, line] : earlier) {
    if (!writing.planned.count(path)) writing.lines.push_back(line);
  }
  writing.Commit(world.entry, wanted);
  return outcome;
}

// A repair: the missing and damaged vendor's files put back from the installed
// version's disks (also the changed ones, when the administrator ticks them).
Outcome Repair(World& world, const std::vector<Version>& versions, const Step& step) {
  Outcome outcome;
  std::map<std::string, Line> lines;
  std::string problem;
  if (!ReadRecord(world, &lines, &problem)) ADD_FAILURE() << problem;
  if (!world.entry || lines.empty()) return {Ended::Refused, {}, {}};
  Run run(world, step);
  for (const auto& [path, line] : lines) {
    const FileLook look = JudgeForRepair(AsRecord(line), Facts(world, path, &line, nullptr));
    const bool chosen = look == FileLook::Missing || look == FileLook::Damaged ||
                        (look == FileLook::Changed && step.op == Op::RepairAll);
    if (!chosen) continue;
    // The disks give bytes only: the installed version's file that hashes to the line.
    for (const Version& version : versions) {
      for (const ScriptFile& file : version.files) {
        if (kRoot + file.name != path || Sha(file.bytes) != line.sha) continue;
        if (run.Change(path, File{file.bytes, *line.time})) outcome.fresh.insert(path);
        goto next;
      }
    }
  next:;
  }
  // The record is written again with every line as it was.
  if (run.Change(kLog, world.disk.at(kLog)) && run.Commit(-1)) run.Finish();
  outcome.ended = run.ended();
  return outcome;
}

// An uninstall: removes the vendor's files as installed; names what stays.
Outcome Uninstall(World& world, const Step& step) {
  Outcome outcome;
  std::map<std::string, Line> lines;
  std::string problem;
  if (!ReadRecord(world, &lines, &problem)) ADD_FAILURE() << problem;
  if (!world.entry) return {Ended::Refused, {}, {}};
  if (step.fault == Fault::Cancel) return {Ended::Cancelled, {}, {}};  // "No" to "Remove ...?"
  int count = 0;
  for (const auto& [path, line] : lines) {
    if (step.fault == Fault::Kill && count++ == step.at) return {Ended::Killed, {}, {}};
    const FileOnDisk facts = Facts(world, path, &line, nullptr);
    if (UninstallRemoves(AsRecord(line), facts)) world.disk.erase(path);
    else if (facts.exists) outcome.named.insert(path);
  }
  if (step.fault == Fault::Kill && count == step.at) return {Ended::Killed, {}, {}};
  world.disk.erase(kLog);
  world.entry = 0;
  world.components = 0;
  return outcome;
}

// ---- The checks ----

std::vector<std::string> InstalledPaths(const World& world) {
  std::vector<std::string> paths;
  for (const auto& [path, file] : world.disk) {
    if (path != kLog) paths.push_back(path);
  }
  return paths;
}

// What no sequence may break; empty when it holds.
std::string Broken(const World& world, const Step& step, const Outcome& outcome,
                   const std::optional<World>& recoveredFrom, const std::optional<World>& completed,
                   const World& recovered) {
  for (const auto& [path, bytes] : world.users) {
    const auto found = world.disk.find(path);
    if (found == world.disk.end() || found->second.bytes != bytes) return "the user's " + path + " was lost";
  }
  // A killed run is finished or undone by what runs next.
  if (recoveredFrom && !recovered.SameInstallation(*recoveredFrom) && !(completed && recovered.disk == completed->disk)) {
    return "a killed run was neither finished nor undone";
  }
  if (outcome.ended == Ended::Cancelled || outcome.ended == Ended::Refused) {
    if (!world.SameInstallation(recovered)) return "a cancelled or refused run changed the installation";
  }
  std::map<std::string, Line> lines;
  std::string problem;
  if (!ReadRecord(world, &lines, &problem)) return problem;
  if (outcome.ended == Ended::Killed) return "";
  if (step.op == Op::Uninstall && outcome.ended == Ended::Done) {
    if (world.entry || world.disk.count(kLog)) return "the uninstall left its entry or record";
    // What stays is what it named, and what was never the installation's.
    std::map<std::string, Line> had;
    ReadRecord(recovered, &had, &problem);
    for (const std::string& path : InstalledPaths(world)) {
      if (!outcome.named.count(path) && had.count(path)) return "the uninstall left " + path + " and did not name it";
    }
    for (const std::string& path : outcome.named) {
      if (!world.disk.count(path)) return "the uninstall named " + path + ", which it removed";
    }
    return "";
  }
  // The record says what is on the disk, but for what was changed since it was written.
  for (const auto& [path, line] : lines) {
    if (world.dirty.count(path)) continue;
    const auto found = world.disk.find(path);
    const bool present = found != world.disk.end();
    if (line.kind == kRecordKeptNewer ? !present : !present || Sha(found->second.bytes) != line.sha) {
      return "the record's line of " + path + " is not what is on the disk";
    }
    if (line.time && *line.time != found->second.time) return "the record's time of " + path + " is not the file's";
  }
  for (const std::string& path : InstalledPaths(world)) {
    if (!lines.count(path) && !world.users.count(path) && !world.left.count(path)) return "the record does not know " + path;
  }
  if (world.disk.count(kLog) != (world.entry != 0)) return "an entry without a record, or a record without one";
  return "";
}

// The disk and the record, for a failure's trace.
void Show(const World& world) {
  for (const auto& [path, file] : world.disk) {
    std::printf("  %s = %s @day %llu\n", path.c_str(), path == kLog ? "" : file.bytes.c_str(),
                static_cast<unsigned long long>((file.time - kEpoch) / kDay));
  }
  std::printf("%s\n", world.disk.count(kLog) ? world.disk.at(kLog).bytes.c_str() : "(no record)");
}

// One sequence; empty when every step kept the invariants, else what broke where (shown
// when `trace`).
std::string RunSequence(const std::vector<Version>& versions, const std::vector<Step>& steps, bool trace = false) {
  World world;
  std::optional<World> killedFrom, killedCompleted;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const World before = world;
    Recover(world);
    const World recovered = world;
    Outcome outcome;
    const auto files = InstalledPaths(world);
    const std::string path = files.empty() ? "" : files[static_cast<size_t>(step.components) % files.size()];
    switch (step.op) {
      case Op::Install: outcome = Install(world, versions, step); break;
      case Op::Repair:
      case Op::RepairAll: outcome = Repair(world, versions, step); break;
      case Op::Uninstall: outcome = Uninstall(world, step); break;
      case Op::Change: outcome = Change(world, versions, step); break;
      case Op::Edit:
      case Op::Damage:
        if (path.empty()) break;
        if (step.op == Op::Edit) {
          world.clock += kDay;
          world.disk[path] = {"the user's words #" + std::to_string(i), world.clock};
        } else {
          world.disk[path].bytes += "\x01";  // a sector gone bad: its time stays
        }
        if (step.op == Op::Edit || world.users.count(path)) world.users[path] = world.disk[path].bytes;
        world.dirty.insert(path);
        break;
      case Op::Add: {
        const std::string mine = std::string(kRoot) + "MY NOTES " + std::to_string(i) + ".TXT";
        world.disk[mine] = {"notes", world.clock};
        world.users[mine] = "notes";
        break;
      }
      case Op::Delete:
        if (path.empty()) break;
        world.disk.erase(path);
        world.users.erase(path);
        world.dirty.insert(path);
        break;
    }
    // What the run leaves the user: the files it named as kept stay theirs; a repair
    // the administrator told to put back changed files takes those back.
    if (step.op == Op::RepairAll) {
      for (const std::string& put : outcome.fresh) world.users.erase(put);
    }
    const bool writes = step.op == Op::Install || step.op == Op::Repair || step.op == Op::RepairAll || step.op == Op::Change;
    if (outcome.ended == Ended::Done && writes) {
      for (const std::string& fresh : outcome.fresh) world.dirty.erase(fresh);
    }
    if (step.op == Op::Uninstall && outcome.ended == Ended::Done) {
      world.dirty.clear();
      world.left.insert(outcome.named.begin(), outcome.named.end());
    }
    if (step.op == Op::Uninstall && outcome.ended == Ended::Killed) {
      // Its record still lists what it removed: the next uninstall goes on from there.
      for (const std::string& left : InstalledPaths(before)) world.dirty.insert(left);
    }
    // (killedCompleted: what the killed run would have left had it ended.)
    const std::string broken = Broken(world, step, outcome, killedFrom, killedCompleted, recovered);
    if (!broken.empty() && trace) Show(world);
    if (!broken.empty()) return "step " + std::to_string(i + 1) + " " + Describe(step) + ": " + broken;
    killedFrom.reset();
    killedCompleted.reset();
    if (outcome.ended == Ended::Killed && world.journal) {
      killedFrom = recovered;
      World whole = recovered;
      Step clean = step;
      clean.fault = Fault::None;
      if (step.op == Op::Install) Install(whole, versions, clean);
      else if (step.op == Op::Change) Change(whole, versions, clean);
      else Repair(whole, versions, clean);
      killedCompleted = whole;
    }
  }
  return "";
}

std::vector<Step> RandomSteps(std::mt19937& random) {
  std::vector<Step> steps;
  const int count = 2 + static_cast<int>(random() % 11);
  for (int i = 0; i < count; ++i) {
    Step step{};
    const int roll = static_cast<int>(random() % 22);
    step.op = roll < 6 ? Op::Install : roll < 8 ? Op::Repair : roll < 9 ? Op::RepairAll : roll < 10 ? Op::Uninstall
              : roll < 14 ? Op::Edit : roll < 15 ? Op::Add : roll < 17 ? Op::Delete : roll < 20 ? Op::Damage : Op::Change;
    step.version = 1 + static_cast<int>(random() % 3);
    const bool mask = step.op == Op::Install || step.op == Op::Change;
    step.components = mask ? 1 + static_cast<int>(random() % 7) : static_cast<int>(random() % 64);
    const int fault = static_cast<int>(random() % 6);
    step.fault = fault == 0 ? Fault::Cancel : fault == 1 ? Fault::Kill : Fault::None;
    step.at = static_cast<int>(random() % 14);
    steps.push_back(step);
  }
  return steps;
}

// The shortest sequence found that still fails: steps left out, faults taken away.
std::vector<Step> Shrink(const std::vector<Version>& versions, std::vector<Step> steps) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (size_t i = 0; i < steps.size(); ++i) {
      std::vector<Step> fewer = steps;
      fewer.erase(fewer.begin() + static_cast<long>(i));
      if (!RunSequence(versions, fewer).empty()) {
        steps = fewer;
        smaller = true;
        break;
      }
      if (steps[i].fault != Fault::None) {
        std::vector<Step> plainer = steps;
        plainer[i].fault = Fault::None;
        if (!RunSequence(versions, plainer).empty()) {
          steps = plainer;
          smaller = true;
          break;
        }
      }
    }
  }
  return steps;
}

std::string Check(uint32_t seed) {
  std::mt19937 random(seed);
  const std::vector<Version> versions = MakeVersions(random);
  const std::vector<Step> steps = RandomSteps(random);
  if (RunSequence(versions, steps).empty()) return "";
  const std::vector<Step> shrunk = Shrink(versions, steps);
  std::string text = "seed " + std::to_string(seed) + ": " +
                     RunSequence(versions, shrunk, std::getenv("LIFECYCLE_TRACE") != nullptr) + "\n  {" +
                     std::to_string(seed) + ", {";
  for (const Step& step : shrunk) text += Describe(step) + ", ";
  return text + "}},";
}

// Sequences kept as regressions: each seed's product with its shortest sequence. The
// first two are the faults of the record that this model was written for (a repair
// calling the user's edit kept by an update "damaged"; a kept file's NAME.NEW lost at the
// next update, killed after its commit).
struct Regression {
  uint32_t seed;
  std::vector<Step> steps;
};
const Regression kRegressions[] = {
    {1, {{Op::Install, 1, 3, Fault::None, 0}, {Op::Edit, 0, 1, Fault::None, 0}, {Op::Install, 2, 7, Fault::None, 0},
         {Op::Repair, 0, 0, Fault::None, 0}, {Op::Repair, 0, 0, Fault::None, 0}}},
    {2, {{Op::Install, 1, 3, Fault::None, 0}, {Op::Edit, 0, 1, Fault::None, 0}, {Op::Install, 2, 7, Fault::None, 0},
         {Op::Install, 3, 7, Fault::Kill, 13}, {Op::Repair, 0, 0, Fault::None, 0}, {Op::Uninstall, 0, 0, Fault::None, 0}}},
};

TEST(Lifecycle, EveryRandomSequenceKeepsTheInvariants) {
  const char* one = std::getenv("LIFECYCLE_SEED");
  const char* many = std::getenv("LIFECYCLE_SEQUENCES");
  const uint32_t first = one ? static_cast<uint32_t>(std::strtoul(one, nullptr, 10)) : 1;
  const uint32_t count = one ? 1 : many ? static_cast<uint32_t>(std::strtoul(many, nullptr, 10)) : 20000;
  int failed = 0;
  for (uint32_t seed = first; seed < first + count && failed < 5; ++seed) {
    const std::string problem = Check(seed);
    if (!problem.empty()) {
      ++failed;
      ADD_FAILURE() << problem;
    }
  }
  std::printf("lifecycle: %u sequences, %d failed\n", count, failed);
}

TEST(Lifecycle, TheShrunkSequencesOfEarlierFailuresPass) {
  for (const Regression& regression : kRegressions) {
    std::mt19937 random(regression.seed);
    EXPECT_EQ("", RunSequence(MakeVersions(random), regression.steps)) << "seed " << regression.seed;
  }
}

}  // namespace
