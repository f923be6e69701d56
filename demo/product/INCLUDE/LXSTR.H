// Lexiloom 2.0 strings: a growable byte string with the routines the string classes
// of class libraries leave out.
#ifndef LXSTR_H
#define LXSTR_H

#include <stddef.h>

class LxString {
 public:
  LxString();
  LxString(const char* text);
  LxString(const LxString& other);
  ~LxString();
  LxString& operator=(const LxString& other);

  // The text, NUL-terminated; never a null pointer.
  const char* Text() const;
  size_t Length() const;
  bool IsEmpty() const;

  // Appends text; the string grows as needed.
  LxString& Append(const char* text);
  LxString& Append(char c);

  // The part from `start`, at most `count` characters; empty past the end.
  LxString Mid(size_t start, size_t count = (size_t)-1) const;
  LxString Left(size_t count) const;
  LxString Right(size_t count) const;

  // Position of `what` from `from`, or -1.
  long Find(const char* what, size_t from = 0) const;
  long FindLast(const char* what) const;
  bool StartsWith(const char* prefix) const;
  bool EndsWith(const char* suffix) const;

  // Replaces every `what` by `with`; the number of replacements.
  int Replace(const char* what, const char* with);

  // Removes blanks, tabs and line breaks at both ends.
  LxString& Trim();
  LxString& Upper();
  LxString& Lower();

  // The n-th field (from 1) between `delimiter` characters.
  LxString Field(char delimiter, int n) const;
  int CountFields(char delimiter) const;

 private:
  void Reserve(size_t size);
  char* text_;
  size_t length_;
  size_t size_;
};

#endif
