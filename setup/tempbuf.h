// A zero-filled working buffer, taken for one call and freed on every way out of it.
// On Windows it comes from the global heap as movable memory, locked while in use;
// host builds (the unit tests) take it from the C heap.
#pragma once
#include <cstddef>
#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

class TempBuffer {
 public:
  explicit TempBuffer(size_t size) : size_(size) {
#ifdef _WIN32
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    data_ = handle_ ? static_cast<char*>(GlobalLock(handle_)) : nullptr;
#else
    data_ = static_cast<char*>(calloc(size, 1));
#endif
  }
  ~TempBuffer() {
#ifdef _WIN32
    if (handle_) {
      if (data_) GlobalUnlock(handle_);
      GlobalFree(handle_);
    }
#else
    free(data_);
#endif
  }
  TempBuffer(const TempBuffer&) = delete;
  TempBuffer& operator=(const TempBuffer&) = delete;

  bool ok() const { return data_ != nullptr; }
  char* get() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  char* data_ = nullptr;
#ifdef _WIN32
  HGLOBAL handle_ = nullptr;
#endif
};
