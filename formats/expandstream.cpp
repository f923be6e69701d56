#include "expandstream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "szddgroup.h"
#include "unsqzfile.h"

namespace {

constexpr size_t kInput = 64 << 10;
constexpr size_t kOutput = 64 << 10;

// The input, a byte at a time, refilled in pieces.
class Input {
 public:
  explicit Input(const ReadSome& read) : read_(read), buffer_(new char[kInput]) {}
  // The next byte, or -1 at the end (or after a read error: see failed()).
  int Next() {
    if (at_ == length_ && !Refill()) return -1;
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  // Up to `size` bytes into `out`, across pieces: fewer only at the end.
  size_t Read(char* out, size_t size) {
    size_t done = 0;
    while (done < size && (at_ < length_ || Refill())) {
      const size_t take = std::min(size - done, length_ - at_);
      std::memcpy(out + done, buffer_.get() + at_, take);
      at_ += take;
      done += take;
    }
    return done;
  }
  // What is left of the current piece, taken whole.
  size_t TakeRest(const char** data) {
    if (at_ == length_ && !Refill()) return 0;
    *data = buffer_.get() + at_;
    const size_t rest = length_ - at_;
    at_ = length_;
    return rest;
  }
  // The next `size` bytes where the current piece holds them all (nothing is taken:
  // see Skip), else nullptr.
  const unsigned char* Peek(size_t size) const {
    return length_ - at_ >= size ? reinterpret_cast<const unsigned char*>(buffer_.get() + at_) : nullptr;
  }
  void Skip(size_t size) { at_ += size; }
  bool failed() const { return failed_; }

 private:
  bool Refill() {
    size_t got = 0;
    if (failed_ || !read_(buffer_.get(), kInput, &got)) {
      failed_ = true;
      return false;
    }
    at_ = 0;
    length_ = got;
    return got > 0;
  }
  const ReadSome& read_;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, length_ = 0;
  bool failed_ = false;
};

ExpandResult EndOf(const Input& in, ExpandResult result) {
  return in.failed() ? ExpandResult::ReadFailed : result;
}

// SZDD (szdd.h): the output goes through one buffer whose first 4096 bytes are always
// the window, the last 4096 bytes written (blanks before the first).
ExpandResult ExpandSzdd(uint64_t size, const ReadSome& read, const WriteSome& write) {
  constexpr size_t kWindow = 4096, kStart = kWindow - 16, kMaxMatch = 18;
  static const unsigned char kMagic[9] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A'};
  Input in(read);
  unsigned char header[14];
  for (unsigned char& byte : header) {
    const int c = in.Next();
    if (c < 0) return EndOf(in, ExpandResult::Damaged);
    byte = static_cast<unsigned char>(c);
  }
  const uint64_t promised = header[10] | header[11] << 8 | header[12] << 16 | static_cast<uint64_t>(header[13]) << 24;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || promised != size) return ExpandResult::Damaged;

  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kWindow + kOutput]);
  unsigned char* const out = buffer.get();
  std::memset(out, ' ', kWindow);
  size_t at = kWindow;  // where the next byte goes
  uint64_t pos = 0;     // bytes expanded so far
  auto flushWhenFull = [&]() {
    if (at + kMaxMatch <= kWindow + kOutput) return true;
    if (!write(reinterpret_cast<char*>(out + kWindow), at - kWindow)) return false;
    std::memmove(out, out + at - kWindow, kWindow);
    at = kWindow;
    return true;
  };
  while (pos < size) {
    // Whole groups without checks while they cannot end the data or fill the buffer.
    const unsigned char* group = nullptr;
    if (size - pos >= 8 * kMaxMatch && at + kSzddGroupRoom <= kWindow + kOutput && (group = in.Peek(17))) {
      size_t written = 0;
      in.Skip(static_cast<size_t>(SzddFastGroup(group, out + at, static_cast<size_t>(pos), &written) - group));
      at += written;
      pos += written;
      if (!flushWhenFull()) return ExpandResult::Stopped;
      continue;
    }
    int flags = in.Next();
    if (flags < 0) return EndOf(in, ExpandResult::Damaged);
    for (int bit = 0; bit < 8 && pos < size; ++bit, flags >>= 1) {
      if (flags & 1) {
        const int c = in.Next();
        if (c < 0) return EndOf(in, ExpandResult::Damaged);
        out[at++] = static_cast<unsigned char>(c);
        ++pos;
      } else {
        const int low = in.Next(), high = low < 0 ? -1 : in.Next();
        if (high < 0) return EndOf(in, ExpandResult::Damaged);
        const size_t where = static_cast<size_t>(low) | (static_cast<size_t>(high & 0xF0) << 4);
        const size_t count = static_cast<size_t>(high & 0x0F) + 3;
        if (pos + count > size) return ExpandResult::Damaged;
        size_t distance = (kStart + pos - where) & (kWindow - 1);
        if (distance == 0) distance = kWindow;
        unsigned char* to = out + at;
        const unsigned char* from = to - distance;
        if (distance >= count) {
          std::memcpy(to, from, count);
        } else {
          for (size_t k = 0; k < count; ++k) to[k] = from[k];  // overlapping: byte by byte
        }
        at += count;
        pos += count;
      }
      if (!flushWhenFull()) return ExpandResult::Stopped;
    }
  }
  if (at > kWindow && !write(reinterpret_cast<char*>(out + kWindow), at - kWindow)) return ExpandResult::Stopped;
  // Whatever follows the last item may only be the unused bits of its flag byte.
  return in.Next() < 0 ? EndOf(in, ExpandResult::Ok) : ExpandResult::Damaged;
}

// UNSQZ (unsqzfile.h): one gzip member through zlib's inflate.
ExpandResult ExpandUnsqz(uint64_t size, const ReadSome& read, const WriteSome& write) {
  Input in(read);
  // The header with its optional fields lies in the first 64 K (unsqzfile.h), however
  // the input comes in pieces.
  std::unique_ptr<char[]> head(new char[kInput]);
  const size_t headSize = in.Read(head.get(), kInput);
  if (!HasUnsqzHeader(head.get(), headSize)) return EndOf(in, ExpandResult::Damaged);
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return ExpandResult::Damaged;
  z.next_in = reinterpret_cast<Bytef*>(head.get());
  z.avail_in = static_cast<uInt>(headSize);
  const char* data = nullptr;
  size_t available = 0;
  std::unique_ptr<char[]> output(new char[kOutput]);
  ExpandResult result = ExpandResult::Ok;
  uint64_t pos = 0;
  int status = Z_OK;
  while (result == ExpandResult::Ok && status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      available = in.TakeRest(&data);
      if (available == 0) {
        result = EndOf(in, ExpandResult::Damaged);  // the member is cut short
        break;
      }
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      z.avail_in = static_cast<uInt>(available);
    }
    z.next_out = reinterpret_cast<Bytef*>(output.get());
    z.avail_out = kOutput;
    status = inflate(&z, Z_NO_FLUSH);
    const size_t produced = kOutput - z.avail_out;
    if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || pos + produced > size) {
      result = ExpandResult::Damaged;
    } else if (produced > 0 && !write(output.get(), produced)) {
      result = ExpandResult::Stopped;
    }
    pos += produced;
  }
  // Nothing may follow the member, and it must have been whole.
  if (result == ExpandResult::Ok && (z.avail_in != 0 || in.Next() >= 0 || pos != size)) {
    result = EndOf(in, ExpandResult::Damaged);
  }
  inflateEnd(&z);
  return result;
}

}  // namespace

ExpandResult ExpandStream(PackMethod method, uint64_t size, const ReadSome& read, const WriteSome& write) {
  switch (method) {
    case PackMethod::Szdd: return ExpandSzdd(size, read, write);
    case PackMethod::Unsqz: return ExpandUnsqz(size, read, write);
    default: return ExpandResult::Damaged;
  }
}
