// What the copy changed on disk, in order, so that it can be undone as a whole: the
// folders and files it created, and every file it replaced, kept aside under a
// backup name in the same folder until the end.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class Journal {
 public:
  void CreatedFolder(const std::string& path);
  void CreatedFile(const std::string& path);
  // `path` was moved to `backup`; `attributes` are the ones it had.
  void Replaced(const std::string& path, const std::string& backup, DWORD attributes);

  // Creates the folders of `path` that are missing (each one recorded); false when
  // one cannot be created.
  bool MakeFolders(const std::string& folder);

  // Puts everything back as it was: created files and folders removed, replaced files
  // restored, latest first.
  void Rollback();
  // Keeps the new state: the backups are deleted.
  void Commit();

 private:
  enum class Kind { Folder, File, Replaced };
  struct Entry {
    Kind kind;
    std::string path;
    std::string backup;
    DWORD attributes;
  };
  std::vector<Entry> entries_;
  std::string lastFolder_;  // made or found whole by the last MakeFolders
};

// Deletes a file whatever its attributes; true when it is gone.
bool RemoveFile(const std::string& path);
