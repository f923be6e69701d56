// The SZDD encoder as it was before it worked in independent pieces (one match search
// and one optimal parse over the whole file, on one core): the anchor that the
// benchmark holds today's encoder's speed and size against.
#include "szddreference.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr unsigned char kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t kWindow = 4096;
constexpr size_t kStart = kWindow - 16;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
constexpr size_t kMaxDistance = kWindow - 1;

}  // namespace

std::string ReferenceSzddEncode(const std::string& data, char lastChar) {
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
