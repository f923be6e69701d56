// The SZDD decoders' fast path (szdd.h, expandstream.h): whole groups of items decoded
// without checks where the caller has made sure none is needed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

inline void SzddCopy8(unsigned char* to, const unsigned char* from) {
  uint64_t word;
  std::memcpy(&word, from, 8);
  std::memcpy(to, &word, 8);
}

// Output room for a group decoded without checks: eight longest matches and what the
// last one writes past its end.
constexpr size_t kSzddGroupRoom = 8 * 18 + 8;

// One group (a flag byte and its eight items) written at `out`, `expanded` bytes into
// the output, where no item needs a check: the caller saw a whole group of input (17
// bytes), room for it at `out` (kSzddGroupRoom), no item that could pass the expected
// length, and the 4096 bytes of window just before `out`, so that every match lies in
// what was written. A match is copied 8 bytes at a time, up to 24, each piece from 8
// or more bytes back (bytes written before it: for a match closer than 8, from whole
// periods back); what it writes past its end, the next items overwrite. Returns the
// input after the group; `*written` gets the number of bytes it gave.
inline const unsigned char* SzddFastGroup(const unsigned char* in, unsigned char* out, size_t expanded,
                                          size_t* written) {
  unsigned flags = *in++;
  if (flags == 0xFF) {
    SzddCopy8(out, in);
    *written = 8;
    return in + 8;
  }
  size_t n = 0;
  for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
    if (flags & 1) {
      out[n++] = *in++;
      continue;
    }
    const size_t where = in[0] | (static_cast<size_t>(in[1] & 0xF0) << 4);
    const size_t count = (in[1] & 0x0F) + 3;
    in += 2;
    const size_t distance = ((4096 - 16 + expanded + n - where - 1) & 4095) + 1;  // 1 to 4096
    unsigned char* to = out + n;
    const unsigned char* from = to - distance;
    size_t step = distance;
    if (distance < 8) {
      // A short period (a run, say): its first 8 bytes one by one, then the rest from
      // the whole periods 8 or more bytes back, which hold the same bytes.
      for (size_t k = 0; k < 8; ++k) to[k] = from[k];
      step = distance * ((7 + distance) / distance);
    } else {
      SzddCopy8(to, from);
    }
    SzddCopy8(to + 8, to + 8 - step);
    if (count > 16) SzddCopy8(to + 16, to + 16 - step);
    n += count;
  }
  *written = n;
  return in;
}
