#include "listreader.h"

#include <cstdio>
#include <cstring>

#include "filenames.h"
#include "tempbuf.h"
#include "toolkit.h"

char SystemFileList[kMaxSystemFiles][kSystemNameSize];
int16_t SystemFileCount = 0;

namespace {

constexpr size_t kPiece = 347;
constexpr size_t kCountPiece = 47;

// The whole file as DOS text (cut at the first Ctrl-Z, CR before LF dropped).
class DosText {
 public:
  explicit DosText(const char* path)
      : file_(std::fopen(path, "rb")), length_(LengthOf(file_)), buffer_(length_ + 1) {
    if (file_ && buffer_.ok()) {
      size_ = std::fread(buffer_.get(), 1, length_, file_);
      Translate();
    }
  }
  ~DosText() {
    if (file_) std::fclose(file_);
  }
  bool ok() const { return file_ && buffer_.ok(); }

  // The next piece of at most `max` characters; false at the end of the text.
  bool Next(size_t max, const char** piece, size_t* length) {
    if (pos_ >= size_) return false;
    const char* start = buffer_.get() + pos_;
    const size_t left = size_ - pos_;
    const size_t window = left < max ? left : max;
    const void* lf = std::memchr(start, '\n', window);
    *piece = start;
    if (lf) {
      *length = static_cast<size_t>(static_cast<const char*>(lf) - start);
      pos_ += *length + 1;
    } else {
      *length = window;
      pos_ += window;
    }
    return true;
  }

  // The LF-separated lines, for counting.
  const char* data() const { return buffer_.get(); }
  size_t size() const { return size_; }

 private:
  void Translate() {
    char* text = buffer_.get();
    const void* eof = std::memchr(text, 0x1A, size_);
    if (eof) size_ = static_cast<size_t>(static_cast<const char*>(eof) - text);
    size_t out = 0;
    for (size_t in = 0; in < size_; ++in) {
      if (text[in] == '\r' && in + 1 < size_ && text[in + 1] == '\n') continue;
      text[out++] = text[in];
    }
    size_ = out;
    text[size_] = '\0';
  }

  static size_t LengthOf(FILE* file) {
    long length = 0;
    if (file && std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (file) std::rewind(file);
    return length > 0 ? static_cast<size_t>(length) : 0;
  }

  FILE* file_;
  size_t length_;
  TempBuffer buffer_;
  size_t size_ = 0;
  size_t pos_ = 0;
};

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHeaderLine(const char* piece, size_t length, const char* header) {
  const size_t headerLength = std::strlen(header);
  if (length == 0 || length < headerLength) return false;
  size_t start = 0;
  while (start < length && IsBlank(piece[start])) ++start;
  if (length - start < headerLength) return false;
  for (size_t i = 0; i < headerLength; ++i) {
    if (AsciiUpper(piece[start + i]) != AsciiUpper(header[i])) return false;
  }
  if (length - start == headerLength) return true;
  const char after = piece[start + headerLength];
  return after == ' ' || after == '\t';
}

ListScan Refuse(ListProblem problem, int32_t line, const char* entry) {
  ListScan scan;
  scan.problem = problem;
  scan.line = line;
  CopyBounded(scan.entry, sizeof scan.entry, entry);
  SystemFileCount = 0;
  std::memset(SystemFileList, 0, sizeof SystemFileList);
  return scan;
}

}  // namespace

int32_t CountLines(const char* path) {
  DosText text(path);
  if (!text.ok()) return 0;
  int32_t count = 0;
  size_t lineStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text.data()[i] == '\n') {
      count += static_cast<int32_t>((i - lineStart) / kCountPiece + 1);
      lineStart = i + 1;
    }
  }
  return count;
}

int32_t FindSection(const char* path, const char* header) {
  DosText text(path);
  if (!text.ok()) return 0;
  const char* piece;
  size_t length;
  for (int32_t line = 1; text.Next(kPiece, &piece, &length); ++line) {
    if (IsHeaderLine(piece, length, header)) return line;
  }
  return 0;
}

const char* ReadLine(const char* path, int32_t line) {
  static char result[kPiece + 1];
  result[0] = '\0';
  DosText text(path);
  if (!text.ok()) return result;
  const char* piece;
  size_t length;
  for (int32_t n = 1; text.Next(kPiece, &piece, &length); ++n) {
    if (n == line) {
      std::memcpy(result, piece, length);
      result[length] = '\0';
      break;
    }
  }
  return result;
}

ListScan ScanSystemFileList(const char* path, int32_t headerLine) {
  SystemFileCount = 0;
  std::memset(SystemFileList, 0, sizeof SystemFileList);
  DosText text(path);
  if (!text.ok()) return Refuse(ListProblem::Unreadable, 0, "");
  // Reading every piece after the header in one pass is what reading each line
  // number up to CountLines gives: pieces past the end read as empty.
  char line[kPiece + 1];
  char name[kPiece + 1];
  const char* piece;
  size_t length;
  for (int32_t number = 1; text.Next(kPiece, &piece, &length); ++number) {
    if (number <= headerLine) continue;
    std::memcpy(line, piece, length);
    line[length] = '\0';
    if (length > kMaxEntryLine) return Refuse(ListProblem::LineTooLong, number, "");
    RemoveWhitespace(line);
    GetField(name, line, "=", 2);
    RemoveWhitespace(name);
    if (std::strlen(name) < 2) continue;
    if (!IsBareFileName(name)) return Refuse(ListProblem::NotAFileName, number, name);
    if (std::strlen(name) >= kSystemNameSize) return Refuse(ListProblem::NameTooLong, number, name);
    if (SystemFileCount == kMaxSystemFiles) return Refuse(ListProblem::TooManyFiles, number, name);
    std::strcpy(SystemFileList[SystemFileCount++], name);
  }
  return ListScan();
}
