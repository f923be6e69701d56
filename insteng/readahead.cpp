#include "readahead.h"

#include <process.h>

#include <cstring>
#include <new>

#include "paths.h"

// The two threads hand blocks to each other every few hundred microseconds, so a wait
// spins first, then yields, and only then sleeps (a slow drive), asking `going` (which
// runs the window's messages) every 20 ms: a kernel object's wait is a round trip to
// the wineserver.
bool ReadAhead::Acquire(volatile LONG* count, const std::function<bool()>& going) {
  DWORD asked = GetTickCount();
  for (unsigned tries = 0;; ++tries) {
    const LONG now = *count;
    if (now > 0 && InterlockedCompareExchange(count, now - 1, now) == now) return true;
    if (tries < 64) {
      YieldProcessor();
    } else if (tries < 4096) {
      SwitchToThread();
    } else {
      Sleep(1);
      const DWORD at = GetTickCount();
      if (going && at - asked >= 20) {
        asked = at;
        if (!going()) return false;
      }
    }
  }
}

ReadAhead::ReadAhead(std::function<void()> pump) : storage_(new char[kBlock * kBlocks]), pump_(std::move(pump)) {
  woken_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (woken_) thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ReadAhead::Main, this, 0, nullptr));
  if (!thread_) {
    if (woken_) CloseHandle(woken_);
    throw std::bad_alloc();
  }
}

ReadAhead::~ReadAhead() {
  End();
  Closed();
  InterlockedExchange(&quit_, 1);
  Wake();
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(woken_);
}

void ReadAhead::Begin(const std::string& source, PackMethod method, uint64_t size, bool slow) {
  if (active_ && source == source_ && method == method_ && size == size_) return;
  End();
  Start(source, method, size, slow);
}

void ReadAhead::Prefetch(const std::string& source, PackMethod method, uint64_t size, bool slow) {
  End();
  Start(source, method, size, slow);
}

void ReadAhead::Start(const std::string& source, PackMethod method, uint64_t size, bool slow) {
  source_ = source;
  piece_ = handAt_ = slow ? kSlowPiece : kBlock;
  method_ = method;
  size_ = size;
  free_ = kBlocks;
  filled_ = 0;
  active_ = true;
  stop_ = 0;
  filling_ = taking_ = 0;
  block_ = nullptr;
  used_ = 0;
  holding_ = ended_ = cancelled_ = outOfMemory_ = false;
  result_ = ExpandResult::Ok;
  InterlockedExchange(&work_, 1);
  Wake();
}

void ReadAhead::End() {
  if (!active_) return;
  InterlockedExchange(&stop_, 1);
  // A thread waiting for a block to fill takes this one, sees the stop and is done.
  InterlockedIncrement(&free_);
  // The thread ends its file after the read it is in: on a slow disk, a while.
  Acquire(&idle_, [this] {
    if (pump_) pump_();
    return true;
  });
  active_ = false;
}

const char* ReadAhead::Next(size_t* size, const std::function<bool()>& going) {
  *size = 0;
  if (ended_) return nullptr;
  if (holding_) {
    InterlockedIncrement(&free_);
    holding_ = false;
  }
  if (!Acquire(&filled_, going)) {
    cancelled_ = true;
    return nullptr;
  }
  const unsigned at = taking_++ % kBlocks;
  *size = sizes_[at];
  // The thread's last block is an empty one, handed over after the result.
  if (*size == 0) {
    ended_ = true;
    if (outOfMemory_) throw std::bad_alloc();
    return nullptr;
  }
  holding_ = true;
  return storage_.get() + at * kBlock;
}

unsigned __stdcall ReadAhead::Main(void* self) {
  static_cast<ReadAhead*>(self)->Serve();
  return 0;
}

void ReadAhead::Serve() {
  for (;;) {
    Wait();
    CloseGiven();
    if (quit_) return;
    if (!InterlockedExchange(&work_, 0)) continue;
    in_ = stop_ ? INVALID_HANDLE_VALUE : OpenToRead(source_);
    Produce();
    InterlockedIncrement(&idle_);
  }
}

// The caller's side: the thread, asleep, is woken (a kernel call, so only then).
void ReadAhead::Wake() {
  if (InterlockedExchange(&sleeping_, 0)) SetEvent(woken_);
}

// Until there is work. Files come every few hundred microseconds: the thread looks
// for a while before it sleeps.
void ReadAhead::Wait() {
  const auto any = [this] { return work_ || closing_ || quit_; };
  for (unsigned tries = 0; tries < 2048; ++tries) {
    if (any()) return;
    if (tries < 64) {
      YieldProcessor();
    } else {
      SwitchToThread();
    }
  }
  InterlockedExchange(&sleeping_, 1);
  // Work given before `sleeping_` was seen set would wake nobody: looked for once more.
  while (!any()) WaitForSingleObject(woken_, INFINITE);
  InterlockedExchange(&sleeping_, 0);
}

void ReadAhead::Close(HANDLE written) {
  // One at a time: when the thread has not taken the last yet, this one closes here.
  if (InterlockedCompareExchangePointer(&closing_, written, nullptr) != nullptr) {
    CloseHandle(written);
    return;
  }
  Wake();
}

void ReadAhead::Closed() {
  HANDLE left = InterlockedExchangePointer(&closing_, nullptr);
  if (left) CloseHandle(left);
  while (closingNow_) SwitchToThread();
}

void ReadAhead::CloseGiven() {
  InterlockedExchange(&closingNow_, 1);
  HANDLE given = InterlockedExchangePointer(&closing_, nullptr);
  if (given) CloseHandle(given);
  InterlockedExchange(&closingNow_, 0);
}

void ReadAhead::Produce() {
  ExpandResult result;
  try {
    result = Expand();
  } catch (...) {
    outOfMemory_ = true;
    result = ExpandResult::Damaged;
  }
  // Closed before the last blocks go: the caller's End need not wait for it.
  if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  in_ = INVALID_HANDLE_VALUE;
  if (stop_) return;
  // What is in hand goes out first, then the end: an empty block after the result.
  if (used_ > 0 && !HandOn()) return;
  if (!block_ && !Take()) return;
  result_ = result == ExpandResult::Stopped ? ExpandResult::Damaged : result;
  Hand();
}

ExpandResult ReadAhead::Expand() {
  if (in_ == INVALID_HANDLE_VALUE) return ExpandResult::ReadFailed;
  if (method_ == PackMethod::None) return Copy();
  const ReadSome read = [this](char* buffer, size_t capacity, size_t* got) {
    DWORD n = 0;
    const bool ok = ReadFile(in_, buffer, static_cast<DWORD>(capacity < piece_ ? capacity : piece_), &n, nullptr) != 0;
    *got = n;
    return ok && !stop_;
  };
  const WriteSome write = [this](const char* data, size_t size) { return Put(data, size); };
  const ExpandResult result = ExpandStream(method_, size_, read, write);
  return stop_ ? ExpandResult::Stopped : result;
}

// A stored file, read straight into the blocks.
ExpandResult ReadAhead::Copy() {
  uint64_t total = 0;
  for (;;) {
    if (!block_ && !Take()) return ExpandResult::Stopped;
    DWORD got = 0;
    const size_t room = kBlock - used_;
    if (!ReadFile(in_, block_ + used_, static_cast<DWORD>(room < piece_ ? room : piece_), &got, nullptr)) {
      return ExpandResult::ReadFailed;
    }
    if (stop_) return ExpandResult::Stopped;
    if (got == 0) return total == size_ ? ExpandResult::Ok : ExpandResult::Damaged;
    total += got;
    if (total > size_) return ExpandResult::Damaged;
    used_ += got;
    if (used_ >= handAt_ && !HandOn()) return ExpandResult::Stopped;
  }
}

bool ReadAhead::Put(const char* data, size_t size) {
  while (size > 0) {
    if (!block_ && !Take()) return false;
    const size_t room = kBlock - used_, part = size < room ? size : room;
    std::memcpy(block_ + used_, data, part);
    used_ += part;
    data += part;
    size -= part;
    if (used_ >= handAt_ && !HandOn()) return false;
  }
  return true;
}

// Hands the block being filled to the caller.
void ReadAhead::Hand() {
  sizes_[filling_++ % kBlocks] = used_;
  block_ = nullptr;
  used_ = 0;
  InterlockedIncrement(&filled_);
}

bool ReadAhead::HandOn() {
  Hand();
  return Take();
}

// Waits for a free block to fill next; false when the caller stopped the thread.
bool ReadAhead::Take() {
  Acquire(&free_, {});
  if (stop_) return false;
  block_ = storage_.get() + (filling_ % kBlocks) * kBlock;
  return true;
}
