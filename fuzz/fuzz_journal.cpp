// Journal recovery: whatever a planted ~SETUP.JNL holds, no entry that a recovery acts
// on reaches outside the journal's folder tree. The first line of the input is the
// folder the journal lies in, the rest its text. The check is written apart from the
// reader's own rules: a plain look at the characters of each path.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "journalrecord.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// `path` is `root` itself or below it, and nothing in the part below can climb out or
// lead elsewhere: no "." or ".." part, no empty part, no colon, slash or control
// character, no part that ends in a dot or a blank.
bool Below(const std::string& path, const std::string& root) {
  const std::string p = Upper(path), r = Upper(root);
  if (p == r.substr(0, r.size() - 1)) return true;
  if (p.compare(0, r.size(), r) != 0 || p.size() == r.size()) return false;
  const std::string rest = p.substr(r.size());
  if (rest.find_first_of(":/") != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = rest.find('\\', start);
    const std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ') return false;
    for (unsigned char c : part) {
      if (c < 0x20) return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool Plain(const std::string& s) { return s.find("\\\\") == std::string::npos && s.find(':', 2) == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string root = newline == std::string::npos ? "C:\\LXLM20\\" : input.substr(0, newline);
  const std::string text = newline == std::string::npos ? input : input.substr(newline + 1);
  std::vector<std::string> refused;
  for (const JournalEntry& entry : ReadJournal(text, root, &refused)) {
    if (root.size() < 3 || root.compare(1, 2, ":\\") != 0 || !Plain(root)) std::abort();
    switch (entry.kind) {
      case JournalKind::Committed:
        if (!entry.path.empty() || !entry.backup.empty()) std::abort();
        break;
      case JournalKind::Folder:
        // Inside, or a folder that leads to the root (only ever removed when empty).
        if (!Plain(entry.path) || (!Below(entry.path, root) && !Below(root.substr(0, root.size() - 1), entry.path + "\\"))) std::abort();
        break;
      case JournalKind::Created:
      case JournalKind::Aside:
        // A backup, or a created file's temporary file: in the tree too.
        if (!entry.backup.empty() && (!Below(entry.backup, root) || !Plain(entry.backup))) std::abort();
        if (entry.kind == JournalKind::Aside && entry.backup.empty()) std::abort();
        [[fallthrough]];
      default:
        if (!Below(entry.path, root) || !Plain(entry.path)) std::abort();
    }
  }
  return 0;
}
