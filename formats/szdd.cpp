#include "szdd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "szddgroup.h"

namespace {

constexpr unsigned char kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t kWindow = 4096;
constexpr size_t kStart = kWindow - 16;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
// Farthest match back; 4096 would reach the byte being overwritten, which decoders
// treat alike but nothing gains from it.
constexpr size_t kMaxDistance = kWindow - 1;

uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool IsSzdd(const std::string& data) {
  return data.size() >= kSzddHeaderSize && std::memcmp(data.data(), kMagic, 8) == 0 && data[8] == 'A';
}

int64_t SzddPromisedLength(const std::string& data) {
  if (!IsSzdd(data)) return -1;
  return Read32(reinterpret_cast<const unsigned char*>(data.data()) + 10);
}

bool SzddDecode(const std::string& data, std::string* out, SzddError* error) {
  out->clear();
  if (!IsSzdd(data)) {
    *error = SzddError::NotSzdd;
    return false;
  }
  const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data()) + kSzddHeaderSize;
  const unsigned char* const end = reinterpret_cast<const unsigned char*>(data.data()) + data.size();
  const size_t length = Read32(reinterpret_cast<const unsigned char*>(data.data()) + 10);
  // A flag byte and eight matches (17 bytes) give at most 8 x 18 bytes: a header that
  // promises more than the data can hold is refused before anything is allocated.
  const size_t packed = static_cast<size_t>(end - in);
  if (length > (packed / 17 + 1) * 144) {
    out->clear();
    *error = SzddError::EndsEarly;
    return false;
  }
  out->resize(length);
  unsigned char* const base = reinterpret_cast<unsigned char*>(&(*out)[0]);
  size_t pos = 0;
  *error = SzddError::None;

  // The window is the output itself: window position w holds output byte pos where
  // (kStart + pos) % 4096 == w; positions never written yet hold blanks.
  while (pos < length && in < end) {
    if (pos >= kWindow && end - in >= 17 && length - pos >= kSzddGroupRoom) {
      size_t written = 0;
      in = SzddFastGroup(in, base + pos, pos, &written);
      pos += written;
      continue;
    }
    unsigned flags = *in++;
    // Eight literals in a row, with room for them: one copy.
    if (flags == 0xFF && end - in >= 8 && length - pos >= 8) {
      std::memcpy(base + pos, in, 8);
      in += 8;
      pos += 8;
      continue;
    }
    for (int bit = 0; bit < 8 && pos < length; ++bit, flags >>= 1) {
      if (flags & 1) {
        if (in >= end) break;
        base[pos++] = *in++;
        continue;
      }
      if (end - in < 2) {
        in = end;
        break;
      }
      const size_t where = in[0] | (static_cast<size_t>(in[1] & 0xF0) << 4);
      const size_t count = (in[1] & 0x0F) + kMinMatch;
      in += 2;
      if (pos + count > length) {
        *error = SzddError::TooLong;
        break;
      }
      size_t distance = (kStart + pos - where) & (kWindow - 1);
      if (distance == 0) distance = kWindow;
      unsigned char* to = base + pos;
      if (pos >= distance) {
        const unsigned char* from = to - distance;
        if (distance >= count) {
          std::memcpy(to, from, count);
        } else {
          for (size_t k = 0; k < count; ++k) to[k] = from[k];  // overlapping: byte by byte
        }
      } else {
        // Before the window's start the window holds blanks.
        for (size_t k = 0; k < count; ++k) to[k] = pos + k >= distance ? base[pos + k - distance] : ' ';
      }
      pos += count;
    }
    if (*error != SzddError::None) break;
  }
  if (*error == SzddError::None && pos < length) *error = SzddError::EndsEarly;
  // Whatever follows the last item must be no more than the unused bits of a flag byte.
  if (*error == SzddError::None && in < end) *error = SzddError::TooLong;
  if (*error != SzddError::None) {
    out->clear();
    return false;
  }
  return true;
}

namespace {

// The encoder works in pieces of this many positions, independent of each other: the
// match search of each with hash chains of its own that begin 4096 bytes before it (as
// far back as a match reaches), then the parse of each, which ends where the piece
// ends (no match crosses into the next). How many run at once changes nothing in the
// result; a file of one piece is parsed as a whole.
constexpr size_t kPiece = 1 << 20;

// Longest match (at most 18 bytes, at most 4095 back) at each position of
// [begin, end) of `t` (the text with the window's blanks before it, `pad` bytes), into
// bestLength / bestFrom indexed from `pad`.
void FindMatches(const unsigned char* t, size_t size, size_t pad, size_t begin, size_t end, uint8_t* bestLength,
                 uint16_t* bestFrom) {
  const size_t first = begin >= kWindow ? begin - kWindow : 0;
  // The table grows with the piece up to 2^15 heads: a small file does not pay for
  // clearing a large one.
  size_t hashBits = 12;
  while (hashBits < 15 && (size_t{1} << hashBits) < end - first) ++hashBits;
  const uint32_t hashMask = (1u << hashBits) - 1;
  constexpr size_t kChainLimit = 128;
  constexpr size_t kFairMatch = 10;
  constexpr size_t kShortChain = 8;
  std::vector<int32_t> head(size_t{1} << hashBits, -1), prev(end - first, -1);  // positions less `first`
  auto hash = [t, hashMask](size_t i) { return ((t[i] << 10) ^ (t[i + 1] << 5) ^ t[i + 2]) & hashMask; };
  // A match at i, less its first byte, is a match at i + 1: the search starts from it
  // and looks less far once it has a fair match.
  size_t carriedLength = 0, carriedFrom = 0;
  for (size_t i = first; i < end && i + kMinMatch <= size; ++i) {
    const size_t h = hash(i);
    if (i >= begin) {
      const size_t limit = std::min(kMaxMatch, size - i);
      size_t best = 0, from = 0, chain = 0;
      if (carriedLength > kMinMatch) {
        best = std::min(carriedLength - 1, limit);
        from = carriedFrom + 1;
      }
      for (int32_t c = head[h]; c >= 0 && i - (first + c) <= kMaxDistance && best < limit; c = prev[c], ++chain) {
        if (chain >= (best >= kFairMatch ? kShortChain : kChainLimit)) break;
        const size_t at = first + static_cast<size_t>(c);
        if (t[at + best] != t[i + best] || t[at] != t[i]) continue;
        size_t len = 0;
        while (len < limit && t[at + len] == t[i + len]) ++len;
        if (len > best) {
          best = len;
          from = at;
        }
      }
      carriedLength = best;
      carriedFrom = from;
      if (best >= kMinMatch) {
        bestLength[i - pad] = static_cast<uint8_t>(best);
        bestFrom[i - pad] = static_cast<uint16_t>((kStart + from - pad) & (kWindow - 1));
      }
    }
    prev[i - first] = head[h];
    head[h] = static_cast<int32_t>(i - first);
  }
}

// The optimal parse of [begin, end) for this format's costs, a literal 9 bits and a
// match 17, ending at `end`: choice[i] is the match length taken at i, 0 for a literal.
void ParsePiece(const uint8_t* bestLength, size_t begin, size_t end, uint8_t* choice) {
  std::vector<uint32_t> cost(end - begin + 1, 0);  // from position begin + k to the end
  for (size_t i = end; i-- > begin;) {
    const size_t k = i - begin;
    const uint32_t literal = cost[k + 1] + 9;
    // The cheapest rest after a match, the shortest match among equals, without
    // branches; a match only where it beats the literal.
    const uint32_t longest = static_cast<uint32_t>(std::min<size_t>(bestLength[i], end - i));
    uint32_t best = UINT32_MAX, length = 0;
    for (uint32_t len = kMinMatch; len <= longest; ++len) {
      const bool cheaper = cost[k + len] < best;
      best = cheaper ? cost[k + len] : best;
      length = cheaper ? len : length;
    }
    const bool match = length != 0 && best + 17 < literal;
    cost[k] = match ? best + 17 : literal;
    choice[i] = static_cast<uint8_t>(match ? length : 0);
  }
}

}  // namespace

size_t SzddPieces(size_t size) { return size / kPiece + 1; }

std::string SzddEncode(const std::string& data, char lastChar, const SzddRunner& run) {
  const size_t n = data.size();
  // The text with the window's initial blanks before it, so that matches may reach
  // into them as the decoder's window does.
  const size_t pad = kWindow;
  std::string text(pad, ' ');
  text += data;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());

  // Every piece through the caller's runner, else one after the other.
  const size_t pieces = SzddPieces(n);
  auto eachPiece = [&](const std::function<void(size_t)>& job) {
    if (run) {
      run(pieces, job);
    } else {
      for (size_t k = 0; k < pieces; ++k) job(k);
    }
  };
  std::vector<uint8_t> bestLength(n + 1, 0);
  std::vector<uint16_t> bestFrom(n + 1, 0);
  eachPiece([&](size_t k) {
    const size_t begin = pad + k * kPiece, end = std::min(text.size(), begin + kPiece);
    if (begin < end) FindMatches(t, text.size(), pad, begin, end, bestLength.data(), bestFrom.data());
  });
  std::vector<uint8_t> choice(n + 1, 0);
  eachPiece([&](size_t k) {
    const size_t begin = k * kPiece, end = std::min(n, begin + kPiece);
    if (begin < end) ParsePiece(bestLength.data(), begin, end, choice.data());
  });

  std::string out(reinterpret_cast<const char*>(kMagic), 8);
  out += 'A';
  out += lastChar;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((n >> shift) & 0xFF);
  size_t flagAt = 0;
  int bit = 8;
  for (size_t i = 0; i < n;) {
    if (bit == 8) {
      flagAt = out.size();
      out += '\0';
      bit = 0;
    }
    if (choice[i] == 0) {
      out[flagAt] = static_cast<char>(out[flagAt] | (1 << bit));
      out += data[i];
      ++i;
    } else {
      // A prefix of the longest match is a match from the same place.
      const size_t where = bestFrom[i];
      out += static_cast<char>(where & 0xFF);
      out += static_cast<char>(((where >> 4) & 0xF0) | (choice[i] - kMinMatch));
      i += choice[i];
    }
    ++bit;
  }
  return out;
}
