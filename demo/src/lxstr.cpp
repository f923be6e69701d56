// Lexiloom 2.0: LxString.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "LXSTR.H"

LxString::LxString() : text_(nullptr), length_(0), size_(0) { Reserve(16); }

LxString::LxString(const char* text) : LxString() { Append(text ? text : ""); }

LxString::LxString(const LxString& other) : LxString() { Append(other.Text()); }

LxString::~LxString() { free(text_); }

LxString& LxString::operator=(const LxString& other) {
  if (this != &other) {
    length_ = 0;
    text_[0] = '\0';
    Append(other.Text());
  }
  return *this;
}

void LxString::Reserve(size_t size) {
  if (size <= size_) return;
  size_t grown = size_ ? size_ : 16;
  while (grown < size) grown *= 2;
  char* text = static_cast<char*>(realloc(text_, grown));
  if (!text) abort();
  if (!text_) text[0] = '\0';
  text_ = text;
  size_ = grown;
}

const char* LxString::Text() const { return text_; }
size_t LxString::Length() const { return length_; }
bool LxString::IsEmpty() const { return length_ == 0; }

LxString& LxString::Append(const char* text) {
  const size_t n = strlen(text);
  Reserve(length_ + n + 1);
  memcpy(text_ + length_, text, n + 1);
  length_ += n;
  return *this;
}

LxString& LxString::Append(char c) {
  const char text[2] = {c, '\0'};
  return Append(text);
}

LxString LxString::Mid(size_t start, size_t count) const {
  LxString part;
  if (start >= length_) return part;
  if (count > length_ - start) count = length_ - start;
  part.Reserve(count + 1);
  memcpy(part.text_, text_ + start, count);
  part.text_[count] = '\0';
  part.length_ = count;
  return part;
}

LxString LxString::Left(size_t count) const { return Mid(0, count); }
LxString LxString::Right(size_t count) const { return count >= length_ ? *this : Mid(length_ - count); }

long LxString::Find(const char* what, size_t from) const {
  if (from > length_) return -1;
  const char* found = strstr(text_ + from, what);
  return found ? static_cast<long>(found - text_) : -1;
}

long LxString::FindLast(const char* what) const {
  long last = -1;
  for (long at = Find(what); at >= 0; at = Find(what, static_cast<size_t>(at) + 1)) last = at;
  return last;
}

bool LxString::StartsWith(const char* prefix) const { return strncmp(text_, prefix, strlen(prefix)) == 0; }

bool LxString::EndsWith(const char* suffix) const {
  const size_t n = strlen(suffix);
  return n <= length_ && strcmp(text_ + length_ - n, suffix) == 0;
}

int LxString::Replace(const char* what, const char* with) {
  const size_t n = strlen(what);
  if (n == 0) return 0;
  LxString result;
  int count = 0;
  size_t from = 0;
  for (long at = Find(what); at >= 0; at = Find(what, from)) {
    result.Append(Mid(from, static_cast<size_t>(at) - from).Text()).Append(with);
    from = static_cast<size_t>(at) + n;
    ++count;
  }
  result.Append(Mid(from).Text());
  *this = result;
  return count;
}

LxString& LxString::Trim() {
  size_t start = 0, end = length_;
  while (start < end && isspace(static_cast<unsigned char>(text_[start]))) ++start;
  while (end > start && isspace(static_cast<unsigned char>(text_[end - 1]))) --end;
  *this = Mid(start, end - start);
  return *this;
}

LxString& LxString::Upper() {
  for (size_t i = 0; i < length_; ++i) text_[i] = static_cast<char>(toupper(static_cast<unsigned char>(text_[i])));
  return *this;
}

LxString& LxString::Lower() {
  for (size_t i = 0; i < length_; ++i) text_[i] = static_cast<char>(tolower(static_cast<unsigned char>(text_[i])));
  return *this;
}

LxString LxString::Field(char delimiter, int n) const {
  size_t start = 0;
  for (int field = 1; field < n; ++field) {
    const char* next = strchr(text_ + start, delimiter);
    if (!next) return LxString();
    start = static_cast<size_t>(next - text_) + 1;
  }
  const char* end = strchr(text_ + start, delimiter);
  return Mid(start, end ? static_cast<size_t>(end - text_) - start : length_ - start);
}

int LxString::CountFields(char delimiter) const {
  int count = 1;
  for (size_t i = 0; i < length_; ++i) count += text_[i] == delimiter;
  return count;
}
