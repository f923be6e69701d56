#include "filewrite.h"

#include <algorithm>
#include <cstdlib>

#include "crc32.h"
#include "szdd.h"
#include "unsqzfile.h"

namespace {

constexpr DWORD kPiece = 1 << 20;
// A packed file is expanded in memory; nothing on a setup disk comes near this.
constexpr uint64_t kMaxPacked = 1ull << 30;

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// One piece buffer for every file of the run (the engine runs on one thread).
char* PieceBuffer() {
  static std::string buffer(kPiece, '\0');
  return &buffer[0];
}

HANDLE OpenToRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

WriteResult WriteError() {
  const DWORD error = GetLastError();
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? WriteResult::DiskFull
                                                                     : WriteResult::WriteFailed;
}

WriteResult WritePiece(HANDLE out, const char* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(out, data, size, &written, nullptr)) return WriteError();
  if (written != size) {
    SetLastError(ERROR_DISK_FULL);
    return WriteError();
  }
  return WriteResult::Ok;
}

// Copies a stored file piece by piece.
WriteResult CopyStored(HANDLE in, HANDLE out, const InfFile& file, const WriteStep& step) {
  char* buffer = PieceBuffer();
  uint32_t crc = 0;
  uint64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, kPiece, &got, nullptr)) return WriteResult::ReadFailed;
    if (got == 0) break;
    total += got;
    if (total > file.size) return WriteResult::Damaged;
    crc = Crc32Update(crc, buffer, got);
    const WriteResult wrote = WritePiece(out, buffer, got);
    if (wrote != WriteResult::Ok) return wrote;
    if (!step(got)) return WriteResult::Cancelled;
  }
  return total == file.size && crc == file.crc ? WriteResult::Ok : WriteResult::Damaged;
}

// Expands a packed file in memory, then writes it piece by piece.
WriteResult CopyPacked(HANDLE in, HANDLE out, const InfFile& file, const WriteStep& step) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(in, &size) || static_cast<uint64_t>(size.QuadPart) > kMaxPacked) return WriteResult::ReadFailed;
  std::string packed(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!packed.empty() && (!ReadFile(in, &packed[0], static_cast<DWORD>(packed.size()), &got, nullptr) ||
                          got != packed.size())) {
    return WriteResult::ReadFailed;
  }
  // A header that promises another size than the script's is damage: no decoding.
  if (file.method == PackMethod::Szdd && SzddPromisedLength(packed) != static_cast<int64_t>(file.size)) {
    return WriteResult::Damaged;
  }
  std::string data;
  SzddError szddError;
  UnsqzResult unsqzError;
  const bool expanded = file.method == PackMethod::Szdd ? SzddDecode(packed, &data, &szddError)
                                                        : UnsqzDecode(packed, &data, &unsqzError);
  packed.clear();
  packed.shrink_to_fit();
  if (!expanded || data.size() != file.size || Crc32(data) != file.crc) {
    return WriteResult::Damaged;
  }
  for (size_t at = 0; at < data.size(); at += kPiece) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(kPiece, data.size() - at));
    const WriteResult wrote = WritePiece(out, data.data() + at, piece);
    if (wrote != WriteResult::Ok) return wrote;
    if (!step(piece)) return WriteResult::Cancelled;
  }
  return WriteResult::Ok;
}

}  // namespace

WriteResult WriteFileFromDisk(const std::string& source, const InfFile& file, const std::string& destination,
                              const WriteStep& step) {
  Handle in(OpenToRead(source));
  if (!in.ok()) return WriteResult::ReadFailed;
  Handle out(CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!out.ok()) return WriteError();
  const WriteResult result = file.method == PackMethod::None ? CopyStored(in.get(), out.get(), file, step)
                                                             : CopyPacked(in.get(), out.get(), file, step);
  if (result != WriteResult::Ok) return result;
  FILETIME time;
  if (ScriptTime(file.time, &time)) SetFileTime(out.get(), nullptr, nullptr, &time);
  return WriteResult::Ok;
}

bool MatchesScript(const std::string& path, const InfFile& file) {
  Handle in(OpenToRead(path));
  if (!in.ok()) return false;
  char* buffer = PieceBuffer();
  uint32_t crc = 0;
  uint64_t total = 0;
  DWORD got = 0;
  while (ReadFile(in.get(), buffer, kPiece, &got, nullptr) && got > 0) {
    crc = Crc32Update(crc, buffer, got);
    total += got;
  }
  return total == file.size && crc == file.crc;
}

bool ScriptTime(const std::string& text, FILETIME* out) {
  if (text.size() != 15 || text[8] != 'T') return false;
  auto number = [&](size_t at, size_t length) { return static_cast<WORD>(std::atoi(text.substr(at, length).c_str())); };
  SYSTEMTIME time = {};
  time.wYear = number(0, 4);
  time.wMonth = number(4, 2);
  time.wDay = number(6, 2);
  time.wHour = number(9, 2);
  time.wMinute = number(11, 2);
  time.wSecond = number(13, 2);
  return SystemTimeToFileTime(&time, out) != 0;
}
