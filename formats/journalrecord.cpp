#include "journalrecord.h"

#include <cstdlib>

#include "filenames.h"
#include "pathchars.h"
#include "textline.h"

namespace {

// The line's tag for each kind, in the order of JournalKind.
const char* const kTags[] = {"FOLDER", "TEMP", "CREATED", "ASIDE", "COMMITTED", "NOTMADE", "MADE"};
constexpr size_t kKinds = sizeof kTags / sizeof *kTags;
static_assert(kKinds == static_cast<size_t>(JournalKind::Made) + 1, "a tag for every kind");

constexpr size_t kLongestPath = 259;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string FolderOf(const std::string& path) {
  const int slash = LastSeparatorBefore(path.c_str(), path.size());
  return slash < 0 ? "" : path.substr(0, static_cast<size_t>(slash) + 1);
}

bool Parse(const std::string& line, JournalEntry* out) {
  const size_t a = line.find('\t');
  const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
  const size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
  if (c == std::string::npos || line.find('\t', c + 1) != std::string::npos) return false;
  const std::string tag = line.substr(0, a), attributes = line.substr(a + 1, b - a - 1);
  if (attributes.empty() || attributes.size() > 10 || attributes.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long long value = std::strtoull(attributes.c_str(), nullptr, 10);
  if (value > 0xFFFFFFFFull) return false;
  for (size_t kind = 0; kind < kKinds; ++kind) {
    if (tag != kTags[kind]) continue;
    out->kind = static_cast<JournalKind>(kind);
    out->attributes = static_cast<uint32_t>(value);
    out->backup = line.substr(b + 1, c - b - 1);
    out->path = line.substr(c + 1);
    return true;
  }
  return false;
}

// Whether `name` is one of the engine's temporary names (of `prefix`) in the folder of
// `path`.
bool IsBeside(const std::string& name, const std::string& path, const char* prefix) {
  return IsCanonicalPath(name, false) && UpperAscii(FolderOf(name)) == UpperAscii(FolderOf(path)) &&
         IsEngineTempName(name.substr(name.find_last_of('\\') + 1), prefix);
}

// Whether the engine could have written `entry` for a journal kept in `root`.
bool IsAllowed(const JournalEntry& entry, const std::string& root) {
  const std::string& path = entry.path;
  switch (entry.kind) {
    case JournalKind::Committed:
      return path.empty() && entry.backup.empty();
    case JournalKind::Folder:
      // The journal's folder, one inside it, or one of the folders that lead to it.
      return entry.backup.empty() && IsCanonicalPath(path, false) &&
             (IsInsideFolder(path, root) || IsInsideFolder(root, path + "\\"));
    case JournalKind::Temp:
      return entry.backup.empty() && IsCanonicalPath(path, false) && IsInsideFolder(path, root) &&
             IsEngineTempName(path.substr(path.find_last_of('\\') + 1), "~LX");
    case JournalKind::Created:
      if (!entry.backup.empty() && !IsBeside(entry.backup, path, "~LX")) return false;
      return IsCanonicalPath(path, false) && IsInsideFolder(path, root) && path.size() > root.size();
    case JournalKind::NotMade:
    case JournalKind::Made:
      return entry.backup.empty() && IsCanonicalPath(path, false) && IsInsideFolder(path, root) &&
             path.size() > root.size();
    case JournalKind::Aside:
      return IsCanonicalPath(path, false) && IsInsideFolder(path, root) && path.size() > root.size() &&
             IsBeside(entry.backup, path, "~LB");
  }
  return false;
}

}  // namespace

std::string JournalLine(const JournalEntry& entry) {
  return std::string(kTags[static_cast<size_t>(entry.kind)]) + "\t" + std::to_string(entry.attributes) + "\t" +
         entry.backup + "\t" + entry.path + "\r\n";
}

bool IsCanonicalPath(const std::string& path, bool folder) {
  if (path.size() < 3 || path.size() > kLongestPath || path.find('\0') != std::string::npos) return false;
  if (!IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  if (folder && path.size() == 3) return true;
  if (folder != (path.back() == '\\')) return false;
  const std::string names = path.substr(3, path.size() - 3 - (folder ? 1 : 0));
  size_t start = 0;
  for (;;) {
    const int found = NextSeparator(names.c_str(), start);
    const size_t slash = found < 0 ? std::string::npos : static_cast<size_t>(found);
    const std::string name = names.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsBareFileName(name.c_str()) || TrimLine(name) != name) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool IsInsideFolder(const std::string& path, const std::string& root) {
  if (root.empty() || root.back() != '\\') return false;
  const std::string p = UpperAscii(path), r = UpperAscii(root);
  return p.compare(0, r.size(), r) == 0 || p == r.substr(0, r.size() - 1);
}

bool IsEngineTempName(const std::string& name, const char* prefix) {
  const std::string want = UpperAscii(prefix);
  const std::string u = UpperAscii(name);
  if (u.size() != want.size() + 8 || u.compare(0, want.size(), want) != 0) return false;
  if (u.compare(u.size() - 4, 4, ".TMP") != 0) return false;
  return u.substr(want.size(), 4).find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

std::vector<JournalEntry> ReadJournal(const std::string& text, const std::string& root,
                                      std::vector<std::string>* refused) {
  std::vector<JournalEntry> entries;
  const bool rootSound = IsCanonicalPath(root, true);
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t number = 0; number < lines.size(); ++number) {
    std::string line = lines[number];
    // The engine ends every line: one without its end was cut short as it was written,
    // and what is left of it may name another file.
    const bool whole = number + 1 < lines.size() || (!text.empty() && text.back() == '\n');
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    JournalEntry entry;
    if (!whole || !rootSound || !Parse(line, &entry) || !IsAllowed(entry, root)) {
      refused->push_back(line);
      continue;
    }
    if (entry.kind != JournalKind::NotMade) {
      entries.push_back(entry);
      continue;
    }
    for (auto earlier = entries.rbegin(); earlier != entries.rend(); ++earlier) {
      if ((earlier->kind == JournalKind::Created || earlier->kind == JournalKind::Aside) &&
          UpperAscii(earlier->path) == UpperAscii(entry.path)) {
        entries.erase(std::next(earlier).base());
        break;
      }
    }
  }
  return entries;
}
