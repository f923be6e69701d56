// A packed file of a disk (SZDD, UNSQZ) expanded on a second thread into a ring of
// fixed blocks, while the caller writes the blocks before; and the next file begun
// (opened, read, closed) while the caller checks and puts in place the one before. The
// thread only reads the disk's files; every change to the target is the caller's,
// made on its own thread in the order it chooses, so the engine's file-system calls
// keep one order from run to run. One thread serves a whole run: under Wine starting
// a thread costs more than expanding a megabyte. A stored file of one block at most
// comes through here too, its open and close being most of what it costs; a larger
// one is read by the caller itself (handing its blocks over costs more than reading
// them), unless the disk is slow: every file of a drive that is not fixed (a floppy, a
// CD, a network drive) comes through here, read in pieces of 16 KiB (half a second at
// a USB floppy drive's 32 KB/s), each handed over as it comes, while the caller's
// waits keep its window answering.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "expandstream.h"
#include "setupinf.h"

class ReadAhead {
 public:
  // Starts the thread. `pump` runs the caller's window messages while it waits for the
  // thread longer than a moment. Throws std::bad_alloc when it cannot, as when memory
  // runs out.
  explicit ReadAhead(std::function<void()> pump);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Whether the thread reads `file` (see above).
  static bool Serves(const InfFile& file) { return file.method != PackMethod::None || file.size <= kBlock; }
  // Begins expanding (or, stored, reading) the disk's file `source` by `method`; it
  // must give exactly `size` bytes. When Prefetch began that very file, the work goes
  // on from where it is. A file that cannot be opened ends at once (ReadFailed). A
  // Begin is followed by an End.
  void Begin(const std::string& source, PackMethod method, uint64_t size, bool slow = false);
  // Begins a file that the caller is likely to Begin next, while it finishes the one
  // before. A Begin of another file, or the end of the run, stops it.
  void Prefetch(const std::string& source, PackMethod method, uint64_t size, bool slow = false);
  // The next block, valid until the next call; nullptr at the end, when result()
  // tells how it ended (Ok, ReadFailed, Damaged: more or fewer bytes than `size`, or
  // a packed file that does not expand). Throws std::bad_alloc when the thread ran
  // out of memory. While it waits, `going` is asked every 20 ms or so: false stops the
  // wait (nullptr, cancelled()).
  const char* Next(size_t* size, const std::function<bool()>& going);
  ExpandResult result() const { return result_; }
  bool cancelled() const { return cancelled_; }
  // Stops the thread's work on the file, wherever it is, and waits for it.
  void End();

  // Closes `written` (a file of the target, written and checked) on the thread: on
  // Windows the close is where an antivirus looks at the file, and under Wine it is a
  // round trip to the wineserver. Closed() waits until every file given is closed;
  // the caller asks it before it touches such a file again.
  void Close(HANDLE written);
  void Closed();

 private:
  void Start(const std::string& source, PackMethod method, uint64_t size, bool slow);
  // Takes one from `count` once it has one; false when `going` said to stop first.
  bool Acquire(volatile LONG* count, const std::function<bool()>& going);
  static unsigned __stdcall Main(void* self);
  void Serve();
  void Wake();
  void Wait();
  void CloseGiven();
  void Produce();
  ExpandResult Expand();
  ExpandResult Copy();
  // The thread's side: appends to the block being filled, handing each full one over;
  // false when the caller stopped it.
  bool Put(const char* data, size_t size);
  void Hand();
  bool Take();
  bool HandOn();  // Hand, then Take

  static constexpr size_t kBlock = 256 << 10;
  static constexpr size_t kSlowPiece = 16 << 10;
  static constexpr int kBlocks = 4;

  std::unique_ptr<char[]> storage_;
  std::function<void()> pump_;
  size_t sizes_[kBlocks] = {};
  HANDLE thread_ = nullptr;
  // Work for the thread: a file (`work_`), a file to close (`closing_`), the end of the
  // run (`quit_`). It looks for work a little while, then sleeps on `woken_` (an event:
  // the thread waits for it through the user's questions), `sleeping_` set.
  HANDLE woken_ = nullptr;
  volatile LONG work_ = 0;
  volatile LONG sleeping_ = 0;
  void* volatile closing_ = nullptr;
  volatile LONG closingNow_ = 0;  // 1 while the thread closes one
  volatile LONG quit_ = 0;
  volatile LONG idle_ = 0;  // 1 when the thread is done with its file

  // One file's work, set by Start (the file opened and closed by the thread).
  std::string source_;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  PackMethod method_ = PackMethod::None;
  uint64_t size_ = 0;
  size_t piece_ = kBlock;   // the most the thread reads at once
  size_t handAt_ = kBlock;  // how full a block is handed over (a slow disk's: each piece)
  volatile LONG free_ = 0;    // the blocks the thread may fill
  volatile LONG filled_ = 0;  // the blocks the caller may take
  bool active_ = false;       // a file begun (by Begin or Prefetch) and not ended
  volatile LONG stop_ = 0;
  // The thread's place: the block it fills (nullptr before it has one) and how full.
  unsigned filling_ = 0;
  char* block_ = nullptr;
  size_t used_ = 0;
  // The caller's place.
  unsigned taking_ = 0;
  bool holding_ = false;
  bool ended_ = false;
  bool cancelled_ = false;
  ExpandResult result_ = ExpandResult::Ok;
  bool outOfMemory_ = false;
};
