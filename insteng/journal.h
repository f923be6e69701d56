// What the copy changes on disk, in order, so that it can be undone as a whole: the
// folders and files it creates, its temporary files, and every file it replaces (kept
// aside under a backup name in the same folder until the end).
//
// The record is also kept on disk as it grows (one line per change, written before
// the change is made), so that a run that was killed half-way can be undone by the
// next one: Recover() reads such a record and puts things back the same way.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class Journal {
 public:
  // Records in the file `path` (made, with its folders, at the first change).
  explicit Journal(std::string path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Undoes the run whose record was left at `path`, and removes the record: the number
  // of changes it held, or -1 when there was none.
  static int Recover(const std::string& path);

  // Creates the folders of `folder` that are missing; false when one cannot be made.
  bool MakeFolders(const std::string& folder);
  // A new empty file with a unique name in `folder`, recorded; empty on failure.
  std::string NewTemp(const std::string& folder, const char* prefix);
  // A temporary file is about to become the new file `path`.
  void Creating(const std::string& path);
  // Moves the existing `path` aside under a new backup name in its folder (returned),
  // its attributes kept for the way back; empty when it cannot be moved.
  std::string SetAside(const std::string& path, DWORD attributes);
  // Puts a file set aside back in its place at once (its new copy could not be placed).
  static void PutBack(const std::string& path, const std::string& backup, DWORD attributes);

  // Puts everything back as it was, latest first, and drops the record.
  void Rollback();
  // Keeps the new state: the backups go, and the record.
  void Commit();

 private:
  enum class Kind { Folder, Temp, Created, Aside, Committed };
  struct Entry {
    Kind kind;
    std::string path;
    std::string backup;
    DWORD attributes = 0;
  };
  void Record(const Entry& entry);
  void WriteLine(const Entry& entry);
  static void Undo(const std::vector<Entry>& entries);
  static bool Parse(const std::string& line, Entry* out);

  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool opening_ = false;
  std::vector<Entry> entries_;
  std::string lastFolder_;  // made or found whole by the last MakeFolders
};

// Deletes a file whatever its attributes; true when it is gone.
bool RemoveFile(const std::string& path);
