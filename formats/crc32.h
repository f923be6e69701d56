// CRC-32 (the one of gzip and zlib), as zlib's crc32() computes it: Crc32Update(0, ...)
// starts a checksum, and a checksum continued over the next bytes is that of all of them.
// Processors with carry-less multiplication (every x86 one since about 2010) fold 64
// bytes a step, several times faster than zlib's tables; others use zlib.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

inline uint32_t Crc32(const std::string& data) { return Crc32Update(0, data.data(), data.size()); }

// A CRC-32 as SETUP.INF and SETUP.LOG write it: 8 upper-case hexadecimal digits and a NUL
// (no printf: it would bring a whole formatter into the programs).
inline void Crc32Text(uint32_t crc, char text[9]) {
  for (int digit = 0; digit < 8; ++digit) text[digit] = "0123456789ABCDEF"[(crc >> (28 - 4 * digit)) & 15];
  text[8] = '\0';
}
