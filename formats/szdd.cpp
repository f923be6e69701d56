#include "szdd.h"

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

std::string SzddEncode(const std::string& data, char lastChar) {
  const size_t n = data.size();
  // The text with the window's initial blanks before it, so that matches may reach
  // into them as the decoder's window does.
  const size_t pad = kWindow;
  std::string text(pad, ' ');
  text += data;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());

  // Longest match at every position (hash chains of three-byte prefixes).
  // The table grows with the text up to 2^15 heads: a small file does not pay for
  // clearing a large one.
  size_t hashBits = 12;
  while (hashBits < 15 && (size_t{1} << hashBits) < text.size()) ++hashBits;
  const uint32_t hashMask = (1u << hashBits) - 1;
  constexpr size_t kChainLimit = 128;
  constexpr size_t kFairMatch = 10;
  constexpr size_t kShortChain = 8;
  std::vector<int32_t> head(size_t{1} << hashBits, -1), prev(text.size(), -1);
  auto hash = [t, hashMask](size_t i) { return ((t[i] << 10) ^ (t[i + 1] << 5) ^ t[i + 2]) & hashMask; };
  std::vector<uint8_t> bestLength(n + 1, 0);
  std::vector<uint16_t> bestFrom(n + 1, 0);
  // A match at i, less its first byte, is a match at i + 1: the search starts from it
  // and looks less far once it has a fair match.
  size_t carriedLength = 0, carriedFrom = 0;
  for (size_t i = 0; i + kMinMatch <= text.size(); ++i) {
    const size_t h = hash(i);
    if (i >= pad) {
      const size_t limit = std::min(kMaxMatch, text.size() - i);
      size_t best = 0, from = 0, chain = 0;
      if (carriedLength > kMinMatch) {
        best = std::min(carriedLength - 1, limit);
        from = carriedFrom + 1;
      }
      for (int32_t c = head[h]; c >= 0 && i - c <= kMaxDistance && best < limit; c = prev[c], ++chain) {
        if (chain >= (best >= kFairMatch ? kShortChain : kChainLimit)) break;
        if (t[c + best] != t[i + best] || t[c] != t[i]) continue;
        size_t len = 0;
        while (len < limit && t[c + len] == t[i + len]) ++len;
        if (len > best) {
          best = len;
          from = static_cast<size_t>(c);
        }
      }
      carriedLength = best;
      carriedFrom = from;
      if (best >= kMinMatch) {
        bestLength[i - pad] = static_cast<uint8_t>(best);
        bestFrom[i - pad] = static_cast<uint16_t>((kStart + from - pad) & (kWindow - 1));
      }
    }
    prev[i] = head[h];
    head[h] = static_cast<int32_t>(i);
  }

  // Optimal parse for this format's costs: a literal 9 bits, a match 17.
  std::vector<uint32_t> cost(n + 1, 0);
  std::vector<uint8_t> choice(n + 1, 0);
  for (size_t i = n; i-- > 0;) {
    cost[i] = cost[i + 1] + 9;
    choice[i] = 0;
    for (size_t len = kMinMatch; len <= bestLength[i]; ++len) {
      if (cost[i + len] + 17 < cost[i]) {
        cost[i] = cost[i + len] + 17;
        choice[i] = static_cast<uint8_t>(len);
      }
    }
  }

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
