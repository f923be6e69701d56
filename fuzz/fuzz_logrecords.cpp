// The uninstaller's log reader: whatever a SETUP.LOG holds (it lies in a folder that
// others may have been able to write), every record it keeps is canonical and inside
// the installation's folder, or its Start-menu group; a section's folder is the
// installation's or one inside it; a kept engine's file always has its SHA-256. The first byte of the input picks
// the folder, the rest is the log. The check is written apart from the reader's rules,
// and compares bytes ordinally, ASCII letters in either case only: a linguistic
// comparison (which ignores a soft hyphen and takes "\xDF" for "ss") would let a path
// outside pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logrecords.h"

namespace {

const char* const kRoots[] = {"C:\\CLASSES\\", "C:\\LXLM20\\", "D:\\A\\B\\", "C:\\\xC6\\"};
const char kTheGroup[] = "C:\\MENU\\PROGRAMS\\Lexiloom 2.0\\";

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool Same(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && Same(text.substr(0, start.size()), start);
}

// A drive, a colon, a backslash, then bare names joined by single backslashes.
bool Canonical(const std::string& path) {
  if (path.size() < 4 || !((Fold(path[0]) >= 'A' && Fold(path[0]) <= 'Z') && path[1] == ':' && path[2] == '\\')) {
    return false;
  }
  size_t start = 3;
  for (;;) {
    const size_t slash = path.find('\\', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part.back() == '.' || part.back() == ' ') return false;
    for (unsigned char c : part) {
      if (c < 0x20 || std::string("/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool Allowed(const LogRecord& record, const std::string& root) {
  const std::string path = record.path;
  if (!Canonical(record.kind == kSection && !path.empty() ? path.substr(0, path.size() - 1) : path)) return false;
  switch (record.kind) {
    case kEngine:
      if (!record.hashed) return false;  // the kept engine is only ever taken by its hash
      return path.size() > root.size() && StartsWith(path, root);
    case kInstalled:
    case kKept:
      return path.size() > root.size() && StartsWith(path, root);
    case kSection: {
      const std::string name = record.section;
      if (name.empty() || name.size() > kLongestSectionName) return false;
      for (unsigned char c : name) {
        if (c < 0x20) return false;
      }
      return path.back() == '\\' && (Same(path, root) || (path.size() > root.size() && StartsWith(path, root)));
    }
    case kFolder:
      return Same(path + "\\", root) || StartsWith(path, root) || StartsWith(root, path + "\\");
    case kGroup:
      return Same(path + "\\", kTheGroup);
    case kShortcut: {
      const size_t slash = path.rfind('\\');
      return Same(path.substr(0, slash + 1), kTheGroup) && path.size() > 4 && Same(path.substr(path.size() - 4), ".lnk");
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string root = kRoots[data[0] % (sizeof kRoots / sizeof *kRoots)];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  LogRecords records;
  if (!ReadLogRecords(text.data(), static_cast<DWORD>(text.size()), root.c_str(), kTheGroup, &records)) return 0;
  for (int i = 0; i < records.count; ++i) {
    if (!Allowed(records.items[i], root)) std::abort();
  }
  FreeLogRecords(&records);
  return 0;
}
