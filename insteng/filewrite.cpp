/*
 * Writes one file of the script from its disk into an open handle, checking it on the way.
 * WriteFileFromDisk picks a plain piecewise copy or the read-ahead's thread; both feed the CRC and
 * the SHA-256 with each block before writing it, and ask `step` after each whether to go on.
 * Measure and MatchesScript read a finished file back for the same checks.
 */
#include "filewrite.h"

#include <cstdlib>

#include "crc32.h"
#include "handle.h"
#include "paths.h"
#include "readahead.h"

namespace {

constexpr DWORD kPiece = 1 << 20;

// One piece buffer for the stored copies and read-backs of a run (both on its thread).
char* PieceBuffer() {
  // Shared by CopyStored and Measure: what it holds lasts only until the next use of either.
  static std::string buffer(kPiece, '\0');
  return &buffer[0];
}

WriteResult WriteError() {
  // Read before any other call can change it.
  const DWORD error = GetLastError();
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? WriteResult::DiskFull
                                                                     : WriteResult::WriteFailed;
}

WriteResult WritePiece(HANDLE out, const char* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(out, data, size, &written, nullptr)) return WriteError();
  // A write that succeeds but comes up short is taken as a full disk; the code is set so that
  // WriteError says so.
  if (written != size) {
    SetLastError(ERROR_DISK_FULL);
    return WriteError();
  }
  return WriteResult::Ok;
}

// Copies a stored file piece by piece.
WriteResult CopyStored(const std::string& source, HANDLE out, const InfFile& file, const WriteStep& step,
                       Sha256* sha) {
  Handle in(OpenToRead(source));
  if (!in.ok()) return WriteResult::ReadFailed;
  char* buffer = PieceBuffer();
  uint32_t crc = 0;
  uint64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer, kPiece, &got, nullptr)) return WriteResult::ReadFailed;
    if (got == 0) break;
    total += got;
    // Stops an overlong file before the excess is written: with a size of 1,500,000, a second full
    // piece makes 2,097,152 and ends the copy. A short one is caught after the loop.
    if (total > file.size) return WriteResult::Damaged;
    crc = Crc32Update(crc, buffer, got);
    Sha256Update(sha, buffer, got);
    const WriteResult wrote = WritePiece(out, buffer, got);
    if (wrote != WriteResult::Ok) return wrote;
    if (!step(got)) return WriteResult::Cancelled;
  }
  return total == file.size && crc == file.crc ? WriteResult::Ok : WriteResult::Damaged;
}

// Ends the read-ahead's work on a file however the copy ends.
struct Ending {
  ~Ending() { source.End(); }
  ReadAhead& source;
};

// Expands (or reads) a file on the read-ahead's thread, writing each block as it comes.
WriteResult CopyAhead(ReadAhead& source, const std::string& path, HANDLE out, const InfFile& file,
                      const WriteStep& step, bool slow, Sha256* sha) {
  source.Begin(path, file.method, file.size, slow);
  const Ending ending{source};
  uint32_t crc = 0;
  size_t size = 0;
  // Reports no bytes, so it moves no progress and only asks whether to go on.
  const auto going = [&] { return step(0); };
  while (const char* block = source.Next(&size, going)) {
    crc = Crc32Update(crc, block, size);
    Sha256Update(sha, block, size);
    const WriteResult wrote = WritePiece(out, block, static_cast<DWORD>(size));
    if (wrote != WriteResult::Ok) return wrote;
    if (!step(size)) return WriteResult::Cancelled;
  }
  // Next returns null at the end, on a cancel and on a failure alike; the cancel is told apart
  // first.
  if (source.cancelled()) return WriteResult::Cancelled;
  switch (source.result()) {
    case ExpandResult::Ok: return crc == file.crc ? WriteResult::Ok : WriteResult::Damaged;
    case ExpandResult::ReadFailed: return WriteResult::ReadFailed;
    default: return WriteResult::Damaged;
  }
}

}  // namespace

WriteResult WriteFileFromDisk(const std::string& source, const InfFile& file, HANDLE destination,
                              ReadAhead& readAhead, const WriteStep& step, bool slow,
                              unsigned char sha[kSha256Bytes]) {
  Sha256 hash;
  Sha256Begin(&hash);
  // A slow source goes through the read-ahead even for a file it would not otherwise serve.
  const WriteResult result = slow || ReadAhead::Serves(file)
                                 ? CopyAhead(readAhead, source, destination, file, step, slow, &hash)
                                 : CopyStored(source, destination, file, step, &hash);
  if (result != WriteResult::Ok) return result;
  Sha256End(&hash, sha);
  FILETIME time;
  // Set after the last write, which would otherwise move the time again. A script time that cannot
  // be read is passed over without an error.
  if (ScriptTime(file.time, &time) && !SetFileTime(destination, nullptr, nullptr, &time)) return WriteError();
  return WriteResult::Ok;
}

bool Measure(HANDLE file, uint64_t* size, uint32_t* crc, unsigned char* sha) {
  // The handle may stand at the end of what was just written, so reading starts over from the
  // beginning.
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  char* buffer = PieceBuffer();
  *crc = 0;
  *size = 0;
  DWORD got = 0;
  Sha256 hash;
  Sha256Begin(&hash);
  bool read = true;
  // A successful read of 0 bytes is the end of the file; a failed one leaves `read` false, and the
  // sums are then of no use.
  while ((read = ReadFile(file, buffer, kPiece, &got, nullptr) != 0) && got > 0) {
    *crc = Crc32Update(*crc, buffer, got);
    if (sha) Sha256Update(&hash, buffer, got);
    *size += got;
  }
  if (sha) Sha256End(&hash, sha);
  return read;
}

// `sha` may be null; otherwise it is filled even when size or CRC differ.
bool MatchesScript(HANDLE file, const InfFile& script, unsigned char* sha) {
  uint64_t size = 0;
  uint32_t crc = 0;
  if (!Measure(file, &size, &crc, sha)) return false;
  return size == script.size && crc == script.crc;
}

// Takes 15 characters, eight digits, a T and six digits, as UTC. Letters in place of the month
// make atoi give 0, which SystemTimeToFileTime refuses.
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
