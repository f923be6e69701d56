#include "keptengine.h"

#include "crc32.h"
#include "engine.h"
#include "handle.h"
#include "paths.h"
#include "sha256.h"

namespace {

constexpr uint32_t kLongestEngine = 64 << 20;

// `bytes` written through a temporary file of the journal's, read back through that
// handle, and moved to `path` (what stood there set aside); logged.
bool Keep(const std::string& bytes, const std::string& path, Journal& journal, SetupLog* log) {
  std::string temp;
  Handle out(journal.NewTemp(DirectoryOf(path), &temp));
  if (!out.ok()) return false;
  DWORD done = 0;
  std::string again(bytes.size(), '\0');
  const bool whole = WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                     done == bytes.size() && SetFilePointer(out.get(), 0, nullptr, FILE_BEGIN) == 0 &&
                     ReadFile(out.get(), &again[0], static_cast<DWORD>(again.size()), &done, nullptr) &&
                     done == bytes.size() && again == bytes;
  const bool closed = out.Close();
  if (!closed || !whole) {
    const DWORD error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    RemoveFile(temp);
    SetLastError(error);
    return false;
  }
  if (journal.Place(temp, path, GetFileAttributesA(path.c_str())) != Journal::Placed::Done) return false;
  Sha256 hash;
  Sha256Begin(&hash);
  Sha256Update(&hash, bytes.data(), bytes.size());
  unsigned char sha[kSha256Bytes];
  Sha256End(&hash, sha);
  log->File(FileAction::Engine, bytes.size(), Crc32(bytes), sha, path);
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
  for (; *kept < 2; ++*kept) {
    *failed = folder + files[*kept].first;
    if (!Keep(*files[*kept].second, *failed, journal, log)) return false;
  }
  return true;
}
