#include "crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LX_CRC_FOLDING 1
#endif

namespace {

uint32_t WithZlib(uint32_t crc, const unsigned char* data, size_t size) {
  // zlib takes at most 4 GiB - 1 a call.
  while (size > 0) {
    const uInt piece = static_cast<uInt>(size > 0x40000000u ? 0x40000000u : size);
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    size -= piece;
  }
  return crc;
}

#ifdef LX_CRC_FOLDING
#define LX_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

LX_FOLDING_TARGET __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a moved forward by the distance whose constants k holds, added to b.
LX_FOLDING_TARGET __m128i FoldOnto(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// The CRC register (not inverted) over `size` bytes, a multiple of 16 and at least 64.
// The data is taken as a polynomial over GF(2) in the bit-reflected domain: four 128-bit
// lanes are folded forward by 512 bits with one carry-less multiply per half, then into
// one lane, then reduced to 32 bits (Barrett). The constants are x^k mod P(x) for the
// fold distances, P(x) itself and floor(x^64 / P(x)), all bit-reflected.
LX_FOLDING_TARGET uint32_t Fold(uint32_t reg, const unsigned char* data, size_t size) {
  const __m128i by512 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i by128 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i by64 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

  __m128i lane[4] = {_mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(reg))), Load(data + 16),
                     Load(data + 32), Load(data + 48)};
  data += 64;
  size -= 64;
  for (; size >= 64; data += 64, size -= 64) {
    for (int i = 0; i < 4; ++i) lane[i] = FoldOnto(lane[i], by512, Load(data + 16 * i));
  }
  __m128i x = FoldOnto(FoldOnto(FoldOnto(lane[0], by128, lane[1]), by128, lane[2]), by128, lane[3]);
  for (; size >= 16; data += 16, size -= 16) x = FoldOnto(x, by128, Load(data));

  // 128 bits to 64, then 64 to 32.
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, by128, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), by64, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
#ifdef LX_CRC_FOLDING
  if (size >= 64 && CanFold()) {
    const size_t folded = size & ~size_t{15};
    crc = ~Fold(~crc, bytes, folded);
    bytes += folded;
    size -= folded;
  }
#endif
  return WithZlib(crc, bytes, size);
}
