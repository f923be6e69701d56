#include "journal.h"

#include <cstdlib>

#include "paths.h"
#include "textline.h"

namespace {

// The record's line for each kind, in the order of Journal::Kind.
const char* const kTags[] = {"FOLDER", "TEMP", "CREATED", "ASIDE", "COMMITTED"};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A journal holds a few lines per file of a product.
constexpr uint32_t kLongestJournal = 16 << 20;

}  // namespace

bool RemoveFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) || !Exists(path);
}

Journal::Journal(std::string path) : path_(std::move(path)) {}

Journal::~Journal() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void Journal::Record(const Entry& entry) {
  entries_.push_back(entry);
  if (file_ != INVALID_HANDLE_VALUE) {
    WriteLine(entry);
    return;
  }
  if (opening_ || path_.empty()) return;
  // The record's own folders are its first changes; then the file is made and takes
  // everything recorded so far.
  opening_ = true;
  const bool folders = MakeFolders(DirectoryOf(path_));
  opening_ = false;
  if (!folders) return;
  file_ = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN,
                      nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return;
  for (const Entry& each : entries_) WriteLine(each);
}

void Journal::WriteLine(const Entry& entry) {
  const std::string line = std::string(kTags[static_cast<int>(entry.kind)]) + "\t" +
                           std::to_string(entry.attributes) + "\t" + entry.backup + "\t" + entry.path + "\r\n";
  DWORD written = 0;
  WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool Journal::Parse(const std::string& line, Entry* out) {
  const std::string text = TrimLine(line);
  const size_t a = text.find('\t'), b = text.find('\t', a + 1), c = text.find('\t', b + 1);
  if (c == std::string::npos) return false;
  const std::string tag = text.substr(0, a);
  for (int kind = 0; kind < static_cast<int>(sizeof kTags / sizeof *kTags); ++kind) {
    if (tag != kTags[kind]) continue;
    out->kind = static_cast<Kind>(kind);
    out->attributes = static_cast<DWORD>(std::strtoul(text.substr(a + 1, b - a - 1).c_str(), nullptr, 10));
    out->backup = text.substr(b + 1, c - b - 1);
    out->path = text.substr(c + 1);
    return true;
  }
  return false;
}

int Journal::Recover(const std::string& path) {
  if (!Exists(path)) return -1;
  std::vector<Entry> entries;
  std::string text;
  ReadWholeFile(path, kLongestJournal, &text);
  for (const std::string& line : SplitLines(text)) {
    Entry entry;
    if (Parse(line, &entry)) entries.push_back(entry);
  }
  RemoveFile(path);
  Undo(entries);
  return static_cast<int>(entries.size());
}

bool Journal::MakeFolders(const std::string& folder) {
  // Files come folder by folder: the folder of the last file is there already.
  if (folder == lastFolder_ && IsDirectory(folder)) return true;
  // From the root down: "C:\A\B\" makes C:\A, then C:\A\B.
  for (size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (IsDirectory(part)) continue;
    Record({Kind::Folder, part});
    // Recording the first change may have made it already: the journal lives there.
    if (!CreateDirectoryA(part.c_str(), nullptr) && !IsDirectory(part)) return false;
  }
  lastFolder_ = folder;
  return true;
}

std::string Journal::NewTemp(const std::string& folder, const char* prefix) {
  char temp[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), prefix, 0, temp)) return "";
  Record({Kind::Temp, temp});
  return temp;
}

void Journal::Creating(const std::string& path) { Record({Kind::Created, path}); }

// A backup name exists only through the move itself: the name is new when it is
// recorded, and the move refuses a name that exists. So a backup that exists is always
// the file that was set aside.
std::string Journal::SetAside(const std::string& path, DWORD attributes) {
  const std::string folder = DirectoryOf(path);
  for (unsigned tries = 0, number = GetTickCount() & 0xFFFF; tries < 100; ++tries, ++number) {
    char name[16];
    wsprintfA(name, "~LB%04X.TMP", number & 0xFFFF);
    const std::string backup = folder + name;
    if (Exists(backup)) continue;
    Record({Kind::Aside, path, backup, attributes});
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileA(path.c_str(), backup.c_str())) return backup;
    SetFileAttributesA(path.c_str(), attributes);
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return "";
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
void Journal::Undo(const std::vector<Entry>& entries) {
  bool committed = false;
  for (const Entry& entry : entries) committed = committed || entry.kind == Kind::Committed;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (committed) {
      // Only the backups and temporary files of a kept installation are left to go.
      if (entry->kind == Kind::Aside) RemoveFile(entry->backup);
      if (entry->kind == Kind::Temp) RemoveFile(entry->path);
      continue;
    }
    switch (entry->kind) {
      case Kind::Folder:
        RemoveDirectoryA(entry->path.c_str());
        break;
      case Kind::Temp:
      case Kind::Created:
        RemoveFile(entry->path);
        break;
      case Kind::Aside:
        PutBack(entry->path, entry->backup, entry->attributes);
        break;
      case Kind::Committed:
        break;
    }
  }
}

void Journal::Rollback() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  RemoveFile(path_);
  Undo(entries_);
  entries_.clear();
  lastFolder_.clear();
}

void Journal::Commit() {
  Record({Kind::Committed, ""});
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  Undo(entries_);
  RemoveFile(path_);
  entries_.clear();
}
