// Lexiloom 2.0: LxList, LxSplit and LxJoin.
#include <ctype.h>
#include <string.h>

#include "LXLIST.H"

LxList::LxList() : items_(nullptr), count_(0), size_(0) {}
LxList::~LxList() { delete[] items_; }

int LxList::Count() const { return count_; }
const LxString& LxList::At(int index) const { return items_[index]; }

void LxList::Insert(int index, const LxString& item) {
  if (count_ == size_) {
    const int grown = size_ ? size_ * 2 : 8;
    LxString* items = new LxString[grown];
    for (int i = 0; i < count_; ++i) items[i] = items_[i];
    delete[] items_;
    items_ = items;
    size_ = grown;
  }
  for (int i = count_; i > index; --i) items_[i] = items_[i - 1];
  items_[index] = item;
  ++count_;
}

void LxList::Add(const LxString& item) { Insert(count_, item); }

void LxList::Remove(int index) {
  for (int i = index; i + 1 < count_; ++i) items_[i] = items_[i + 1];
  --count_;
}

void LxList::Clear() { count_ = 0; }

int LxList::IndexOf(const char* item) const {
  for (int i = 0; i < count_; ++i) {
    if (strcmp(items_[i].Text(), item) == 0) return i;
  }
  return -1;
}

static int Compare(const char* a, const char* b, bool ignoreCase) {
  if (!ignoreCase) return strcmp(a, b);
  for (;; ++a, ++b) {
    const int d = tolower(static_cast<unsigned char>(*a)) - tolower(static_cast<unsigned char>(*b));
    if (d || !*a) return d;
  }
}

void LxList::Sort(bool ignoreCase) {
  for (int i = 1; i < count_; ++i) {
    LxString item = items_[i];
    int j = i;
    for (; j > 0 && Compare(items_[j - 1].Text(), item.Text(), ignoreCase) > 0; --j) items_[j] = items_[j - 1];
    items_[j] = item;
  }
}

void LxSplit(const char* text, char delimiter, LxList* out) {
  out->Clear();
  LxString all(text);
  const int fields = all.CountFields(delimiter);
  for (int n = 1; n <= fields; ++n) out->Add(all.Field(delimiter, n));
}

LxString LxJoin(const LxList& list, const char* separator) {
  LxString joined;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) joined.Append(separator);
    joined.Append(list.At(i).Text());
  }
  return joined;
}
