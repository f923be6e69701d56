#include "paths.h"

#include <windows.h>

#include <climits>
#include <new>
#include <vector>

#include "filefacts.h"
#include "filenames.h"
#include "linktag.h"
#include "pathchars.h"

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The path's separators, each a "\\" that is a character of its own (pathchars.h).
std::vector<size_t> Separators(const std::string& text) {
  std::vector<size_t> at;
  for (int slash = NextSeparator(text.c_str(), 0); slash >= 0; slash = NextSeparator(text.c_str(), slash + 1)) {
    at.push_back(static_cast<size_t>(slash));
  }
  return at;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (const size_t slash : Separators(text)) {
    parts.push_back(text.substr(from, slash - from));
    from = slash + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

bool EndsWithSeparator(const std::string& text) {
  const std::vector<size_t> at = Separators(text);
  return !at.empty() && at.back() + 1 == text.size();
}

std::string TidyPart(std::string part) {
  // In a part of blanks alone the search finds nothing, and npos as the count erases it all. The
  // loop below also empties "." and "..".
  part.erase(0, part.find_first_not_of(' '));
  // Dots and blanks are never the second byte of a character.
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
  return part;
}

}  // namespace

bool IsDestinationSyntax(const std::string& path) {
  if (path.size() < 3 || path.size() > kMaxDestination) return false;
  if (!IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\' || !EndsWithSeparator(path)) return false;
  if (path.size() == 3) return true;
  const std::vector<std::string> parts = Split(path.substr(3, path.size() - 4));
  for (const std::string& part : parts) {
    if (!IsBareFileName(part.c_str())) return false;
  }
  return true;
}

bool IsUsableDestination(const std::string& path) {
  if (!IsDestinationSyntax(path)) return false;
  const std::string root = path.substr(0, 3);
  const UINT type = GetDriveTypeA(root.c_str());
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return false;
  // Each directory above the last must be there; the last one may be made by the copy.
  for (const size_t slash : Separators(path)) {
    if (slash > 2 && slash + 1 < path.size() && !IsDirectory(path.substr(0, slash))) return false;
  }
  const std::string last = path.size() > 3 ? path.substr(0, path.size() - 1) : root;
  return !IsFile(last);
}

std::string MakeDestinationValid(const std::string& path) {
  std::string text;
  for (size_t i = 0; i < path.size(); i += CharBytes(path.c_str(), i)) {
    if (CharBytes(path.c_str(), i) == 2) {
      text += path.substr(i, 2);
      continue;
    }
    char c = path[i];
    if (c == '/') c = '\\';
    if (static_cast<unsigned char>(c) < 32 || std::string("<>\"|?*").find(c) != std::string::npos) continue;
    if (c == ' ' && text.empty()) continue;
    if (c == ':' && text.size() != 1) continue;  // only after the drive letter
    text += c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();

  std::string out;
  for (const std::string& raw : Split(text)) {
    const std::string part = TidyPart(raw);
    if (part.empty() || part == "." || part == "..") continue;
    out += part + '\\';
  }
  return out.empty() ? "\\" : out;
}

bool IsUncPath(const char* path) {
  return path && path[0] == '\\' && path[1] == '\\' && path[2] && path[2] != '?' && path[2] != '.' &&
         path[2] != '\\';
}

int16_t DriveOf(const char* path) {
  if (!path || !IsDriveLetter(path[0]) || path[1] != ':') return 0;
  // Clearing bit 0x20 makes the letter upper case: "c" (0x63) becomes "C" (0x43), giving 3.
  return static_cast<int16_t>((path[0] & ~0x20) - 'A' + 1);
}

int32_t FreeKilobytes(int16_t drive) {
  if (drive < 1 || drive > 26) return 0;
  const char root[] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
  ULARGE_INTEGER free;
  if (!GetDiskFreeSpaceExA(root, &free, nullptr, nullptr)) return 0;
  const unsigned long long k = free.QuadPart / 1024;
  // Capped before the cast: 4 TiB is 4294967296 K, too much for an int32_t.
  return k > INT32_MAX ? INT32_MAX : static_cast<int32_t>(k);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return IsLinkAt(path.c_str(), attributes);
}

std::string FirstLinkBelow(const std::string& root, const std::string& folder) {
  for (const size_t slash : Separators(folder)) {
    if (slash + 1 < root.size()) continue;
    const std::string part = folder.substr(0, slash);
    if (part.size() <= 2) continue;  // "C:": the drive itself
    const DWORD attributes = GetFileAttributesA(part.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "";
    if (IsLinkAt(part.c_str(), attributes)) return part;
  }
  return "";
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string DirectoryOf(const std::string& path) {
  const int slash = LastSeparatorBefore(path.c_str(), path.size());
  return slash < 0 ? "" : path.substr(0, static_cast<size_t>(slash) + 1);
}

std::string WindowsDir() {
  char dir[MAX_PATH + 1] = "";
  const UINT length = GetWindowsDirectoryA(dir, sizeof dir);
  // When the buffer is too small the call returns the size it needs, not a length.
  if (length == 0 || length >= sizeof dir) return "";
  std::string out = dir;
  if (out.back() != '\\') out += '\\';
  return out;
}

HANDLE OpenToRead(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kReadFlags, nullptr);
  DWORD attributes = 0;
  if (file != INVALID_HANDLE_VALUE && QueryAttributes(file, &attributes) && IsLinkOpen(file, attributes)) {
    CloseHandle(file);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool ReadWholeFile(const std::string& path, uint32_t limit, std::string* out) {
  HANDLE file = OpenToRead(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= limit;
  if (ok) {
    try {
      out->assign(size, '\0');
      DWORD got = 0;
      ok = size == 0 || (ReadFile(file, &(*out)[0], size, &got, nullptr) && got == size);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  CloseHandle(file);
  return ok;
}
