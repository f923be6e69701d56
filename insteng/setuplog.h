// SETUP.LOG: what the copy did to each file and how the run ended (docs/setup-log.md).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "setuprecord.h"
#include "sha256.h"

enum class RunOutcome { Complete, Incomplete, Cancelled, Failed };

class SetupLog {
 public:
  // The journal of an interrupted run was found and that run undone; `refused` are the
  // journal's lines that were not acted on.
  void Recovered(const std::string& journal, const std::vector<std::string>& refused);
  // Room for `lines` sections and files at once: a log of 100,000 files never holds
  // its lines twice while it grows.
  void Expect(size_t lines) { entries_.reserve(lines); }
  void Section(const std::string& name, const std::string& target);
  // A file's line (`kind` one of the file kinds of setuprecord.h): `sha` the SHA-256 of
  // the bytes there (null when there are none: a file skipped, failed), `time` the
  // last-write time the engine gave it (null when it gave none).
  void File(RecordKind kind, uint64_t size, uint32_t crc, const unsigned char* sha, const std::string& path,
            const uint64_t* time = nullptr);
  // After a rollback every copied file (and kept engine file) is a rolled-back one.
  void RolledBack();
  // The folders the run made (the uninstaller removes them when they are empty).
  void Folders(const std::vector<std::string>& made);
  // Reads the log of an earlier installation of `product` at `path` (when there is
  // one, and it is no link), or of `earlier` (the product's name in an earlier version,
  // or empty): what it installed, kept or made goes on in this log, except the files
  // this run copies anew, so that one uninstall removes both. False when there is no
  // such log.
  bool CarryEarlier(const std::string& path, const std::string& product, const std::string& earlier);
  // The sections (in capitals) that the log of `product` at `path` names; false when
  // there is no such log.
  static bool ReadSections(const std::string& path, const std::string& product, std::set<std::string>* sections);
  // The bytes of the file `kept` that the log of `product` at `path` names with an
  // ENGINE line, read through no link and only when they are what that line recorded
  // (size and SHA-256); false otherwise.
  static bool ReadKept(const std::string& path, const std::string& product, const std::string& kept,
                       std::string* bytes);
  // An update removed the earlier installation's file `path` (or found it gone): its
  // carried line goes.
  void Drop(const std::string& path) { dropped_.insert(path); }
  // A repair: every file this run logs replaces the earlier line of that file, whatever
  // the action (CarryEarlier's lines of the other files go on).
  void Repairing() { repairing_ = true; }
  // What the log of `product` at `path` says of each file (the last line for a path;
  // key: the path in capitals); false when there is no such log.
  struct Record {
    RecordKind kind;
    uint64_t size;
    uint32_t crc;
    std::string path;
    bool hashed;  // a log of the first form has no SHA-256
    unsigned char sha[kSha256Bytes];
    bool timed;   // logs before the third form have no time
    uint64_t time;
    // The line as the record's reader takes it (its path into `path`).
    RecordLine Line() const;
  };
  static bool ReadRecords(const std::string& path, const std::string& product, std::map<std::string, Record>* records);
  // The bytes of every file on record as installed (this run's and the earlier ones').
  uint64_t InstalledBytes() const;
  // Writes the whole log with the outcome into a new file made by `makeTemp` in the
  // log's folder (the journal's, so that a run killed meanwhile leaves nothing behind),
  // then replaces an older log with it in one step; false when it cannot be written.
  // `place`, when given, moves the written temporary file to the log's path instead (the
  // journal's, so that the log goes in with the run's files at its commit and a rollback
  // puts the earlier one back); false when it could not.
  using MakeTemp = std::function<HANDLE(const std::string& folder, std::string* path)>;
  using Place = std::function<bool(const std::string& temp, const std::string& path)>;
  bool Write(const std::string& path, const std::string& product, RunOutcome outcome, const MakeTemp& makeTemp,
             const Place& place = nullptr) const;
  // Adds `lines` (each ending in CR LF) before the RESULT line of the log of `product`
  // at `path`: what the run made after the copy (Start-menu groups and shortcuts). New
  // lines go in where they stand, in one write through the handle that read the log; a
  // shortcut or group made again, or a shortcut, group or folder removed (`gone`,
  // paths), has its earlier line go,
  // and then the log is written anew in one step through a temporary file. False, with
  // nothing changed, when there is no such log of an installation that ended complete or
  // incomplete.
  static bool Add(const std::string& path, const std::string& product, const std::string& lines,
                  const std::set<std::string>& gone = {});
  // The lines of the log of `product` at `path`, without their CR LF; false when there
  // is none (or it is a link).
  static bool Read(const std::string& path, const std::string& product, std::vector<std::string>* lines);

 private:
  std::string EarlierLines() const;
  std::string recovered_;
  std::vector<std::string> refused_;
  struct Entry {
    bool section;
    RecordKind kind;
    uint64_t size;
    uint32_t crc;
    bool hashed;       // the file's SHA-256 is known ("-" in the log otherwise)
    bool timed;
    uint64_t time;
    std::string name;  // the file's path, or the section's name, a TAB and its target
    unsigned char sha[kSha256Bytes];  // kept as bytes: a product of 100,000 files holds them all
  };
  std::vector<Entry> entries_;
  std::vector<std::string> folders_;
  std::vector<std::string> earlier_;  // the earlier log's lines that go on, as they were
  std::set<std::string> dropped_;     // their files an update removed
  bool repairing_ = false;
};
