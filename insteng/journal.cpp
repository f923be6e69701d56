#include "journal.h"

#include <algorithm>

#include "folderrights.h"
#include "handle.h"
#include "paths.h"
#include "pathchars.h"
#include "quietretry.h"
#include "textline.h"

namespace {

// Whether nothing stands at `path`: only "not found" says so. Attributes that cannot be
// read (access denied, a sharing violation) are no proof: an undo that took them for
// "gone" would drop its record with the original still under its backup name.
bool Gone(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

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

// Whether what stands at the name of a CREATED line without its MADE line is the killed
// run's own, or nothing (see Journal::WithoutOthersFiles).
bool MadeByTheRun(const JournalEntry& entry) {
  if (Gone(entry.path)) return true;
  if (!entry.backup.empty()) return Gone(entry.backup);
  WIN32_FILE_ATTRIBUTE_DATA found;
  return GetFileAttributesExA(entry.path.c_str(), GetFileExInfoStandard, &found) &&
         !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.nFileSizeLow == 0 && found.nFileSizeHigh == 0;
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
  if (Gone(path)) return true;
  // Never RemoveDirectory on a link: Wine removes the folder it points to.
  if (!IsLink(path)) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return Quietly([&] {
    if (DeleteFileA(path.c_str())) return true;
    const DWORD error = GetLastError();
    if (Gone(path)) return true;
    SetLastError(error);
    return false;
  });
}

HANDLE CreateUniqueFile(const std::string& folder, const char* prefix, std::string* path,
                        const std::function<bool(const std::string&)>& before) {
  for (unsigned tries = 0, number = GetTickCount(); tries < 200; ++tries, ++number) {
    const std::string name = folder + prefix + Hex4(number) + ".TMP";
    if (!Gone(name)) continue;
    if (before && !before(name)) break;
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

bool Journal::Record(const JournalEntry& entry, Flush flush) {
  // A Made line confirms its Created one for a later recovery; the run's own undo goes
  // by made_, so the line is written and not kept (a product of 100,000 files has as
  // many).
  if (entry.kind == JournalKind::Made && (path_.empty() || file_ != INVALID_HANDLE_VALUE)) {
    if (path_.empty() || Write(JournalLine(entry), flush)) return true;
    failure_ = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    return false;
  }
  if (path_.empty()) {
    entries_.push_back(entry);
    return true;
  }
  const size_t at = entries_.size();
  entries_.push_back(entry);
  if (file_ == INVALID_HANDLE_VALUE) {
    // The record's own folders are its first changes; then the file is made and takes
    // everything recorded so far.
    if (opening_) return true;
    opening_ = true;
    const bool opened = OpenRecord();
    opening_ = false;
    std::string text;
    for (const JournalEntry& each : entries_) text += JournalLine(each);
    if (opened && Write(text, flush)) return true;
    // The record's folder could not be made: the caller tells of the folder it wanted.
    if (!opened && !IsDirectory(DirectoryOf(path_))) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
      return false;
    }
  } else if (Write(JournalLine(entry), flush)) {
    return true;
  }
  failure_ = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  return false;
}

bool Journal::TakeFailure(DWORD* error) {
  *error = failure_;
  failure_ = 0;
  return *error != 0;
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

// Appends whole lines and flushes them to the disk (now, or with the next flushed
// line). What a failed write left of a line is cut off before the next one, so that
// no line is ever glued to a torn one.
bool Journal::Write(const std::string& text, Flush flush) {
  if (torn_) {
    if (SetFilePointer(file_, written_, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file_)) {
      return false;
    }
    torn_ = false;
  }
  DWORD done = 0;
  const bool ok = WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                  done == text.size() && (flush == Flush::WithNext || FlushFileBuffers(file_));
  if (done == text.size()) written_ += static_cast<LONG>(done);
  if (done != 0 && done != text.size()) torn_ = true;
  if (ok) return true;
  if (done == text.size() && GetLastError() == 0) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

Journal::Recovery Journal::Recover(const std::string& path, std::vector<std::string>* refused) {
  Recovery recovery;
  if (Gone(path)) return recovery;
  std::string text;
  // An unreadable record stays for the next run: removing it would lose the undo.
  if (!ReadWholeFile(path, kLongestRecord, &text)) {
    recovery.stuck = path;
    return recovery;
  }
  const std::string root = DirectoryOf(path);
  const std::vector<JournalEntry> entries = WithoutOthersFiles(ReadJournal(text, root, refused), refused);
  recovery.changes = static_cast<int>(entries.size());
  if (!Undo(entries, {root}, &recovery.stuck)) return recovery;
  if (!RemoveFile(path)) {
    recovery.stuck = path;
    return recovery;
  }
  RemoveFolders(entries, {root});
  return recovery;
}

// A recovery has only the record to tell which files at the names of CREATED lines the
// killed run made. Its own are: one moved from its temporary file (the temporary file
// is gone: a failed move writes its NOTMADE line before the temporary file goes), one
// confirmed by a MADE line, and one still empty (a kill between its create and its MADE
// line; an empty file holds nothing to lose). Any other file there was made by somebody
// else after the intent (an intent is written before its file is tried, and a batch's
// later files were perhaps never tried): it is kept, and its line goes to `kept`.
std::vector<JournalEntry> Journal::WithoutOthersFiles(const std::vector<JournalEntry>& entries,
                                                      std::vector<std::string>* kept) {
  const bool committed = IsCommitted(entries);
  std::vector<JournalEntry> acted;
  std::set<std::string> confirmed;  // the names of MADE lines not yet matched, from the end
  std::set<std::string> laterTemps;  // temporary files made after the entry at hand
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const std::string name = UpperAscii(entry->path);
    if (entry->kind == JournalKind::Made) {
      confirmed.insert(name);
      continue;
    }
    // A temporary name made again later was free then: the move from it was made (a
    // move that failed takes its line back with NOTMADE).
    const bool movedFrom = !entry->backup.empty() && laterTemps.count(UpperAscii(entry->backup));
    if (entry->kind == JournalKind::Temp) laterTemps.insert(name);
    if (entry->kind == JournalKind::Created && !confirmed.erase(name) && !committed && !movedFrom &&
        !MadeByTheRun(*entry)) {
      const std::string line = JournalLine(*entry);
      kept->push_back(line.substr(0, line.size() - 2));
      continue;
    }
    acted.push_back(*entry);
  }
  return {acted.rbegin(), acted.rend()};
}

void Journal::Admit(const std::vector<std::string>& held, const std::vector<std::string>& trees) {
  held_.insert(held_.end(), held.begin(), held.end());
  trees_.insert(trees_.end(), trees.begin(), trees.end());
}

// Only administrators can make a folder inside a target found whole or a folder the
// run made (they have the protected DACL); elsewhere a folder that appeared since the
// targets were admitted may be anybody's.
bool Journal::MayFind(const std::string& folder) const {
  for (const std::string& each : held_) {
    if (each.size() == folder.size() && IsInsideFolder(folder, each)) return true;
  }
  for (const std::string& tree : trees_) {
    if (IsInsideFolder(folder, tree)) return true;
  }
  return false;
}

bool Journal::MakeFolders(const std::string& folder) {
  // Files come folder by folder: the folder of the last file is there already.
  if (folder == lastFolder_ && IsDirectory(folder)) return true;
  SECURITY_ATTRIBUTES* security = ProtectedFolderSecurity();
  if (!security) return false;
  // From the root down: "C:\A\B\" makes C:\A, then C:\A\B.
  for (int slash = NextSeparator(folder.c_str(), 3); slash >= 0; slash = NextSeparator(folder.c_str(), slash + 1)) {
    const std::string part = folder.substr(0, static_cast<size_t>(slash));
    if (IsDirectory(part)) {
      if (MayFind(part + "\\")) continue;
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    if (!Record(Entry(JournalKind::Folder, part))) return false;
    // Recording the first change may have made it already: the journal lives there.
    // On the list before it is made: an allocation that fails cannot leave a folder the
    // rollback does not know it made.
    const bool known = !made_.insert(part).second;
    if (!CreateDirectoryA(part.c_str(), security)) {
      if (!known) made_.erase(part);
      if (!(IsDirectory(part) && MayFind(part + "\\"))) return false;
    }
    trees_.push_back(part + "\\");
  }
  lastFolder_ = folder;
  return true;
}

std::vector<std::string> Journal::MadeFolders() const {
  std::vector<std::string> folders;
  for (const JournalEntry& entry : entries_) {
    // A folder asked about and tried again is on record twice.
    if (entry.kind == JournalKind::Folder && std::find(folders.begin(), folders.end(), entry.path) == folders.end()) {
      folders.push_back(entry.path);
    }
  }
  return folders;
}

HANDLE Journal::NewTemp(const std::string& folder, std::string* path) {
  const HANDLE file = CreateUniqueFile(folder, "~LX", path, [this](const std::string& name) {
    return Record(Entry(JournalKind::Temp, name), Flush::WithNext);
  });
  if (file == INVALID_HANDLE_VALUE) return file;
  try {
    made_.insert(*path);
  } catch (...) {
    // Not on the run's list, it would outlive a rollback: it goes now.
    CloseHandle(file);
    RemoveFile(*path);
    throw;
  }
  return file;
}

bool Journal::Creating(const std::string& path, const std::string& temp) {
  return Record(Entry(JournalKind::Created, path, temp));
}

HANDLE Journal::CreateIntended(const std::string& path) {
  // On the set first: a rollback after anything that fails from here on removes it.
  made_.insert(path);
  // Closed by its owner when recording throws: the rollback must be able to remove it.
  Handle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
  if (file.ok() && Record(Entry(JournalKind::Made, path), Flush::WithNext)) return file.Release();
  if (file.ok()) {
    // Unconfirmed, a recovery would keep it: it goes, and the file is installed the
    // other way, whose lines ask when they cannot be written.
    file.Close();
    RemoveFile(path);
    failure_ = 0;
  }
  made_.erase(path);
  NotCreated(path);
  return INVALID_HANDLE_VALUE;
}

bool Journal::Intend(const std::vector<std::string>& paths) {
  if (paths.empty()) return true;
  size_t from = 0;
  // The record is made, with everything so far, by the first line.
  if (file_ == INVALID_HANDLE_VALUE && !Record(Entry(JournalKind::Created, paths[from++]))) return false;
  if (path_.empty()) {
    for (; from < paths.size(); ++from) entries_.push_back(Entry(JournalKind::Created, paths[from]));
    return true;
  }
  const size_t at = entries_.size();
  std::string text;
  for (; from < paths.size(); ++from) {
    entries_.push_back(Entry(JournalKind::Created, paths[from]));
    text += JournalLine(entries_.back());
  }
  if (text.empty() || Write(text)) return true;
  failure_ = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  entries_.resize(at);
  return false;
}

void Journal::NotCreated(const std::string& path) { TakeBack(JournalKind::Created, path); }

void Journal::TakeBack(JournalKind kind, const std::string& path) {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->kind == kind && entry->path == path) {
      entries_.erase(std::next(entry).base());
      break;
    }
  }
  // Best effort: a line left standing names a change that was not made, and its undo
  // finds nothing of it (see SetAside, and the temporary file of Creating is gone).
  if (file_ != INVALID_HANDLE_VALUE) Write(JournalLine(Entry(JournalKind::NotMade, path)));
}

// A backup name exists only through the move itself: the name is new when it is
// recorded, and the move refuses a name that exists (the record then takes it back).
// So a backup that exists is always the file that was set aside.
std::string Journal::SetAside(const std::string& path, DWORD attributes) {
  const std::string folder = DirectoryOf(path);
  for (unsigned tries = 0, number = GetTickCount(); tries < 100; ++tries, ++number) {
    const std::string backup = folder + "~LB" + Hex4(number) + ".TMP";
    if (!Gone(backup)) continue;
    if (!Record(Entry(JournalKind::Aside, path, backup, attributes))) return "";
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (Quietly([&] { return MoveFileA(path.c_str(), backup.c_str()) != 0; })) return backup;
    const DWORD error = GetLastError();
    SetFileAttributesA(path.c_str(), attributes);
    TakeBack(JournalKind::Aside, path);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return "";
  }
  return "";
}

Journal::Placed Journal::Place(const std::string& temp, const std::string& path, DWORD attributes) {
  std::string backup;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    backup = SetAside(path, attributes);
    if (backup.empty()) {
      RemoveFile(temp);
      return Placed::NotSetAside;
    }
  } else if (!Creating(path, temp)) {
    RemoveFile(temp);
    return Placed::NotRecorded;
  }
  // On the run's list before it is made (a rollback removes it, whatever fails next).
  if (backup.empty()) made_.insert(path);
  if (!Quietly([&] { return MoveFileA(temp.c_str(), path.c_str()) != 0; })) {
    const DWORD error = GetLastError();
    if (backup.empty()) made_.erase(path);
    // Taken back before the temporary file goes: a recovery takes a CREATED line whose
    // temporary file is gone for a move that was made.
    if (backup.empty()) NotCreated(path);
    RemoveFile(temp);
    if (!backup.empty()) PutBack(path, backup, attributes);
    SetLastError(error);
    return Placed::NotMoved;
  }
  return Placed::Done;
}

bool Journal::PutBack(const std::string& path, const std::string& backup, DWORD attributes) {
  // No backup: the file was never moved, but it may have lost its attributes already.
  if (Gone(backup)) return Gone(path) || SetFileAttributesA(path.c_str(), attributes);
  if (!RemoveFile(path) || !Quietly([&] { return MoveFileA(backup.c_str(), path.c_str()) != 0; })) return false;
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

// Latest first, the files before the folders (a batch's intents come before the
// folders its files go in). A backup that exists is the file that was set aside (see
// SetAside): it goes back in its place, over whatever new file stands there. False,
// with the first file that stayed in `stuck`, when a file could not be put back or
// removed (a folder that is not empty simply stays).
bool Journal::Undo(const std::vector<JournalEntry>& entries, const std::vector<std::string>& roots,
                   std::string* stuck, const LetGo& letGo, const std::set<std::string>* made) {
  const bool committed = IsCommitted(entries);
  bool whole = true;
  const auto done = [&](bool ok, const std::string& path) {
    if (!ok && whole) *stuck = path;
    whole = whole && ok;
  };
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->kind == JournalKind::Committed || !MayTouch(*entry, roots)) continue;
    if (committed) {
      // Only the backups and temporary files of a kept installation are left to go.
      if (entry->kind == JournalKind::Aside) done(RemoveFile(entry->backup), entry->backup);
      const bool ours = !made || made->count(entry->path);
      if (entry->kind == JournalKind::Temp && ours) done(RemoveFile(entry->path), entry->path);
      continue;
    }
    switch (entry->kind) {
      case JournalKind::Temp:
      case JournalKind::Created:
        if (!made || made->count(entry->path)) done(RemoveFile(entry->path), entry->path);
        break;
      case JournalKind::Aside:
        done(PutBack(entry->path, entry->backup, entry->attributes), entry->path);
        break;
      default:
        break;
    }
  }
  RemoveFolders(entries, roots, letGo, made);
  return whole;
}

// Latest first, each when empty; after an undo, and once more when the record is
// removed (the folders that held it can only go then).
void Journal::RemoveFolders(const std::vector<JournalEntry>& entries, const std::vector<std::string>& roots,
                            const LetGo& letGo, const std::set<std::string>* made) {
  if (IsCommitted(entries)) return;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->kind != JournalKind::Folder || !MayTouch(*entry, roots)) continue;
    if (made && !made->count(entry->path)) continue;
    if (letGo) letGo(entry->path);
    RemoveDirectoryA(entry->path.c_str());
  }
}

void Journal::Rollback() {
  // Until the undo is through, the record must stay (an exception may stop it).
  const bool whole = whole_;
  whole_ = false;
  std::string stuck;
  whole_ = Undo(entries_, roots_, &stuck, letGo_, &made_) && whole;
  settled_ = entries_.size();
  lastFolder_.clear();
}

bool Journal::Commit() {
  // Until its line is on the disk the run can still be rolled back...
  const JournalEntry committed = Entry(JournalKind::Committed, "");
  if (file_ != INVALID_HANDLE_VALUE && !Write(JournalLine(committed))) {
    failure_ = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    return false;
  }
  // ...and from then on it is kept whatever happens: what cannot go now (a backup in
  // use) is left to the next run's recovery, which finishes the commit.
  const bool whole = whole_;
  whole_ = false;
  try {
    entries_.push_back(committed);
    std::string stuck;
    whole_ = Undo(entries_, roots_, &stuck, {}, &made_) && whole;
  } catch (...) {
    // The installation is kept: the record stays, and the next run finishes the commit.
  }
  settled_ = entries_.size();
  return true;
}

void Journal::Finish() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  // Temporary files made since the run was settled (the log's) go too.
  for (size_t at = settled_; at < entries_.size(); ++at) {
    if (entries_[at].kind == JournalKind::Temp && made_.count(entries_[at].path)) {
      whole_ = RemoveFile(entries_[at].path) && whole_;
    }
  }
  if (whole_ && RemoveFile(path_) && !IsCommitted(entries_)) RemoveFolders(entries_, roots_, letGo_, &made_);
  entries_.clear();
  made_.clear();
  settled_ = 0;
  whole_ = true;
}
