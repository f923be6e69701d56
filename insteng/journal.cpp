#include "journal.h"

#include "paths.h"
#include "textline.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A journal holds a few lines per file of a product.
constexpr uint32_t kLongestJournal = 16 << 20;

// The root of `roots` that holds `path`, the longest; empty when none does.
std::string RootOf(const std::string& path, const std::vector<std::string>& roots) {
  std::string best;
  for (const std::string& root : roots) {
    if (IsInsideFolder(path, root) && root.size() > best.size()) best = root;
  }
  return best;
}

// Whether an undo may touch `path`: it lies in one of `roots` with no link on the way
// down to it. A folder above every root (one the run made to reach a root) may only be
// removed, and only when it is no link itself.
bool MayTouch(const JournalEntry& entry, const std::vector<std::string>& roots) {
  const std::string root = RootOf(entry.path, roots);
  if (root.empty()) {
    if (entry.kind != JournalKind::Folder) return false;
    for (const std::string& each : roots) {
      if (IsInsideFolder(each, entry.path + "\\")) return !IsLink(entry.path);
    }
    return false;
  }
  const std::string folder = entry.kind == JournalKind::Folder ? entry.path + "\\" : DirectoryOf(entry.path);
  return FirstLinkBelow(root, folder).empty() && (entry.kind != JournalKind::Folder || !IsLink(entry.path));
}

JournalEntry Entry(JournalKind kind, const std::string& path, const std::string& backup = "",
                   DWORD attributes = 0) {
  JournalEntry entry;
  entry.kind = kind;
  entry.path = path;
  entry.backup = backup;
  entry.attributes = attributes;
  return entry;
}

bool IsCommitted(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& entry : entries) {
    if (entry.kind == JournalKind::Committed) return true;
  }
  return false;
}

std::string Hex4(unsigned number) {
  char text[8];
  wsprintfA(text, "%04X", number & 0xFFFF);
  return text;
}

}  // namespace

bool RemoveFile(const std::string& path) {
  // Never RemoveDirectory on a link: Wine removes the folder it points to.
  if (IsLink(path)) return DeleteFileA(path.c_str()) || !Exists(path);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) || !Exists(path);
}

HANDLE CreateUniqueFile(const std::string& folder, const char* prefix, std::string* path,
                        const std::function<void(const std::string&)>& before) {
  for (unsigned tries = 0, number = GetTickCount(); tries < 200; ++tries, ++number) {
    const std::string name = folder + prefix + Hex4(number) + ".TMP";
    if (Exists(name)) continue;
    if (before) before(name);
    // CREATE_NEW: a name that somebody made meanwhile (a file or a link) is never
    // opened, and the file is written through this handle only.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      *path = name;
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  path->clear();
  return INVALID_HANDLE_VALUE;
}

Journal::Journal(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) roots_.push_back(DirectoryOf(path_));
}

Journal::~Journal() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void Journal::AddRoot(const std::string& folder) { roots_.push_back(folder); }

void Journal::Record(const JournalEntry& entry) {
  entries_.push_back(entry);
  if (file_ != INVALID_HANDLE_VALUE) {
    Write(entry);
    return;
  }
  if (opening_ || path_.empty()) return;
  // The record's own folders are its first changes; then the file is made and takes
  // everything recorded so far.
  opening_ = true;
  const bool opened = OpenRecord();
  opening_ = false;
  if (!opened) return;
  for (const JournalEntry& each : entries_) Write(each);
}

bool Journal::OpenRecord() {
  if (!MakeFolders(DirectoryOf(path_))) return false;
  // A record left at that name was undone when the run began: whatever stands there
  // now (a file or a link somebody put there) goes, and is never written through.
  for (int attempt = 0; attempt < 2 && file_ == INVALID_HANDLE_VALUE; ++attempt) {
    if (attempt == 1 && !RemoveFile(path_)) return false;
    file_ = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                        nullptr);
  }
  return file_ != INVALID_HANDLE_VALUE;
}

void Journal::Write(const JournalEntry& entry) {
  const std::string line = JournalLine(entry);
  DWORD written = 0;
  WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

int Journal::Recover(const std::string& path, std::vector<std::string>* refused) {
  if (!Exists(path)) return -1;
  std::string text;
  ReadWholeFile(path, kLongestJournal, &text);
  const std::string root = DirectoryOf(path);
  const std::vector<JournalEntry> entries = ReadJournal(text, root, refused);
  Undo(entries, {root});
  RemoveFile(path);
  RemoveFolders(entries, {root});
  return static_cast<int>(entries.size());
}

bool Journal::MakeFolders(const std::string& folder) {
  // Files come folder by folder: the folder of the last file is there already.
  if (folder == lastFolder_ && IsDirectory(folder)) return true;
  // From the root down: "C:\A\B\" makes C:\A, then C:\A\B.
  for (size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (IsDirectory(part)) continue;
    Record(Entry(JournalKind::Folder, part));
    // Recording the first change may have made it already: the journal lives there.
    if (!CreateDirectoryA(part.c_str(), nullptr) && !IsDirectory(part)) return false;
  }
  lastFolder_ = folder;
  return true;
}

HANDLE Journal::NewTemp(const std::string& folder, std::string* path) {
  return CreateUniqueFile(folder, "~LX", path, [this](const std::string& name) {
    Record(Entry(JournalKind::Temp, name));
  });
}

void Journal::Creating(const std::string& path) { Record(Entry(JournalKind::Created, path)); }

void Journal::NotCreated(const std::string& path) { TakeBack(JournalKind::Created, path); }

void Journal::TakeBack(JournalKind kind, const std::string& path) {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->kind == kind && entry->path == path) {
      entries_.erase(std::next(entry).base());
      break;
    }
  }
  if (file_ != INVALID_HANDLE_VALUE) Write(Entry(JournalKind::NotMade, path));
}

// A backup name exists only through the move itself: the name is new when it is
// recorded, and the move refuses a name that exists (the record then takes it back).
// So a backup that exists is always the file that was set aside.
std::string Journal::SetAside(const std::string& path, DWORD attributes) {
  const std::string folder = DirectoryOf(path);
  for (unsigned tries = 0, number = GetTickCount(); tries < 100; ++tries, ++number) {
    const std::string backup = folder + "~LB" + Hex4(number) + ".TMP";
    if (Exists(backup)) continue;
    Record(Entry(JournalKind::Aside, path, backup, attributes));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileA(path.c_str(), backup.c_str())) return backup;
    const DWORD error = GetLastError();
    SetFileAttributesA(path.c_str(), attributes);
    TakeBack(JournalKind::Aside, path);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return "";
  }
  return "";
}

void Journal::PutBack(const std::string& path, const std::string& backup, DWORD attributes) {
  if (!Exists(backup)) return;
  RemoveFile(path);
  if (MoveFileA(backup.c_str(), path.c_str())) SetFileAttributesA(path.c_str(), attributes);
}

// Latest first. A backup that exists is the file that was set aside (see SetAside):
// it goes back in its place, over whatever new file stands there.
void Journal::Undo(const std::vector<JournalEntry>& entries, const std::vector<std::string>& roots) {
  const bool committed = IsCommitted(entries);
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->kind == JournalKind::Committed || !MayTouch(*entry, roots)) continue;
    if (committed) {
      // Only the backups and temporary files of a kept installation are left to go.
      if (entry->kind == JournalKind::Aside) RemoveFile(entry->backup);
      if (entry->kind == JournalKind::Temp) RemoveFile(entry->path);
      continue;
    }
    switch (entry->kind) {
      case JournalKind::Folder:
        RemoveDirectoryA(entry->path.c_str());
        break;
      case JournalKind::Temp:
      case JournalKind::Created:
        RemoveFile(entry->path);
        break;
      case JournalKind::Aside:
        PutBack(entry->path, entry->backup, entry->attributes);
        break;
      default:
        break;
    }
  }
}

// The folders that held the record itself can only go once it is removed.
void Journal::RemoveFolders(const std::vector<JournalEntry>& entries, const std::vector<std::string>& roots) {
  if (IsCommitted(entries)) return;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->kind == JournalKind::Folder && MayTouch(*entry, roots)) RemoveDirectoryA(entry->path.c_str());
  }
}

void Journal::Rollback() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  Undo(entries_, roots_);
  RemoveFile(path_);
  RemoveFolders(entries_, roots_);
  entries_.clear();
  lastFolder_.clear();
}

void Journal::Commit() {
  // Until its line is written the run can still be rolled back (a failure here throws
  // to the caller, which does that)...
  const JournalEntry committed = Entry(JournalKind::Committed, "");
  if (file_ != INVALID_HANDLE_VALUE) Write(committed);
  // ...and from then on it is kept whatever happens: a failure leaves at most backups
  // and the record, and the next run's recovery removes them.
  try {
    entries_.push_back(committed);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    Undo(entries_, roots_);
    RemoveFile(path_);
  } catch (...) {
  }
  entries_.clear();
}
