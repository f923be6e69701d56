#include "journal.h"

#include "paths.h"

bool RemoveFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void Journal::CreatedFolder(const std::string& path) { entries_.push_back({Kind::Folder, path, "", 0}); }
void Journal::CreatedFile(const std::string& path) { entries_.push_back({Kind::File, path, "", 0}); }

void Journal::Replaced(const std::string& path, const std::string& backup, DWORD attributes) {
  entries_.push_back({Kind::Replaced, path, backup, attributes});
}

bool Journal::MakeFolders(const std::string& folder) {
  // Files come folder by folder: the folder of the last file is there already.
  if (folder == lastFolder_ && IsDirectory(folder)) return true;
  // From the root down: "C:\A\B\" makes C:\A, then C:\A\B.
  for (size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (IsDirectory(part)) continue;
    if (!CreateDirectoryA(part.c_str(), nullptr)) return false;
    CreatedFolder(part);
  }
  lastFolder_ = folder;
  return true;
}

void Journal::Rollback() {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    switch (entry->kind) {
      case Kind::Folder:
        RemoveDirectoryA(entry->path.c_str());
        break;
      case Kind::File:
        RemoveFile(entry->path);
        break;
      case Kind::Replaced:
        RemoveFile(entry->path);
        if (MoveFileA(entry->backup.c_str(), entry->path.c_str())) {
          SetFileAttributesA(entry->path.c_str(), entry->attributes);
        }
        break;
    }
  }
  entries_.clear();
  lastFolder_.clear();
}

void Journal::Commit() {
  for (const Entry& entry : entries_) {
    if (entry.kind == Kind::Replaced) RemoveFile(entry.backup);
  }
  entries_.clear();
}
