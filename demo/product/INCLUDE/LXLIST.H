// Lexiloom 2.0 lists: an ordered list of strings, and splitting and joining.
#ifndef LXLIST_H
#define LXLIST_H

#include "LXSTR.H"

class LxList {
 public:
  LxList();
  ~LxList();

  int Count() const;
  const LxString& At(int index) const;
  void Add(const LxString& item);
  void Insert(int index, const LxString& item);
  void Remove(int index);
  void Clear();

  // Index of the first item equal to `item`, or -1.
  int IndexOf(const char* item) const;
  // Sorts the items by their bytes, or without regard to case.
  void Sort(bool ignoreCase = false);

 private:
  LxList(const LxList&);
  LxList& operator=(const LxList&);
  LxString* items_;
  int count_;
  int size_;
};

// Splits `text` at every `delimiter` into `out` (which is cleared first).
void LxSplit(const char* text, char delimiter, LxList* out);
// Joins the items of `list` with `separator` between them.
LxString LxJoin(const LxList& list, const char* separator);

#endif
