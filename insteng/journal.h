// What the copy changes on disk, in order, so that it can be undone as a whole: the
// folders and files it creates, its temporary files, and every file it replaces (kept
// aside under a backup name in the same folder until the end).
//
// The record is also kept on disk as it grows (one line per change, written and
// flushed to the disk before the change is made, and a change whose line cannot be
// written is not made; formats/journalrecord.h), so that a run that was killed half-way
// can be undone by the next one. A temporary file's line is written before the file
// is made, but flushed with the next line (its file's move into place): a power
// failure in between can leave only a new temporary file behind, and it halves the
// flushes. The new files of a batch go on record together, with one flush (Intend),
// and each is confirmed once created (Made). Recover() reads such a record and puts
// things back the same way, removing only files it can show the run made. A record
// is only removed once its undo is done, so a run killed during a recovery or a
// rollback is recovered again by the next one.
//
// Whatever a record says, an undo acts only inside the folders it belongs to (a
// recovery: the record's own folder tree; a rollback: the run's targets and the
// record's folder) and never through a link: an entry below a junction, a symbolic
// link or a mount point is left alone.
#pragma once
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "journalrecord.h"

class Journal {
 public:
  // Records in the file `path` (made, with its folders, at the first change).
  explicit Journal(std::string path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // What a recovery did with the record left at a path.
  struct Recovery {
    int changes = -1;       // the changes it held; -1 when there was none
    std::string stuck;      // a file it could not put back (the record then stays)
  };
  // Undoes the run whose record was left at `path`, then removes the record. Lines that
  // the record's folder tree does not allow are never acted on; they go to `refused`.
  static Recovery Recover(const std::string& path, std::vector<std::string>* refused);

  // A folder (canonical, with its backslash) that the run installs into.
  void AddRoot(const std::string& folder);
  // The folders the run may find existing (each with its backslash): `held`, those on
  // the way to a target, and everything inside `trees`, the targets found whole. Any
  // other folder that exists when the run is to make it (somebody made it meanwhile)
  // is refused.
  void Admit(const std::vector<std::string>& held, const std::vector<std::string>& trees);
  // Creates the folders of `folder` that are missing, each with the protected DACL
  // (folderrights.h); false when one cannot be made.
  bool MakeFolders(const std::string& folder);
  // A new empty file with a unique name in `folder`, recorded, open for reading and
  // writing and shared with nobody; INVALID_HANDLE_VALUE on failure.
  HANDLE NewTemp(const std::string& folder, std::string* path);
  // The temporary file `temp` is about to become the new file `path`; false when that
  // cannot be recorded (the move must not be made).
  bool Creating(const std::string& path, const std::string& temp);
  // Each of `paths`, where nothing stands, is about to be created under its own name
  // (CREATE_NEW): recorded with one flush for them all (group commit); false when that
  // cannot be done (each is then recorded on its own). An intent not acted on is
  // harmless: its undo finds nothing there. A create that fails is taken back by
  // NotCreated.
  bool Intend(const std::vector<std::string>& paths);
  // The move announced by Creating(path), or the create by Intend, did not happen.
  void NotCreated(const std::string& path);
  // Creates the file `path` of an Intend line (CREATE_NEW, open for reading and writing,
  // shared with nobody) and confirms it on record: only such files do a rollback and a
  // recovery remove (an intent never acted on names a file somebody else may have made
  // since). The confirmation rides with the next flush. INVALID_HANDLE_VALUE when the
  // file could not be made (somebody made the name meanwhile) or confirmed: its intent
  // is then taken back, and nothing of it is left.
  HANDLE CreateIntended(const std::string& path);
  // Moves the existing `path` aside under a new backup name in its folder (returned),
  // its attributes kept for the way back; empty when it cannot be moved.
  std::string SetAside(const std::string& path, DWORD attributes);
  // How Place ended: the file is in place, or what stood there could not be set aside,
  // or the change could not be recorded, or the move failed (all taken back).
  enum class Placed { Done, NotSetAside, NotRecorded, NotMoved };
  // Moves the written temporary file `temp` to `path`, setting aside what stands there
  // (of `attributes`; INVALID_FILE_ATTRIBUTES when nothing does), the change on record
  // first; anything but Done leaves `path` as it was and removes `temp`.
  Placed Place(const std::string& temp, const std::string& path, DWORD attributes);
  // Puts a file set aside back in its place at once (its new copy could not be placed);
  // false when it could not.
  static bool PutBack(const std::string& path, const std::string& backup, DWORD attributes);

  // Told each folder just before an undo of the run removes it (it must not be held).
  void OnRemovingFolder(std::function<void(const std::string&)> letGo) { letGo_ = std::move(letGo); }
  // Puts everything back as it was, latest first.
  void Rollback();
  // Keeps the new state: false, with nothing changed, when that cannot be recorded;
  // then the backups go.
  bool Commit();
  // The run is over (the log was written through NewTemp after Rollback or Commit):
  // the record goes, and after a rollback the folders the run made. A change that
  // could not be undone or a backup that could not go (a file in use) keeps the record
  // for the next run, whose recovery finishes the work.
  void Finish();

  // The folders the run made, in the order it made them (outer first).
  std::vector<std::string> MadeFolders() const;
  // Whether the last failure was the record's own (it could not be written): its
  // system error code, cleared by asking.
  bool TakeFailure(DWORD* error);
  const std::string& path() const { return path_; }

 private:
  enum class Flush { Now, WithNext };
  bool Record(const JournalEntry& entry, Flush flush = Flush::Now);
  bool OpenRecord();
  bool MayFind(const std::string& folder) const;
  bool Write(const std::string& text, Flush flush = Flush::Now);
  void TakeBack(JournalKind kind, const std::string& path);
  static std::vector<JournalEntry> WithoutOthersFiles(const std::vector<JournalEntry>& entries,
                                                      std::vector<std::string>* kept);
  using LetGo = std::function<void(const std::string&)>;
  // `made`: what this run made (a rollback), or null (a recovery, which has only the
  // record).
  static bool Undo(const std::vector<JournalEntry>& entries, const std::vector<std::string>& roots,
                   std::string* stuck, const LetGo& letGo = {}, const std::set<std::string>* made = nullptr);
  static void RemoveFolders(const std::vector<JournalEntry>& entries, const std::vector<std::string>& roots,
                            const LetGo& letGo = {}, const std::set<std::string>* made = nullptr);
  LetGo letGo_;

  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool opening_ = false;
  LONG written_ = 0;        // where the last whole line ends
  bool torn_ = false;       // a write failed part-way: what it left is cut off first
  DWORD failure_ = 0;       // the record's own last failure
  bool whole_ = true;       // every undo and removal so far was done
  size_t settled_ = 0;      // the entries that Rollback or Commit dealt with
  std::vector<JournalEntry> entries_;
  std::set<std::string> made_;  // the files, temporary files and folders this run made
  std::vector<std::string> roots_;
  std::vector<std::string> held_, trees_;  // see Admit; trees_ gets the folders made
  std::string lastFolder_;  // made or found whole by the last MakeFolders
};

// Deletes a file whatever its attributes (a link itself, never what it points to);
// true when it is gone.
bool RemoveFile(const std::string& path);

// Creates a file that did not exist, named `prefix` + four hexadecimal digits + ".TMP"
// in `folder`, open for reading and writing and shared with nobody; `before` is told
// each name just before it is tried, and may refuse it (then nothing is made).
// INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateUniqueFile(const std::string& folder, const char* prefix, std::string* path,
                        const std::function<bool(const std::string&)>& before = {});
