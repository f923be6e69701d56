#include "keptengine.h"

#include <algorithm>
#include <cstring>

#include "crc32.h"
#include "engine.h"
#include "handle.h"
#include "paths.h"
#include "sha256.h"

namespace {

constexpr uint32_t kLongestEngine = 64 << 20;

// Whether the file of `handle` holds `bytes` from its start, read back in pieces (a
// script of 100,000 files is 7 MB: no second copy of it).
bool ReadsBack(HANDLE handle, const std::string& bytes) {
  if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) != 0) return false;
  char piece[64 << 10];
  for (size_t at = 0; at < bytes.size();) {
    const DWORD want = static_cast<DWORD>(std::min(sizeof piece, bytes.size() - at));
    DWORD done = 0;
    if (!ReadFile(handle, piece, want, &done, nullptr) || done != want) return false;
    if (std::memcmp(piece, bytes.data() + at, want) != 0) return false;
    at += want;
  }
  return true;
}

// `bytes` written through a temporary file of the journal's, read back through that
// handle, and moved to `path` (what stood there set aside); logged.
bool Keep(const std::string& bytes, const std::string& path, Journal& journal, SetupLog* log) {
  std::string temp;
  Handle out(journal.NewTemp(DirectoryOf(path), &temp));
  if (!out.ok()) return false;
  DWORD done = 0;
  const bool whole = WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                     done == bytes.size() && ReadsBack(out.get(), bytes);
  const bool closed = out.Close();
  if (!closed || !whole) {
    const DWORD error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    RemoveFile(temp);
    SetLastError(error);
    return false;
  }
  if (journal.Place(temp, path, GetFileAttributesA(path.c_str())) != Journal::Placed::Done) return false;
  unsigned char sha[kSha256Bytes];
  Sha256Of(bytes.data(), bytes.size(), sha);
  log->File(kRecordEngine, bytes.size(), Crc32(bytes), sha, path);
  return true;
}

}  // namespace

bool KeepEngine(const std::string& logFolder, Journal& journal, Destinations& destinations, SetupLog* log,
                int* kept, std::string* failed) {
  const std::string folder = logFolder + kKeptFolder;
  *failed = folder;
  std::string link, refusal;
  if (!destinations.Holds(folder) && (!journal.MakeFolders(folder) || !destinations.Hold(folder, &link, &refusal))) {
    if (!link.empty() || !refusal.empty()) SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string engine;
  *failed = EnginePath();
  if (!ReadWholeFile(EnginePath(), kLongestEngine, &engine) || engine.empty()) return false;
  const std::pair<const char*, const std::string*> files[] = {{"INSTENG.DLL", &engine},
                                                              {"SETUP.INF", &Engine().scriptText}};
  static_assert(sizeof files / sizeof files[0] == kKeptFiles, "every kept file is counted");
  for (; *kept < static_cast<int>(kKeptFiles); ++*kept) {
    *failed = folder + files[*kept].first;
    if (!Keep(*files[*kept].second, *failed, journal, log)) return false;
  }
  return true;
}
