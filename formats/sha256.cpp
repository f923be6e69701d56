#include "sha256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define LX_SHA_EXTENSIONS 1
#endif

namespace {

constexpr uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotate(uint32_t x, int n) { return x >> n | x << (32 - n); }

void Compress(uint32_t state[8], const unsigned char* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
           block[4 * i + 3];
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRounds[i] + w[i];
    const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#ifdef LX_SHA_EXTENSIONS
// The processor's SHA extensions (Intel since Goldmont and Ice Lake, AMD since Zen):
// four rounds an instruction pair, several times the plain code's speed. The state
// goes in as ABEF and CDGH, the order the instructions take.
__attribute__((target("sha,sse4.1"))) void CompressWithExtensions(uint32_t state[8], const unsigned char* data,
                                                                  size_t blocks) {
  const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);  // big-endian words
  __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; blocks; --blocks, data += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), order);
    }
    for (int group = 0; group < 16; ++group) {
      __m128i words = _mm_add_epi32(w[group % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRounds[4 * group])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      words = _mm_shuffle_epi32(words, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
      if (group < 12) {
        // The words of group + 4, from those of group to group + 3.
        __m128i next = _mm_sha256msg1_epu32(w[group % 4], w[(group + 1) % 4]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(group + 3) % 4], w[(group + 2) % 4], 4));
        w[group % 4] = _mm_sha256msg2_epu32(next, w[(group + 3) % 4]);
      }
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

// CPUID: leaf 7's SHA bit, leaf 1's SSSE3 and SSE4.1 bits (asked directly: not every
// compiler knows "sha" as a feature name).
bool AskExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
}

bool HasExtensions() {
  static const bool has = AskExtensions();
  return has;
}
#endif

// `blocks` whole blocks of 64 bytes.
void CompressBlocks(uint32_t state[8], const unsigned char* data, size_t blocks) {
#ifdef LX_SHA_EXTENSIONS
  if (Sha256Extensions && HasExtensions()) return CompressWithExtensions(state, data, blocks);
#endif
  for (; blocks; --blocks, data += 64) Compress(state, data);
}

}  // namespace

bool Sha256Extensions = true;

void Sha256Begin(Sha256* hash) {
  static constexpr uint32_t kStart[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  for (int i = 0; i < 8; ++i) hash->state[i] = kStart[i];
  hash->bytes = 0;
}

void Sha256Update(Sha256* hash, const void* data, size_t size) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  size_t held = hash->bytes % 64;
  hash->bytes += size;
  if (held) {
    while (size && held < 64) {
      hash->block[held++] = *in++;
      --size;
    }
    if (held < 64) return;
    CompressBlocks(hash->state, hash->block, 1);
  }
  CompressBlocks(hash->state, in, size / 64);
  in += size / 64 * 64;
  size %= 64;
  for (size_t i = 0; i < size; ++i) hash->block[i] = in[i];
}

void Sha256End(Sha256* hash, unsigned char digest[kSha256Bytes]) {
  const uint64_t bits = hash->bytes * 8;
  size_t held = hash->bytes % 64;
  hash->block[held++] = 0x80;
  if (held > 56) {
    while (held < 64) hash->block[held++] = 0;
    CompressBlocks(hash->state, hash->block, 1);
    held = 0;
  }
  while (held < 56) hash->block[held++] = 0;
  for (int i = 0; i < 8; ++i) hash->block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  CompressBlocks(hash->state, hash->block, 1);
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<unsigned char>(hash->state[i / 4] >> (24 - 8 * (i % 4)));
}

void Sha256Of(const void* data, size_t size, unsigned char digest[kSha256Bytes]) {
  Sha256 hash;
  Sha256Begin(&hash);
  Sha256Update(&hash, data, size);
  Sha256End(&hash, digest);
}

void Sha256Text(const unsigned char digest[kSha256Bytes], char text[kSha256Digits + 1]) {
  for (int i = 0; i < kSha256Bytes; ++i) {
    text[2 * i] = "0123456789abcdef"[digest[i] >> 4];
    text[2 * i + 1] = "0123456789abcdef"[digest[i] & 15];
  }
  text[kSha256Digits] = '\0';
}

bool Sha256Parse(const char* text, size_t length, unsigned char digest[kSha256Bytes]) {
  if (length != kSha256Digits) return false;
  for (int i = 0; i < kSha256Digits; ++i) {
    const char c = text[i];
    const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (value < 0) return false;
    digest[i / 2] = static_cast<unsigned char>(i % 2 ? (digest[i / 2] & 0xF0) | value : value << 4);
  }
  return true;
}
